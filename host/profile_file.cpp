// profile_file.cpp: where the profile file is, the first-run copy of the shipped one,
// and reading its profile list.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/host.h"
#include "vornex32/vornex32.h"

namespace host {
namespace {

// The file search's full path for candidate, "" when it is not found. The system's
// OFSTRUCT holds at most 127 characters of a found path: a longer path with a folder
// counts as given when it names a regular file.
std::string Found(const std::string& candidate) {
    OFSTRUCT info = {};
    if (candidate.empty()) {
        return {};
    }
    if (OpenFile(candidate.c_str(), &info, OF_EXIST) != HFILE_ERROR) {
        return info.szPathName;
    }
    std::error_code error;
    const bool hasFolder = candidate.find_first_of("/\\:") != std::string::npos;
    return hasFolder && std::filesystem::is_regular_file(candidate, error) ? candidate
                                                                           : std::string();
}

std::string WindowsFolder() {
    char dir[MAX_PATH] = {};
    const UINT n = GetWindowsDirectoryA(dir, MAX_PATH);
    std::string s(dir, n < MAX_PATH ? n : 0);
    if (!s.empty() && s.back() != '/' && s.back() != '\\') {
        s += '/';
    }
    return s;
}

std::string FileNamePart(const std::string& path) {
    char name[MAX_PATH] = {};
    VxPathFileName(name, path.c_str());
    return name;
}

} // namespace

bool CopyFileWhole(const std::string& src, const std::string& dest) {
    const VXSTREAM in = VxStreamOpen(src.c_str(), nullptr, VX_OPEN_READ);
    if (in == 0) {
        return false;
    }
    const VXSTREAM out = VxStreamOpen(dest.c_str(), nullptr, VX_OPEN_WRITE);
    bool ok = out != 0;
    char buf[4096];
    for (int32_t n; ok && (n = VxStreamRead(in, buf, sizeof buf)) > 0;) {
        ok = VxStreamWrite(out, buf, static_cast<uint32_t>(n)) == n;
    }
    VxStreamClose(in);
    if (out == 0) {
        return false;
    }
    if (!ok) {
        VxStreamAbort(out, dest.c_str());
        return false;
    }
    return VxStreamClose(out) == 0;
}

namespace {

// Copies the shipped profile file to dest.
bool CopyShipped(const std::string& dest) {
    return CopyFileWhole(ShippedProfileFile(), dest);
}

} // namespace

std::string LocateProfileFile(const std::string& named) {
    const std::string beside = ModuleFolder();
    if (!named.empty()) {
        std::string found = Found(named);
        if (found.empty()) {
            found = Found(beside + FileNamePart(named));
        }
        if (found.empty()) {
            found = Found(WindowsFolder() + FileNamePart(named));
        }
        return found;
    }
    std::string found = Found(beside + kProfileFile);
    if (found.empty()) {
        found = Found(WindowsFolder() + kProfileFile);
    }
    if (found.empty() && CopyShipped(WindowsFolder() + kProfileFile)) {
        found = Found(WindowsFolder() + kProfileFile);
    }
    return found;
}

std::vector<std::string> ProfileNames(const std::string& file) {
    // The key list comes back NUL-separated; grow the buffer until it is not cut.
    std::vector<char> buf(4096);
    DWORD n = 0;
    for (;;) {
        n = GetPrivateProfileStringA(kIndexSection, nullptr, "", buf.data(),
                                     static_cast<DWORD>(buf.size()), file.c_str());
        if (n + 2 < buf.size() || buf.size() >= (64u << 20)) {
            break;
        }
        buf.resize(buf.size() * 4);
    }
    std::vector<std::string> names;
    for (size_t i = 0; i < n && buf[i] != '\0';) {
        const std::string key(&buf[i]);
        if (key[0] != '~') {
            names.push_back(key);
        }
        i += key.size() + 1;
    }
    return names;
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::string CurrentProfile(const std::string& file) {
    char mode[MAX_PATH] = {};
    GetPrivateProfileStringA(kIndexSection, "~Mode", "", mode, MAX_PATH, file.c_str());
    return mode;
}

} // namespace host
