// profile_find.cpp: FindProfileFile, where the profile file is.
//
// Order: the name as given (the file search's own rules for a bare name); then the
// module's folder with the name's file part, or with no name the module's own file
// name with ".INI" for its extension; then the Windows directory with that file part.
// A candidate that does not fit in 259 characters is not searched, so a cut path can
// never find some other file; a path with a folder that the file search cannot report
// (a found path of 128 characters or more) counts when it names a regular file.
#include <cstring>
#include <filesystem>
#include <system_error>

#include "setup/module.h"
#include "setup/profile_store.h"
#include "setup/text.h"
#include "vornex32/vornex32.h"

namespace qv {
namespace {

// True when candidate has a folder in it (not a bare name for the search rules).
bool HasFolder(const char* candidate) {
    return std::strpbrk(candidate, "/\\:") != nullptr;
}

// True when the file search finds candidate; path then takes its full path. The
// system's OFSTRUCT holds a found path of at most 127 characters, so a longer path
// that names a regular file is taken as given rather than missed.
bool Search(const char* candidate, char* path) {
    if (candidate[0] == '\0') {
        return false;
    }
    OFSTRUCT info{};
    if (OpenFile(candidate, &info, OF_EXIST) != HFILE_ERROR) {
        CopyText(path, MAX_PATH, info.szPathName);
        return true;
    }
    std::error_code error;
    if (HasFolder(candidate) && std::filesystem::is_regular_file(candidate, error)) {
        if (path != candidate) {
            CopyText(path, MAX_PATH, candidate);
        }
        return true;
    }
    return false;
}

// The module file name with the extension of its file part replaced by ".INI"
// (added when it has none). False when it does not fit.
bool ModuleIniName(char (&out)[MAX_PATH]) {
    const DWORD n = GetModuleFileNameA(g_module, out, MAX_PATH);
    if (n == 0 || n >= MAX_PATH - 1) {
        return false;
    }
    char* name = out;
    for (char* p = out; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            name = p + 1;
        }
    }
    if (char* dot = std::strrchr(name, '.'); dot != nullptr) {
        *dot = '\0';
    }
    return AppendText(out, ".INI");
}

} // namespace

int32_t FindProfileFile(char* path) {
    if (path == nullptr) {
        return 1;
    }
    if (path[0] != '\0' && Search(path, path)) {
        return 0;
    }
    char moduleIni[MAX_PATH] = {};
    const bool haveModuleIni = ModuleIniName(moduleIni);

    char fileName[MAX_PATH] = {};
    VxPathFileName(fileName, path[0] != '\0' ? path : moduleIni);

    char candidate[MAX_PATH] = {};
    bool fits = false;
    if (path[0] != '\0') {
        char moduleFile[MAX_PATH] = {};
        char folder[MAX_PATH] = {};
        const DWORD n = GetModuleFileNameA(g_module, moduleFile, MAX_PATH);
        if (n > 0 && n < MAX_PATH - 1) {
            VxPathDirectory(folder, moduleFile);
            fits = CopyText(candidate, folder) && AppendText(candidate, fileName);
        }
    } else {
        fits = haveModuleIni && CopyText(candidate, moduleIni);
    }
    if (fits && Search(candidate, path)) {
        return 0;
    }

    char windir[MAX_PATH] = {};
    const UINT len = GetWindowsDirectoryA(windir, MAX_PATH);
    fits = len > 0 && len < MAX_PATH && fileName[0] != '\0';
    if (fits && windir[len - 1] != '/' && windir[len - 1] != '\\') {
        fits = AppendText(windir, "/");
    }
    fits = fits && CopyText(candidate, windir) && AppendText(candidate, fileName);
    CopyText(path, MAX_PATH, candidate);
    return fits && Search(candidate, path) ? 0 : 1;
}

} // namespace qv
