// version.cpp: `qorvu --version`: the host's version, the filter's (its version
// resource and its driver version), and the shared libraries that the filter and its
// import filter run on, found among the libraries loaded into the process once both
// modules are loaded (PrintRuntimeVersions, one file per platform).
#include <cstdio>
#include <cstring>
#include <string>

#include "filter_api.h"
#include "host/host.h"

namespace host {
namespace {

std::string DriverVersion(HMODULE filter) {
    const auto proc = qv::ProcAddress<QAVGetFilterVersionProc>(filter, "QAVGetFilterVersion");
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
    PrintRuntimeVersions();
    if (importer != 0) {
        FreeLibrary(importer);
    }
    FreeLibrary(filter);
    return kExitOk;
}

} // namespace host
