// dllmain.cpp: the module's entry-point notification.
//
// DllMain stores the module handle on every notification: the string resources,
// the dialogs and the profile file's default name are all found through it. The
// export ordinals are in ordinals_linux.cpp for the stand-in and in qorvu32.def on
// Windows.
#include "platform/win32.h"
#include "setup/module.h"

extern "C" {

W32_EXPORT BOOL WINAPI DllMain(HINSTANCE module, DWORD /*reason*/, LPVOID /*reserved*/) {
    qv::g_module = module;
    return TRUE;
}

} // extern "C"
