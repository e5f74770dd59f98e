// modules_internal.h: helpers shared by modules.cpp and modules_symbols.cpp.
#pragma once

#include <string>

#include "w32/w32.h"

namespace w32 {

// The file name LoadLibraryA looks for: '\' made '/', ".DLL" added to a name
// without extension, a trailing '.' dropped. Empty for an unusable name.
std::string ModuleFileName(const char* name);
// Finds the file of a module name (see modules.cpp for the search order).
bool FindModuleFile(const std::string& file, std::string& path);
// dlsym restricted to the symbols that library itself defines.
void* OwnSymbol(void* library, const char* name);
// The loaded module (or kExecutableModule) whose file name is name, or 0.
HMODULE ModuleByName(const char* name);

} // namespace w32
