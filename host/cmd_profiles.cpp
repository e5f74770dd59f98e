// cmd_profiles.cpp: `qorvu profiles [--profile-file PATH]`: the profile list, the
// current profile marked with '*'.
#include <cstdio>
#include <string>
#include <vector>

#include <iterator>

#include "host/host.h"
#include "host/option_table.h"

namespace host {
namespace {

// Lists the profiles of one profile file and marks the current one. RunProfiles parses its
// arguments through this table, whose row stores the path in a string, lets LocateProfileFile
// settle on a file, and then reads the current profile and the names from it.
constexpr OptionRow<std::string> kProfilesRows[] = {
    {"--profile-file", "PATH", "the profile file to list",
     [](std::string& named, const std::string& s) {
         named = s;
         return std::string();
     }},
};

} // namespace

int RunProfiles(const std::vector<std::string>& args) {
    std::string named;
    const ParsedArgs parsed = ParseOptions(args, kProfilesRows, std::size(kProfilesRows), named);
    // Tested before help, so a complaint from the parser wins over a help request.
    if (!parsed.complaint.empty()) {
        return UsageError("profiles", parsed.complaint);
    }
    if (parsed.help) {
        return PrintHelp("profiles");
    }
    if (!parsed.operands.empty()) {
        return UsageError("profiles", "unexpected argument '" + parsed.operands[0] + "'");
    }
    const std::string file = LocateProfileFile(named);
    // No file is an error only when the user named one; otherwise it is a normal state, reported
    // on standard output with success.
    if (file.empty()) {
        if (!named.empty()) {
            std::fprintf(stderr, "qorvu: profile file %s not found\n", named.c_str());
            return kExitFailed;
        }
        std::printf("no profile file: exports use the built-in defaults\n");
        return kExitOk;
    }
    const std::string current = CurrentProfile(file);
    std::printf("profile file: %s\n", file.c_str());
    const std::vector<std::string> names = ProfileNames(file);
    if (names.empty()) {
        std::printf("(no profiles)\n");
    }
    for (const std::string& name : names) {
        // When no name matches current, the list simply has no '*'.
        const bool isCurrent = SameName(name, current);
        std::printf("%c %s\n", isCurrent ? '*' : ' ', name.c_str());
    }
    return kExitOk;
}

} // namespace host
