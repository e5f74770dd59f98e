// resources_string.cpp: LoadStringA from a module's compiled string table.
//
// Win32 semantics: at most size-1 characters and a NUL are copied; the result is
// the number of characters copied, 0 when the string does not exist (the buffer
// then holds an empty string). An empty table entry counts as absent.
#include <cstring>
#include <string_view>

#include "resource_dialog.h"

namespace {
constexpr DWORD kErrorResourceDataNotFound = 1812;
constexpr DWORD kErrorResourceNameNotFound = 1814;
} // namespace

extern "C" {

W32_EXPORT INT WINAPI LoadStringA(HINSTANCE module, UINT id, LPSTR out, INT size) {
    if (out == nullptr || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    out[0] = '\0';
    w32::res::Blob blob;
    if (!w32::ModuleResources(module, blob)) {
        SetLastError(kErrorResourceDataNotFound);
        return 0;
    }
    std::string_view text;
    if (id > 0xFFFFu || !w32::res::FindString(blob, static_cast<uint16_t>(id), text)) {
        SetLastError(kErrorResourceNameNotFound);
        return 0;
    }
    size_t n =
        text.size() < static_cast<size_t>(size) - 1 ? text.size() : static_cast<size_t>(size) - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return static_cast<INT>(n);
}

} // extern "C"
