// setup_query_linux.cpp: VxSetupQuery, which hands an escape to EscapeSetup of the module
// that owns the setup.
//
// The owner is the module that allocated the setup's memory block (W32GlobalOwner
// of libw32): a setup is always created by its filter's CreateSetup, so no
// registration is needed and a handle of another filter reaches that filter.
#include "vornex32/vornex32.h"
#include "w32/debug.h"

extern "C" VX_EXPORT int32_t VxSetupQuery(HGLOBAL setup, int32_t code, int32_t size, LPVOID input,
                                          LPVOID output, int32_t flag) {
    HMODULE owner = setup == 0 ? 0 : W32GlobalOwner(setup);
    if (owner == 0) {
        return -1;
    }
    auto escape = qv::ProcAddress<VxEscapeSetupProc>(owner, "EscapeSetup");
    if (escape == nullptr) {
        return -1;
    }
    return escape(setup, code, size, input, output, flag);
}
