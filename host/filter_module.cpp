// filter_module.cpp: finding the host's folder, the modules' folder (the host's own in
// a build folder, the installed one beside it otherwise) and loading the filter.
#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"

// Where the build installs the modules and the data, relative to the host's folder.
#ifndef QORVU_MODULE_PATH
#define QORVU_MODULE_PATH ""
#endif
#ifndef QORVU_DATA_PATH
#define QORVU_DATA_PATH ""
#endif

namespace host {

std::string ExecutableFolder() {
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(0, path, MAX_PATH);
    std::string s(path, n < MAX_PATH ? n : 0);
    const size_t slash = s.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

namespace {

bool Exists(const std::string& path) {
    OFSTRUCT info = {};
    return OpenFile(path.c_str(), &info, OF_EXIST) != HFILE_ERROR;
}

// The folder an installed layout puts beside the host's: relative is the path from the
// host's folder (QORVU_MODULE_PATH or QORVU_DATA_PATH, set by the build).
std::string Installed(const char* relative) {
    std::string s = ExecutableFolder() + relative;
    if (!s.empty() && s.back() != '/') {
        s += '/';
    }
    return s;
}

} // namespace

std::string ModuleFolder() {
    const std::string own = ExecutableFolder();
    return Exists(own + kFilterFile) ? own : Installed(QORVU_MODULE_PATH);
}

std::string ShippedProfileFile() {
    const std::string beside = ExecutableFolder() + kShippedProfileFile;
    return Exists(beside) ? beside : Installed(QORVU_DATA_PATH) + kProfileFile;
}

HMODULE LoadFilter(std::string& path) {
    path = ModuleFolder() + kFilterFile;
    const HMODULE module = LoadLibraryA(path.c_str());
    if (module == 0) {
        std::fprintf(stderr, "qorvu: cannot load the filter %s (error %lu)\n", path.c_str(),
                     static_cast<unsigned long>(GetLastError()));
    }
    return module;
}

} // namespace host

namespace host {

std::string FilterFileVersion(HMODULE module) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    std::vector<uint8_t> block(size);
    void* value = nullptr;
    UINT len = 0;
    if (size == 0 || !GetFileVersionInfoA(path, 0, size, block.data()) ||
        !VerQueryValueA(block.data(), "\\StringFileInfo\\040904E4\\FileVersion", &value, &len) ||
        value == nullptr) {
        return "(none)";
    }
    return static_cast<const char*>(value);
}

} // namespace host
