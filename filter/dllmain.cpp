// dllmain.cpp: the module's entry-point notification and its ordinal table.
//
// DllMain stores the module handle on every notification: the string resources,
// the dialogs and the profile file's default name are all found through it.
// W32OrdinalTable lists the exports that exist today with their fixed ordinals,
// so that GetProcAddress by ordinal reaches them.
#include "setup/module.h"
#include "w32/module_abi.h"

extern "C" {

W32_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD /*reason*/, LPVOID /*reserved*/) {
    qv::g_module = module;
    return TRUE;
}

W32_EXPORT extern const W32OrdinalEntry W32OrdinalTable[];
const W32OrdinalEntry W32OrdinalTable[] = {
    {4, "CreateSetup"},
    {8, "DestroySetup"},
    {0, nullptr},
};

} // extern "C"
