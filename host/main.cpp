// main.cpp: the qorvu command line: dispatches to one command a verb.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

int Usage(const char* complaint) {
    if (complaint && *complaint) {
        std::fprintf(stderr, "qorvu: %s\n", complaint);
    }
    std::fputs("usage:\n"
               "  qorvu profiles [--profile-file PATH]   list the profiles, mark the current one\n"
               "  qorvu info                             versions, filter definition, devices,\n"
               "                                         profile file\n",
               stderr);
    return kExitUsage;
}

} // namespace host

namespace {

struct Command {
    const char* name;
    int (*run)(const std::vector<std::string>& args);
};

constexpr Command kCommands[] = {
    {"info", host::RunInfo},
    {"profiles", host::RunProfiles},
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return host::Usage("no command given");
    }
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        host::Usage(nullptr);
        return host::kExitOk;
    }
    for (const Command& c : kCommands) {
        if (std::strcmp(argv[1], c.name) == 0) {
            return c.run(args);
        }
    }
    const std::string complaint = std::string("unknown command '") + argv[1] + "'";
    return host::Usage(complaint.c_str());
}
