// files_replace.cpp: ReplaceFileA, and the commit step of every atomic replacement
// (files_replace.h).
//
// ReplaceFileA(replaced, replacement, backup, flags, ...): the replacement takes
// the replaced file's name and identity (its permission bits and owner), in one
// rename, so a reader sees the old file or the new one and never a mix; a crash at
// any moment leaves one of the two. A symbolic link is replaced at the file it
// names. Decisions:
// - A backup name, flags and the two reserved arguments are not supported: a
//   backup or a nonzero reserved argument fails with ERROR_INVALID_PARAMETER;
//   flags are accepted and ignored.
// - The replaced file must exist (ERROR_FILE_NOT_FOUND) and be replaceable
//   (ERROR_ACCESS_DENIED for a read-only file, a folder or a file this process may
//   not write); the replacement must be a regular file in the same folder's file
//   system (ERROR_UNABLE_TO_MOVE_REPLACEMENT otherwise).
// - On failure both files stay as they were.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "files_replace.h"
#include "files_resolve.h"
#include "w32/debug.h"

namespace w32::files {

std::string WriteTarget(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            std::string target = real;
            std::free(real);
            return target;
        }
    }
    return path;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool Replaceable(const std::string& target, const struct stat& st) {
    return S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0 && access(target.c_str(), W_OK) == 0;
}

int CommitReplacement(int fd, const std::string& temporary, const std::string& target,
                      const struct stat* existing, const char* syncedPoint) {
    bool ok = true;
    if (existing != nullptr) {
        if (existing->st_uid != geteuid() || existing->st_gid != getegid()) {
            (void)!fchown(fd, existing->st_uid, existing->st_gid); // only allowed for some
        }
        ok = fchmod(fd, existing->st_mode & 07777) == 0;
    }
    ok = ok && fsync(fd) == 0;
    int error = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok) {
        W32TestCheckpoint(syncedPoint);
    }
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        return error != 0 ? error : EIO;
    }
    const int dirfd = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd >= 0) {
        (void)fsync(dirfd); // the rename itself is durable once the folder is synced
        close(dirfd);
    }
    return 0;
}

} // namespace w32::files

namespace {

BOOL Replace(LPCSTR replaced, LPCSTR replacement, LPCSTR backup, LPVOID exclude, LPVOID reserved) {
    using namespace w32::files;
    if (replaced == nullptr || replacement == nullptr || backup != nullptr || exclude != nullptr ||
        reserved != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string target, source;
    if (!Resolve(replaced, std::string(), target)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!Resolve(replacement, std::string(), source)) {
        SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
        return FALSE;
    }
    target = WriteTarget(target);
    struct stat st {
    }, sourceSt{};
    if (stat(target.c_str(), &st) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    if (!Replaceable(target, st)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (lstat(source.c_str(), &sourceSt) != 0 || !S_ISREG(sourceSt.st_mode) ||
        sourceSt.st_dev != st.st_dev) {
        SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
        return FALSE;
    }
    const int fd = open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    const int error = CommitReplacement(fd, source, target, &st, "replace-synced");
    if (error != 0) {
        SetLastError(ErrorFromErrno(error));
        return FALSE;
    }
    W32TestCheckpoint("replace-renamed");
    return TRUE;
}

} // namespace

extern "C" W32_EXPORT BOOL WINAPI ReplaceFileA(LPCSTR replaced, LPCSTR replacement, LPCSTR backup,
                                               DWORD /*flags*/, LPVOID exclude, LPVOID reserved) {
    try {
        return Replace(replaced, replacement, backup, exclude, reserved);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}
