// resource_text.h: the filter module's resources as a text of one line per value,
// the same on every platform when the compiled resources are the same: the string
// table, the dialog templates (their controls in template order) and the version
// values. The stand-in build reads tools/rc's output, the Windows build the PE
// resources that windres made, both from setup/qorvu.rc.
#pragma once

#include <string>

#include "platform/win32.h"

namespace rctext {

// The lines of the string table (LoadStringA), the two dialogs and the version
// resource (GetFileVersionInfoA and VerQueryValueA) of the loaded module at path.
std::string ModuleResources(HMODULE module, const char* path);

// The lines of the dialog template named name in module, or a line saying that
// there is none (dialog_text_*.cpp, one per platform).
std::string DialogText(HMODULE module, const char* name);

// One dialog line and one control line, in the form both platforms print.
std::string DialogLine(const char* name, uint32_t style, uint32_t exStyle, int x, int y, int cx,
                       int cy, const std::string& caption, int pointSize, const std::string& font);
std::string ControlLine(const std::string& className, uint16_t id, const std::string& text,
                        uint32_t style, uint32_t exStyle, int x, int y, int cx, int cy);

} // namespace rctext
