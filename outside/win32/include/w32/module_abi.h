/* module_abi.h: what every module that LoadLibraryA loads may offer the stand-in.
 *
 * A module is a shared library. The stand-in looks up three symbols in it:
 *   DllMain          the entry-point notification, called with DLL_PROCESS_ATTACH
 *                    after loading and DLL_PROCESS_DETACH before unloading;
 *   W32OrdinalTable  the export ordinals, for GetProcAddress by ordinal;
 *   W32Resources     the module's compiled resources (tools/rc output), for
 *                    LoadStringA, the dialog functions and the version functions.
 * Each is optional. They are the only symbols a module exports beyond its own API.
 */
#ifndef W32_MODULE_ABI_H
#define W32_MODULE_ABI_H

#include "w32/w32.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef BOOL(WINAPI* W32DllMainProc)(HINSTANCE module, DWORD reason, LPVOID reserved);

typedef struct W32OrdinalEntry {
    uint16_t ordinal; /* 0 ends the table */
    const char* name;
} W32OrdinalEntry;

/* Compiled resources: one blob, laid out by tools/rc; the layout is in
 * outside/win32/src/resource_format.h. */
typedef struct W32ResourceBlob {
    uint32_t size;
    const uint8_t* data;
} W32ResourceBlob;

#define W32_DLLMAIN_SYMBOL "DllMain"
#define W32_ORDINALS_SYMBOL "W32OrdinalTable"
#define W32_RESOURCES_SYMBOL "W32Resources"

#ifdef __cplusplus
}
#endif

#endif /* W32_MODULE_ABI_H */
