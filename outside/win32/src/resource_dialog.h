// resource_dialog.h: the dialog templates of loaded modules, for the dialog
// manager (the template types are in resource_read.h).
#pragma once

#include "resource_read.h"
#include "w32/w32.h"

namespace w32 {

// The checked resource blob of a loaded module (0: the executable); false when
// the module is unknown or has no valid W32Resources.
bool ModuleResources(HMODULE module, res::Blob& out);

// The template named name in module: name is a MAKEINTRESOURCEA id or a text
// compared ignoring ASCII case ("Profile" finds PROFILE). False when absent.
bool FindDialogTemplate(HMODULE module, LPCSTR name, res::DialogTemplate& out);

} // namespace w32
