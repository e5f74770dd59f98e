// errors.cpp: the last-error code of GetLastError/SetLastError, one per thread.
#include "w32/w32.h"

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;
} // namespace

extern "C" {

W32_EXPORT DWORD WINAPI GetLastError(void) {
    return lastError;
}

W32_EXPORT void WINAPI SetLastError(DWORD code) {
    lastError = code;
}

} // extern "C"
