// edit_options.h: what `qorvu edit` and its Windows form share: the command line and
// the texts for a dialog that did not end with OK or Cancel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace host {

struct EditOptions {
    std::string profileFile;
    std::string script;
    bool callback = false;
    bool help = false;
};

// Parses the edit command's args (in) into o (out); returns "" or the complaint.
std::string ParseEditOptions(const std::vector<std::string>& args, EditOptions& o);

// "OK", "Cancel" or "no dialog" for a dialog's result.
const char* ResultName(INT_PTR result);

// Why the dialog did not end with OK or Cancel: result 0 (no profile file) or -1
// (it could not be shown; error from GetLastError right after it).
std::string DialogFailure(int32_t result, DWORD error);

} // namespace host
