// module_table.h: the stand-in's table of loaded modules, shared by the files of
// libw32 that need to reach a module (resources, dialogs, version information).
#pragma once

#include <string>

#include "w32/w32.h"

namespace w32 {

// The executable's module handle (GetModuleHandleA(nullptr)); never 0.
constexpr HMODULE kExecutableModule = 0x00400000u;

// Address of an exported symbol of a loaded module (0: the executable), or null.
// Only symbols that the module itself defines count, not those of the libraries
// it depends on (as GetProcAddress sees only a module's own exports).
void* FindModuleSymbol(HMODULE module, const char* name);
// Full path of a loaded module's file (0: the executable); false for an unknown handle.
bool ModulePath(HMODULE module, std::string& out);

// The load epoch: how many module loads have begun in the process.
uint64_t ModuleLoadEpoch();
// The loaded module (kExecutableModule for the executable) whose code or data holds
// address and whose load began no later than epoch; 0 for any other address (a
// library not loaded with LoadLibraryA, a module unloaded since).
HMODULE ModuleOfAddress(const void* address, uint64_t epoch);

// Internal to modules*.cpp: the dlopen handle of a loaded module (0: the
// executable), or null for an unknown handle.
void* ModuleLibrary(HMODULE module);

} // namespace w32
