// files.cpp: GetTempPathA, GetTempFileNameA, GetWindowsDirectoryA, DeleteFileA.
//
// Temporary folder: TMPDIR when set (made absolute against the current folder),
// else /tmp, always with a trailing '/'.
// Temporary names: dir + '/' + the first three characters of prefix + four
// upper-case hex digits + ".TMP". With unique 0 the number starts from the clock
// and the process id and counts up (skipping 0) until a name can be created with
// O_CREAT | O_EXCL and mode 0600; the empty file is left for the caller. Every
// number taken: ERROR_FILE_EXISTS. Any other creation failure stops the search
// with the error of that failure. With unique != 0 the name is only formed (low
// 16 bits of unique), no file is made, and unique is returned. A name that would
// not fit MAX_PATH fails with ERROR_BUFFER_OVERFLOW.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config.h"
#include "files_resolve.h"
#include "w32/w32.h"

namespace w32::files {
namespace {

std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = tmp != nullptr && *tmp != '\0' ? Slashes(tmp) : std::string("/tmp");
    if (dir[0] != '/') {
        dir = CurrentFolder() + "/" + dir;
    }
    if (dir.back() != '/') {
        dir += '/';
    }
    return dir;
}

// The folder part of a temporary name, spelled as it exists when it does.
std::string TempNameFolder(const char* dir) {
    std::string folder = Slashes(dir);
    std::string resolved;
    if (!folder.empty() && Resolve(folder, std::string(), resolved)) {
        folder = resolved;
    }
    if (folder.empty() || folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

bool FormName(const std::string& folder, const std::string& prefix, UINT number, char* out) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", number & 0xFFFFu);
    std::string name = folder + prefix + digits + ".TMP";
    if (name.size() >= MAX_PATH) {
        return false;
    }
    std::memcpy(out, name.c_str(), name.size() + 1);
    return true;
}

UINT StartNumber() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    auto mix = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 7) ^
               (static_cast<uint64_t>(getpid()) << 3);
    return static_cast<UINT>(mix & 0xFFFFu);
}

UINT TempFileName(LPCSTR dir, LPCSTR prefix, UINT unique, LPSTR out) {
    if (dir == nullptr || out == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder = TempNameFolder(dir);
    std::string pre;
    for (size_t i = 0; prefix != nullptr && i < 3 && prefix[i] != '\0'; ++i) {
        pre += prefix[i] == '\\' ? '/' : prefix[i];
    }
    if (unique != 0) {
        if (!FormName(folder, pre, unique, out)) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        return unique & 0xFFFFu;
    }
    UINT number = StartNumber();
    char name[MAX_PATH];
    for (UINT tries = 0; tries < 0xFFFFu; ++tries, number = (number + 1) & 0xFFFFu) {
        if (number == 0) {
            number = 1;
        }
        if (!FormName(folder, pre, number, name)) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        int fd = open(name, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) {
            close(fd);
            std::memcpy(out, name, std::strlen(name) + 1);
            return number;
        }
        if (errno != EEXIST) {
            SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

} // namespace
} // namespace w32::files

extern "C" {

W32_EXPORT DWORD WINAPI GetTempPathA(DWORD size, LPSTR out) {
    try {
        return w32::files::StoreWithNeededSize(w32::files::TempFolder(), out, size);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

W32_EXPORT UINT WINAPI GetTempFileNameA(LPCSTR dir, LPCSTR prefix, UINT unique, LPSTR out) {
    try {
        return w32::files::TempFileName(dir, prefix, unique, out);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

W32_EXPORT UINT WINAPI GetWindowsDirectoryA(LPSTR out, UINT size) {
    try {
        return w32::files::StoreWithNeededSize(w32::WindowsDirectory(), out, size);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

W32_EXPORT BOOL WINAPI DeleteFileA(LPCSTR path) {
    try {
        std::string resolved;
        if (path == nullptr || !w32::files::Resolve(path, std::string(), resolved)) {
            SetLastError(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
            return FALSE;
        }
        struct stat st {};
        if (lstat(resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_ACCESS_DENIED); // folders are removed by RemoveDirectory
            return FALSE;
        }
        if (unlink(resolved.c_str()) != 0) {
            SetLastError(w32::files::ErrorFromErrno(errno));
            return FALSE;
        }
        return TRUE;
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

} // extern "C"
