// setupmod.cpp: a small filter for the VxSetupQuery tests. CreateSetup allocates a
// setup block holding an escape value; EscapeSetup (left out when
// VXTEST_NO_ESCAPE is defined) records its six arguments and answers escape 26
// with that value, anything else with -1.
#include <cstdint>

#include "w32/w32.h"

extern "C" {

struct VxTestEscapeCall {
    uint32_t calls;
    HGLOBAL setup;
    int32_t code;
    int32_t size;
    LPVOID input;
    LPVOID output;
    int32_t flag;
};

VxTestEscapeCall g_lastEscape{};

W32_EXPORT HGLOBAL WINAPI CreateSetup(HINSTANCE, LPCSTR, LPCSTR, LPCSTR) {
    HGLOBAL setup = GlobalAlloc(GHND, sizeof(uint32_t));
    auto* value = static_cast<uint32_t*>(GlobalLock(setup));
    if (value != nullptr) {
        *value = 4321;
        GlobalUnlock(setup);
    }
    return setup;
}

W32_EXPORT const VxTestEscapeCall* WINAPI LastEscape(void) {
    return &g_lastEscape;
}

#ifndef VXTEST_NO_ESCAPE
W32_EXPORT int32_t WINAPI EscapeSetup(HGLOBAL setup, int32_t code, int32_t size, LPVOID input,
                                      LPVOID output, int32_t flag) {
    g_lastEscape = {g_lastEscape.calls + 1, setup, code, size, input, output, flag};
    if (code != 26 || output == nullptr) {
        return -1;
    }
    auto* value = static_cast<uint32_t*>(GlobalLock(setup));
    if (value == nullptr) {
        return -1;
    }
    *static_cast<uint32_t*>(output) = *value;
    GlobalUnlock(setup);
    return 0;
}
#endif

} // extern "C"
