// request_text.cpp: what the host sets for the export to read: the request text
// (VxSetRequestText, VxFillRequestText), the host flag (VxSetHostFlag, VxHostFlag)
// and the import flags (VxSetImportFlags, VxImportFlags).
//
// The import flags are how the host's choices about reading the source reach the
// import filter. They travel beside the request text rather than inside it, because
// the request text is the source's path exactly, and beside the host flag rather
// than in it, because the host flag already means something to the vector driver.
// The export filter neither sets nor reads them, so they need no field of its setup
// and no change to the records it hands the import filter.
//
// The request text is the source picture's path. A text that does not fit the
// import filter's MAX_PATH buffer is refused rather than shortened, since a
// shortened path names another file; the request text is then empty.
#include <cstring>

#include "status.h"

namespace {

char g_request[vx::kTextBytes] = {};
BOOL g_hostFlag = FALSE;
uint32_t g_importFlags = 0;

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

VX_EXPORT void VxSetImportFlags(uint32_t flags) {
    g_importFlags = flags;
}

VX_EXPORT uint32_t VxImportFlags(void) {
    return g_importFlags;
}

} // extern "C"
