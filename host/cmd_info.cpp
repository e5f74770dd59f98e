// cmd_info.cpp: `qorvu info`: the filter's file and version resource, the Windows
// directory, the configured display and default printer, and the profile file.
#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"
#include "platform/win32.h"

namespace host {
namespace {

// Prints a report on the filter module and the machine's devices, one label and value per line.
// RunInfo loads the filter only to learn its path, reads the version resource through that path,
// and unloads it before turning to the devices. Missing details are printed as placeholders; apart
// from wrong arguments, only a filter that fails to load ends the command with an error.
// VersionString looks up strings in the block RunInfo has filled, and PrintDevice takes over the
// device context it is given.
std::string VersionString(const std::vector<uint8_t>& block, const char* name) {
    // The language and code page are fixed here, so a resource that holds its strings only under
    // another translation shows "(none)" for each.
    const std::string sub = std::string("\\StringFileInfo\\040904E4\\") + name;
    void* value = nullptr;
    UINT len = 0;
    if (!VerQueryValueA(block.data(), sub.c_str(), &value, &len) || value == nullptr) {
        return "(none)";
    }
    return std::string(static_cast<const char*>(value));
}

// Takes ownership of dc and deletes it: afterwards a caller may still compare the handle with 0
// but must not use it.
void PrintDevice(const char* label, HDC dc) {
    if (dc == 0) {
        std::printf("%-19s none\n", label);
        return;
    }
    std::printf("%-19s %d x %d pixels, %d x %d dpi, %d bit%s per pixel, %d plane%s\n", label,
                GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES),
                GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY),
                GetDeviceCaps(dc, BITSPIXEL), GetDeviceCaps(dc, BITSPIXEL) == 1 ? "" : "s",
                GetDeviceCaps(dc, PLANES), GetDeviceCaps(dc, PLANES) == 1 ? "" : "s");
    DeleteDC(dc);
}

} // namespace

int RunInfo(const std::vector<std::string>& args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        return PrintHelp("info");
    }
    if (!args.empty()) {
        return UsageError("info", "takes no arguments");
    }
    std::string path;
    const HMODULE filter = LoadFilter(path);
    if (filter == 0) {
        return kExitFailed;
    }
    char module[MAX_PATH] = {};
    GetModuleFileNameA(filter, module, MAX_PATH);
    std::printf("%-19s %s\n", "filter module:", module);

    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(module, &ignored);
    std::vector<uint8_t> block(size);
    // A size of 0 means there is no version data; testing it first keeps the empty block out of
    // the call.
    if (size != 0 && GetFileVersionInfoA(module, 0, size, block.data())) {
        std::printf("%-19s %s\n", "description:", VersionString(block, "FileDescription").c_str());
        std::printf("%-19s %s\n", "file version:", VersionString(block, "FileVersion").c_str());
        std::printf("%-19s %s\n",
                    "product version:", VersionString(block, "ProductVersion").c_str());
        std::printf("%-19s %s\n", "internal name:", VersionString(block, "InternalName").c_str());
        std::printf("%-19s %s\n", "file name:", VersionString(block, "OriginalFilename").c_str());
        std::printf("%-19s %s\n",
                    "filter definition:", VersionString(block, "FilterDefinitions").c_str());
    } else {
        std::printf("%-19s (no version resource)\n", "description:");
    }
    FreeLibrary(filter);

    char windir[MAX_PATH] = {};
    GetWindowsDirectoryA(windir, MAX_PATH);
    std::printf("%-19s %s\n", "windows directory:", windir);
    PrintDevice("display:", CreateDCA("DISPLAY", nullptr, nullptr, nullptr));
    std::string printer;
    const HDC printerDC = OpenDefaultPrinter(printer);
    // A name without a context is a configured printer that would not open; without a name
    // printerDC is 0 as well, and PrintDevice prints "none".
    if (!printer.empty() && printerDC == 0) {
        std::printf("%-19s %s (cannot be opened)\n", "default printer:", printer.c_str());
    } else {
        PrintDevice("default printer:", printerDC);
        if (printerDC != 0) {
            std::printf("%-19s %s\n", "printer name:", printer.c_str());
        }
    }
    const std::string profiles = LocateProfileFile("");
    std::printf("%-19s %s\n",
                "profile file:", profiles.empty() ? "none (built-in defaults)" : profiles.c_str());
    return kExitOk;
}

} // namespace host
