// version.cpp: `qorvu --version`: the host's version, the filter's (its version
// resource and its driver version), and the shared libraries that the filter and its
// import filter run on, found among the libraries loaded into the process once both
// modules are loaded, each by the file that was really loaded.
#include <link.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "filter_api.h"
#include "host/host.h"

namespace host {
namespace {

// The libraries worth naming: the image decoders and the font libraries.
constexpr const char* kLibraryPrefixes[] = {"libpng",  "libjpeg",     "libtiff",      "libgif",
                                            "libwebp", "libfreetype", "libfontconfig"};

int CollectLibrary(struct dl_phdr_info* info, size_t, void* data) {
    auto* names = static_cast<std::vector<std::string>*>(data);
    if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') {
        return 0;
    }
    char* real = realpath(info->dlpi_name, nullptr);
    std::string path = real != nullptr ? real : info->dlpi_name;
    free(real);
    const std::string file = path.substr(path.find_last_of('/') + 1);
    for (const char* prefix : kLibraryPrefixes) {
        if (file.rfind(prefix, 0) == 0) {
            for (const std::string& seen : *names) {
                if (seen == file) {
                    return 0;
                }
            }
            names->push_back(file);
        }
    }
    return 0;
}

std::string DriverVersion(HMODULE filter) {
    const auto proc =
        reinterpret_cast<QAVGetFilterVersionProc>(GetProcAddress(filter, "QAVGetFilterVersion"));
    if (proc == nullptr) {
        return "unknown";
    }
    const uint32_t v = proc();
    char text[32];
    std::snprintf(text, sizeof text, "%u.%02u.%02u", (v >> 24) & 0xFFu, (v >> 16) & 0xFFu,
                  v & 0xFFFFu);
    return text;
}

} // namespace

int PrintVersion() {
    std::printf("qorvu %s (the command-line host)\n", QORVU_VERSION);
    std::string path;
    const HMODULE filter = LoadFilter(path);
    if (filter == 0) {
        return kExitFailed;
    }
    std::printf("%s %s (file version %s), driver version %s\n", kFilterFile, QORVU_VERSION,
                FilterFileVersion(filter).c_str(), DriverVersion(filter).c_str());
    const HMODULE importer = LoadLibraryA((ModuleFolder() + kImportFilterFile).c_str());
    std::printf("%s %s%s\n", kImportFilterFile, QORVU_VERSION,
                importer == 0 ? " (cannot be loaded)" : "");
    std::printf("libw32.so %s, libvornex32.so %s\n", QORVU_VERSION, QORVU_VERSION);
    std::vector<std::string> names;
    dl_iterate_phdr(CollectLibrary, &names);
    std::string line;
    for (const std::string& n : names) {
        line += (line.empty() ? "" : ", ") + n;
    }
    std::printf("libraries: %s\n", line.empty() ? "none found" : line.c_str());
    if (importer != 0) {
        FreeLibrary(importer);
    }
    FreeLibrary(filter);
    return kExitOk;
}

} // namespace host
