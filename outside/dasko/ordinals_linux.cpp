// ordinals_linux.cpp: DASKO32.FLT's export ordinals for the stand-in (dasko32.def
// holds the same table for Windows).
#include "w32/module_abi.h"

extern "C" {

W32_EXPORT extern const W32OrdinalEntry W32OrdinalTable[];
const W32OrdinalEntry W32OrdinalTable[] = {
    {1, "CreateSetup"},
    {2, "ImportFile"},
    {3, "DestroySetup"},
    {0, nullptr},
};

} // extern "C"
