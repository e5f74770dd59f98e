// main.cpp: the qorvu command line: dispatches to one command a verb.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

// Runs the command named by the first argument: main looks it up in kCommands, passes it the
// remaining arguments and returns its result as the exit status. A missing or unknown command ends
// in Usage, which prints the complaint and the syntax to stderr and supplies the usage-error
// status. A request for help prints the same syntax but ends with success.
int Usage(const char* complaint) {
    if (complaint && *complaint) {
        std::fprintf(stderr, "qorvu: %s\n", complaint);
    }
    std::fputs("usage:\n"
               "  qorvu export SOURCE OUTPUT [options]   write SOURCE as a BMP file; OUTPUT - is\n"
               "                                         standard output\n"
               "      --profile NAME  --profile-file PATH  --colors 2|16|256|24  --rle | --no-rle\n"
               "      --os2 | --win3  --resolution screen|printer|source|DPI[xDPI]\n"
               "      --size screen|printer|source|WxH (inches)  --pixels WxH\n"
               "      --translate normal|inverse|inverse-grays|gray|inverse-gray\n"
               "      --vector  --save  --quiet  --memory-limit BYTES[K|M|G]\n"
               "  qorvu profiles [--profile-file PATH]   list the profiles, mark the current one\n"
               "  qorvu edit [--profile-file PATH] [--script FILE] [--callback]\n"
               "                                         the profile dialog, played by a script\n"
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

// Names are matched exactly and in full.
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
    // The argc test above must come first, since with no command argv + 2 would lie beyond argv +
    // argc. For "qorvu export a.png b.bmp" this holds "a.png" and "b.bmp".
    const std::vector<std::string> args(argv + 2, argv + argc);
    // Just the first argument is examined, so "export --help" reaches RunExport with "--help" in
    // args.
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
