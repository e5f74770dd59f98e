// version_windows.cpp: the runtime lines of `qorvu --version` on Windows: the support
// library, and the libraries loaded into the process that are neither Windows' own
// (loaded from the Windows folder) nor one of our modules, each by the file that was
// really loaded. The compiler's runtime is linked into each module, and the image
// readers and fonts come from Windows itself, so the list is usually empty.
#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/win32.h"

#include <tlhelp32.h> // after <windows.h>, which it needs

namespace host {
namespace {

// Our own modules, by file name.
constexpr const char* kOwnModules[] = {kFilterFile, kImportFilterFile, "VORNEX32.DLL",
                                       "DASKOGDI32.DRV", "qorvu.exe"};

bool StartsWithFolder(const std::string& path, const std::string& folder) {
    return !folder.empty() && path.size() > folder.size() &&
           CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path.c_str(),
                          static_cast<int>(folder.size()), folder.c_str(),
                          static_cast<int>(folder.size())) == CSTR_EQUAL;
}

std::string WindowsFolder() {
    char folder[MAX_PATH] = {};
    const UINT n = GetSystemWindowsDirectoryA(folder, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) {
        return {};
    }
    std::string text(folder, n);
    if (text.back() != '\\') {
        text += '\\';
    }
    return text;
}

std::vector<std::string> LoadedLibraries() {
    std::vector<std::string> names;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
    if (snapshot == INVALID_HANDLE_VALUE) {
        return names;
    }
    const std::string windows = WindowsFolder();
    MODULEENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Module32First(snapshot, &entry); more; more = Module32Next(snapshot, &entry)) {
        const std::string file = entry.szModule;
        bool skip = StartsWithFolder(entry.szExePath, windows);
        for (const char* own : kOwnModules) {
            skip = skip || lstrcmpiA(file.c_str(), own) == 0;
        }
        for (const std::string& seen : names) {
            skip = skip || lstrcmpiA(seen.c_str(), file.c_str()) == 0;
        }
        if (!skip) {
            names.push_back(file);
        }
    }
    CloseHandle(snapshot);
    return names;
}

} // namespace

void PrintRuntimeVersions() {
    std::printf("VORNEX32.DLL %s%s\n", QORVU_VERSION,
                GetModuleHandleA("VORNEX32.DLL") == 0 ? " (not loaded)" : "");
    std::string line;
    for (const std::string& n : LoadedLibraries()) {
        line += (line.empty() ? "" : ", ") + n;
    }
    std::printf("libraries: %s\n", line.empty() ? "none beside Windows' own" : line.c_str());
}

} // namespace host
