// ordinals_linux.cpp: the module's export ordinals for the stand-in, so that
// GetProcAddress by ordinal reaches the exports (qorvu32.def holds the same table
// for Windows). Ordinals 3, 9, 105, 107 and 108 are the profile dialogs' exports.
#include "w32/module_abi.h"

extern "C" {

W32_EXPORT extern const W32OrdinalEntry W32OrdinalTable[];
const W32OrdinalEntry W32OrdinalTable[] = {
    {1, "GetFilterInfo"},
    {2, "ExportGR"},
    {4, "CreateSetup"},
    {5, "ExportBM"},
    {6, "ExportCB"},
    {7, "ExportBMCB"},
    {8, "DestroySetup"},
    {10, "EscapeSetup"},
    {11, "dd_entry32"},
    {12, "dd_entry"},
    {109, "QAVGetFilterVersion"},
    {112, "RASTER_dd_entry"},
    {3, "GetFilterPref"},
    {9, "EditSetup"},
    {105, "ProfileDlgProc"},
    {107, "FontTblDlgProc"},
    {108, "NewProfileDlgProc"},
    {0, nullptr},
};

} // extern "C"
