// ordinals_linux.cpp: DASKOGDI32.DRV's export ordinals for the stand-in
// (daskogdi32.def holds the same table for Windows).
#include "w32/module_abi.h"

extern "C" {

W32_EXPORT extern const W32OrdinalEntry W32OrdinalTable[];
const W32OrdinalEntry W32OrdinalTable[] = {
    {1, "CreateSetup"}, {2, "EscapeSetup"}, {3, "DestroySetup"}, {4, "dd_entry32"}, {0, nullptr},
};

} // extern "C"
