// main.cpp: the qorvu command line: help and version, then one command a verb.
#include <string>
#include <vector>

#include "host/host.h"

namespace {

struct Command {
    const char* name;
    int (*run)(const std::vector<std::string>& args);
};

constexpr Command kCommands[] = {
    {"export", host::RunExport},
    {"info", host::RunInfo},
    {"profiles", host::RunProfiles},
    {"edit", host::RunEdit},
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return host::Usage("no command given");
    }
    const std::string verb = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (verb == "--help" || verb == "-h") {
        return host::PrintHelp("");
    }
    if (verb == "--version") {
        return host::PrintVersion();
    }
    if (verb == "help") {
        if (args.size() > 1) {
            return host::UsageError("help", "takes at most one COMMAND");
        }
        return host::PrintHelp(args.empty() ? "" : args[0]);
    }
    for (const Command& c : kCommands) {
        if (verb == c.name) {
            return c.run(args);
        }
    }
    return host::Usage(("unknown command '" + verb + "'").c_str());
}
