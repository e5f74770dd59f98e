// request_text.cpp: what the host sets for the export to read: the request text
// (VxSetRequestText, VxFillRequestText) and the host flag (VxSetHostFlag,
// VxHostFlag).
//
// The request text is the source picture's path. A text that does not fit the
// import filter's MAX_PATH buffer is refused rather than shortened, since a
// shortened path names another file; the request text is then empty.
#include <cstring>

#include "status.h"

namespace {

char g_request[vx::kTextBytes] = {};
BOOL g_hostFlag = FALSE;

} // namespace

extern "C" {

VX_EXPORT BOOL VxSetRequestText(LPCSTR text) {
    if (text != nullptr && strnlen(text, vx::kTextBytes) >= vx::kTextBytes) {
        g_request[0] = '\0';
        return FALSE;
    }
    vx::CopyText(g_request, text);
    return TRUE;
}

VX_EXPORT void VxFillRequestText(LPSTR buffer) {
    if (buffer != nullptr) {
        vx::CopyText(buffer, g_request);
    }
}

VX_EXPORT void VxSetHostFlag(BOOL flag) {
    g_hostFlag = flag != 0 ? TRUE : FALSE;
}

VX_EXPORT BOOL VxHostFlag(void) {
    return g_hostFlag;
}

} // extern "C"
