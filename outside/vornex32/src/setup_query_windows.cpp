// setup_query_windows.cpp: VxSetupQuery, which hands an escape to EscapeSetup of the
// module that owns the setup.
//
// Windows does not say which module allocated a global memory block, so the owner
// is taken to be the module whose code called VxSetupQuery (found from the return
// address with GetModuleHandleExA): a filter asks about its own setups, the handles
// its own CreateSetup made. A handle of another filter then reaches the caller's
// EscapeSetup, which refuses a block that is not its setup. The handle must be a
// live block (GlobalFlags), and the caller must export EscapeSetup; else -1.
#include "vornex32/vornex32.h"

extern "C" VX_EXPORT int32_t VxSetupQuery(HGLOBAL setup, int32_t code, int32_t size, LPVOID input,
                                          LPVOID output, int32_t flag) {
    if (setup == nullptr || GlobalFlags(setup) == GMEM_INVALID_HANDLE) {
        return -1;
    }
    HMODULE owner = nullptr;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(__builtin_return_address(0)), &owner) == 0 ||
        owner == nullptr) {
        return -1;
    }
    auto escape = qv::ProcAddress<VxEscapeSetupProc>(owner, "EscapeSetup");
    if (escape == nullptr) {
        return -1;
    }
    return escape(setup, code, size, input, output, flag);
}
