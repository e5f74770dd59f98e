// host.h: the pieces of the command-line host: the loaded filter, the profile file it
// uses, and one function per command.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"

namespace host {

inline constexpr char kFilterFile[] = "qorvu32.FLT";
inline constexpr char kImportFilterFile[] = "DASKO32.FLT"; // the filter's sibling
inline constexpr char kProfileFile[] = "qorvu32.INI";
inline constexpr char kShippedProfileFile[] = "qorvu32.INI.default";
inline constexpr char kIndexSection[] = "qorvu";

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130; // as a shell reports a process ended by SIGINT

// The folder of the host's own executable, with a trailing separator.
std::string ExecutableFolder();

// The folder of the filter and the other modules, with a trailing separator: the
// host's own when the filter is there (a build folder), else the installed module
// folder (lib/qorvu/ beside bin/).
std::string ModuleFolder();

// The shipped profile file: qorvu32.INI.default beside the host (a build folder), else
// the installed one (share/qorvu/qorvu32.INI beside bin/).
std::string ShippedProfileFile();

// Loads the filter from the module folder; 0 (with a message on stderr) on failure.
HMODULE LoadFilter(std::string& path);

// The profile file the filter will use: the named one when given (found as the filter
// finds it: as given, then beside the filter, then in the Windows directory), else
// qorvu32.INI beside the filter, else in the Windows directory. When no name is given
// and neither place holds one, the shipped profile file is first copied into the
// Windows directory. Empty when there is none.
std::string LocateProfileFile(const std::string& named);

// A profile file's profile names (the index section's keys not beginning with '~') in
// file order, and its current profile ("~Mode").
std::vector<std::string> ProfileNames(const std::string& file);
std::string CurrentProfile(const std::string& file);

// Profile and section names compare as Win32 compares them: ASCII case ignored.
bool SameName(const std::string& a, const std::string& b);

// Copies the file src to dest as a whole (dest is replaced only when the copy is
// complete); false when src cannot be read or dest cannot be written.
bool CopyFileWhole(const std::string& src, const std::string& dest);

int RunExport(const std::vector<std::string>& args);
int RunInfo(const std::vector<std::string>& args);
int RunProfiles(const std::vector<std::string>& args);
int RunEdit(const std::vector<std::string>& args);

// A usage error: one line on stderr, "qorvu: COMMAND: complaint (see 'qorvu --help')";
// returns kExitUsage. Usage is the same without a command's name.
int UsageError(const std::string& command, const std::string& complaint);
int Usage(const char* complaint);

// The help of the host (command "") or of one command, on stdout; kExitOk, or a usage
// error for an unknown command.
int PrintHelp(const std::string& command);
bool KnownCommand(const std::string& command);

// --version: the host's, the filter's and the libraries' versions, on stdout.
int PrintVersion();
// The lines of --version after the modules' own (version_linux.cpp, version_windows.cpp):
// the support libraries the modules run on, and the shared libraries worth naming that
// are loaded into the process, each by the file really loaded.
void PrintRuntimeVersions();

// A device context of the default printer, its name in name ("" when none is set);
// 0 when there is none or it cannot be opened.
HDC OpenDefaultPrinter(std::string& name);

// The file version of a loaded module's version resource, "(none)" without one.
std::string FilterFileVersion(HMODULE module);

} // namespace host
