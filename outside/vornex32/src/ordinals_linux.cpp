// ordinals_linux.cpp: the library's export ordinals for the stand-in, so that
// GetProcAddress by ordinal finds its operations (a module loaded with LoadLibraryA
// on this library's file). vornex32.def holds the same table for Windows.
#include "vornex32/vornex32.h"
#include "w32/module_abi.h"

extern "C" {

VX_EXPORT extern const W32OrdinalEntry W32OrdinalTable[];
const W32OrdinalEntry W32OrdinalTable[] = {
    {110, "VxSetupQuery"},       {111, "VxStatusCallback"},
    {113, "VxStatusBegin"},      {114, "VxStatusEnd"},
    {2721, "VxPathFileName"},    {2725, "VxPathDirectory"},
    {2768, "VxPlaceDialog"},     {2770, "VxErrorBox"},
    {3039, "VxHostFlag"},        {3041, "VxFillRequestText"},
    {3042, "VxCancelRequested"}, {3100, "VxStreamClose"},
    {3101, "VxStreamOpen"},      {3102, "VxStreamRead"},
    {3103, "VxStreamSeek"},      {3104, "VxStreamWrite"},
    {3115, "VxWriteBytes"},      {3116, "VxWriteWords"},
    {3117, "VxWriteDwords"},     {3120, "VxWriteStruct"},
    {3139, "VxStreamAbort"},     {0, nullptr},
};

} // extern "C"
