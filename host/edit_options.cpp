// edit_options.cpp: the edit command's option table and its failure texts.
#include "host/edit_options.h"

#include <iterator>

#include "host/option_table.h"

namespace host {
namespace {

// Turns the edit command's arguments into an EditOptions and words the outcome of its dialog.
// ParseEditOptions passes this table and the caller's struct to ParseOptions, so the rows write
// straight into that struct; an empty string from a row means no complaint.
constexpr OptionRow<EditOptions> kEditRows[] = {
    {"--profile-file", "PATH", "the profile file to edit",
     [](EditOptions& o, const std::string& s) {
         o.profileFile = s;
         return std::string();
     }},
    {"--script", "FILE", "play a script of user actions instead of the terminal",
     [](EditOptions& o, const std::string& s) {
         o.script = s;
         return std::string();
     }},
    {"--callback", nullptr, "run the dialog through EditSetup with a host callback",
     [](EditOptions& o, const std::string&) {
         o.callback = true;
         return std::string();
     }},
};

} // namespace

std::string ParseEditOptions(const std::vector<std::string>& args, EditOptions& o) {
    const ParsedArgs parsed = ParseOptions(args, kEditRows, std::size(kEditRows), o);
    o.help = parsed.help;
    // A complaint about an option comes before one about a stray operand. The command takes no
    // operands, so the first one is named and o.help is already set by then.
    if (parsed.complaint.empty() && !parsed.operands.empty()) {
        return "unexpected argument '" + parsed.operands[0] + "'";
    }
    return parsed.complaint;
}

const char* ResultName(INT_PTR result) {
    return result == IDOK ? "OK" : result == IDCANCEL ? "Cancel" : "no dialog";
}

std::string DialogFailure(int32_t result, DWORD error) {
    // The error code is not looked at here: it only adds detail when the dialog could not be
    // shown.
    if (result == 0) {
        return "the setup has no profile file to edit";
    }
    std::string text = "the profile dialog cannot be shown";
    if (error == ERROR_NOT_ENOUGH_MEMORY) {
        text += ": there is not enough memory";
    }
    return text;
}

} // namespace host
