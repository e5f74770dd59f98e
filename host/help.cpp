// help.cpp: the help texts (on standard output) and the one-line usage error (on
// standard error) of every command.
#include <cstdio>
#include <cstring>
#include <string>

#include "host/export_options.h"
#include "host/host.h"

namespace host {
namespace {

// Keeps one table row of texts per command and builds both kinds of help from it: the full listing
// walks the rows in table order, while the help of a single command looks up its row and adds
// whatever its options function returns. The same lookup answers KnownCommand, so a name is known
// exactly when it has a row. Complaints go through UsageError, whose return value callers can pass
// straight on as the exit status.
struct CommandHelp {
    const char* name;
    const char* synopsis; // after "qorvu "
    const char* brief;    // one line for the overview
    const char* summary;
    std::string (*options)(); // null: the synopsis says it all
};

// PrintHelp calls a row's function without testing for null, so a command without options names
// this one; the empty text also suppresses the "options:" heading.
std::string NoOptions() {
    return {};
}

// Row order is the order of the printed listing. A summary carries no final newline because
// PrintHelp adds it.
constexpr CommandHelp kHelp[] = {
    {"export", "export SOURCE OUTPUT [options]",
     "write SOURCE as a BMP file; - is standard input or output",
     "Writes SOURCE (PNG, JPEG, GIF, TIFF, WebP, PNM/PAM, BMP or a Windows Metafile) as a BMP\n"
     "file. SOURCE - reads standard input, OUTPUT - writes standard output. Without size\n"
     "options, a profile that takes its size from the source keeps the picture's pixels.",
     ExportOptionHelp},
    {"profiles", "profiles [--profile-file PATH]", "list the profiles, mark the current one",
     "Lists the profiles of the profile file and marks the current one with '*'.", NoOptions},
    {"edit", "edit [--profile-file PATH] [--script FILE] [--callback]", "the profile dialog",
     "Shows the profile dialog in the terminal (qorvu.exe: the real dialog); --script FILE\n"
     "plays a script of user actions instead and prints the dialog's final state; --callback\n"
     "runs it with a host callback.",
     NoOptions},
    {"info", "info", "versions, filter definition, devices, profile file",
     "Shows the filter's file and version, the Windows directory, the display, the default\n"
     "printer and the profile file.",
     NoOptions},
    {"help", "help [COMMAND]", "this help, or a command's", "Shows this help, or a command's.",
     NoOptions},
};

// The match is exact, case included: "export" is found, "Export" gives null. The pointer refers to
// the constant table, so it stays valid and is not to be freed.
const CommandHelp* FindHelp(const std::string& command) {
    for (const CommandHelp& h : kHelp) {
        if (command == h.name) {
            return &h;
        }
    }
    return nullptr;
}

} // namespace

int UsageError(const std::string& command, const std::string& complaint) {
    // An empty command drops the prefix with its colon, so the line reads "qorvu: complaint"
    // rather than "qorvu: : complaint".
    const std::string where = command.empty() ? std::string() : command + ": ";
    std::fprintf(stderr, "qorvu: %s%s (see 'qorvu --help')\n", where.c_str(), complaint.c_str());
    return kExitUsage;
}

int Usage(const char* complaint) {
    // Null has to be tested before the first character is read; null and "" both become "usage
    // error".
    return UsageError("", complaint != nullptr && *complaint ? complaint : "usage error");
}

bool KnownCommand(const std::string& command) {
    return FindHelp(command) != nullptr;
}

int PrintHelp(const std::string& command) {
    if (!command.empty()) {
        const CommandHelp* h = FindHelp(command);
        if (h == nullptr) {
            return UsageError("help", "no command '" + command + "'");
        }
        std::printf("usage: qorvu %s\n\n%s\n", h->synopsis, h->summary);
        const std::string options = h->options();
        if (!options.empty()) {
            // Nothing is added after the options text, so it must end its own last line, as
            // OptionHelp's rows do.
            std::printf("\noptions:\n%s", options.c_str());
        }
        return kExitOk;
    }
    std::printf("qorvu: writes pictures as Windows bitmap (BMP) files through the qorvu32.FLT "
                "filter\n\nusage:\n");
    for (const CommandHelp& h : kHelp) {
        std::printf("  qorvu %s\n      %s\n", h.synopsis, h.brief);
    }
    std::printf("  qorvu --version\n      the host's, the filter's and the libraries' versions\n\n"
                "Every command takes --help. 'qorvu help export' lists the export options;\n"
                "'man qorvu' tells the whole story. Options take their value as --opt VALUE or\n"
                "--opt=VALUE; -- ends the options.\n\n"
                "Exit status: 0 done, 1 failed, 2 usage error, 130 interrupted (Ctrl-C).\n");
    return kExitOk;
}

} // namespace host
