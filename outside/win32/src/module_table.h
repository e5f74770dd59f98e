// module_table.h: the stand-in's table of loaded modules, shared by the files of
// libw32 that need to reach a module (resources, dialogs, version information).
#pragma once

#include <string>

#include "w32/w32.h"

namespace w32 {

// Address of an exported symbol of a loaded module (0: the executable), or null.
void* FindModuleSymbol(HMODULE module, const char* name);
// Full path of a loaded module's file (0: the executable); false for an unknown handle.
bool ModulePath(HMODULE module, std::string& out);

} // namespace w32
