// cmd_profiles.cpp: `qorvu profiles [--profile-file PATH]`: the profile list, the
// current profile marked with '*'.
#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

int RunProfiles(const std::vector<std::string>& args) {
    std::string named;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--profile-file" && i + 1 < args.size()) {
            named = args[++i];
        } else {
            return Usage(("profiles: unexpected argument '" + args[i] + "'").c_str());
        }
    }
    const std::string file = LocateProfileFile(named);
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
        const bool isCurrent = SameName(name, current);
        std::printf("%c %s\n", isCurrent ? '*' : ' ', name.c_str());
    }
    return kExitOk;
}

} // namespace host
