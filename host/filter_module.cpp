// filter_module.cpp: finding the host's folder and loading the filter from it.
#include <cstdio>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

std::string ExecutableFolder() {
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(0, path, MAX_PATH);
    std::string s(path, n < MAX_PATH ? n : 0);
    const size_t slash = s.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

HMODULE LoadFilter(std::string& path) {
    path = ExecutableFolder() + kFilterFile;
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
