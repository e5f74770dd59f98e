// files_search.cpp: OpenFile with OF_EXIST: does a file exist, and where.
//
// A name with a folder ('/' or '\') is resolved directly (a relative one against
// the current folder); a bare name is looked for in the current folder, the
// executable's folder, the Windows directory, then each folder of PATH in order
// (empty entries skipped). Names match case-insensitively (files_resolve.h). Only
// a file that is not a folder counts. A found path that does not fit szPathName
// fails with ERROR_FILENAME_EXCED_RANGE instead of handing back a cut path.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config.h"
#include "files_resolve.h"
#include "w32/w32.h"

namespace w32::files {
namespace {

constexpr HFILE kExistResult = 1; // OF_EXIST closes the file again: any value >= 0

bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::vector<std::string> SearchFolders() {
    std::vector<std::string> folders = {CurrentFolder(), ExecutableFolder(), WindowsDirectory()};
    const char* path = std::getenv("PATH");
    std::string list = path == nullptr ? std::string() : std::string(path);
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos) {
            end = list.size();
        }
        if (end > start) {
            folders.push_back(list.substr(start, end - start));
        }
        start = end + 1;
    }
    return folders;
}

DWORD Find(const char* name, std::string& found) {
    if (*name == '\0') {
        return ERROR_FILE_NOT_FOUND;
    }
    if (HasFolder(name)) {
        if (Resolve(name, std::string(), found) && IsFile(found)) {
            return ERROR_SUCCESS;
        }
        return errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    }
    for (const std::string& folder : SearchFolders()) {
        if (folder[0] == '/' && Resolve(name, folder, found) && IsFile(found)) {
            return ERROR_SUCCESS;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

HFILE Open(LPCSTR name, OFSTRUCT* info, UINT style) {
    if (info == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    std::memset(info, 0, sizeof *info);
    info->cBytes = 255; // sizeof(OFSTRUCT) does not fit the byte
    info->fFixedDisk = 1;
    DWORD error = ERROR_SUCCESS;
    std::string found;
    if (name == nullptr || (style & OF_EXIST) == 0) {
        error = ERROR_INVALID_PARAMETER;
    } else {
        error = Find(name, found);
        if (error == ERROR_SUCCESS && found.size() >= sizeof info->szPathName) {
            error = ERROR_FILENAME_EXCED_RANGE;
        }
    }
    if (error != ERROR_SUCCESS) {
        info->nErrCode = static_cast<WORD>(error);
        SetLastError(error);
        return HFILE_ERROR;
    }
    std::memcpy(info->szPathName, found.c_str(), found.size() + 1);
    return kExistResult;
}

} // namespace
} // namespace w32::files

extern "C" {

W32_EXPORT HFILE WINAPI OpenFile(LPCSTR name, OFSTRUCT* info, UINT style) {
    try {
        return w32::files::Open(name, info, style);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return HFILE_ERROR;
    }
}

} // extern "C"
