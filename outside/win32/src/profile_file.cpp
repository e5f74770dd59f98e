// profile_file.cpp: where a profile file is, reading it within bounds, and replacing
// it atomically.
//
// Replacement: the new contents go to a scratch file (w32/scratch.h: created
// exclusively, no symbolic link followed, named after this process) beside the target, which is
// written completely, given the target's permission bits, synced, and renamed over the target; the
// folder is synced afterwards. A failure at any step removes the new file and leaves the target as
// it was, so a crash or a full disk never leaves a cut profile file. A target that is a symbolic
// link is replaced at the file it points to, so the link stays a link. A file without any write
// permission bit counts as read-only, as the read-only attribute does on Windows, and is not
// replaced.
//
// Writers in this and other processes take an exclusive flock on the target's
// folder around read-modify-replace (LockFolder), so that two writers cannot lose
// each other's change; readers need no lock, since rename is atomic.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "config.h"
#include "files_replace.h"
#include "files_resolve.h"
#include "profile.h"
#include "w32/scratch.h"

namespace w32::profile {
namespace {

using files::FolderOf;
using files::WriteTarget;

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

bool WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

DWORD ErrorFromErrno(int code) {
    switch (code) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

ProfilePath ResolvePath(const char* file) {
    ProfilePath out;
    const std::string name = file == nullptr ? std::string("WIN.INI") : std::string(file);
    if (name.empty()) {
        out.error = ERROR_FILE_NOT_FOUND;
        return out;
    }
    std::string path = files::HasFolder(name.c_str()) ? files::Slashes(name.c_str())
                                                      : Join(WindowsDirectory(), name);
    if (path[0] != '/') {
        path = Join(files::CurrentFolder(), path);
    }
    std::string resolved;
    struct stat st {};
    if (files::Resolve(path, std::string(), resolved) && stat(resolved.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode)) {
            out.path = resolved;
            out.exists = true;
        } else {
            out.error = ERROR_ACCESS_DENIED; // a folder or device by that name
        }
        return out;
    }
    const std::string base = files::BaseName(path);
    std::string folder;
    if (base.empty() || base == "." || base == ".." ||
        !files::Resolve(FolderOf(path), std::string(), folder) || stat(folder.c_str(), &st) != 0 ||
        !S_ISDIR(st.st_mode)) {
        out.error = ERROR_PATH_NOT_FOUND;
        return out;
    }
    out.path = Join(folder, base);
    out.error = ERROR_FILE_NOT_FOUND;
    return out;
}

bool ReadFile(const std::string& path, std::string& bytes, DWORD& error) {
    bytes.clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno);
        return false;
    }
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) {
        error = ERROR_ACCESS_DENIED;
    } else if (static_cast<uint64_t>(st.st_size) > kMaxFileBytes) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        ok = false;
    }
    if (ok) {
        // At most kMaxFileBytes + one chunk: a file that grows past the limit while
        // it is read is refused as well.
        bytes.reserve(static_cast<size_t>(st.st_size));
        char chunk[65536];
        for (;;) {
            const ssize_t n = read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                error = ErrorFromErrno(errno);
                ok = false;
                break;
            }
            if (n == 0) {
                break;
            }
            bytes.append(chunk, static_cast<size_t>(n));
            if (bytes.size() > kMaxFileBytes) {
                error = ERROR_NOT_ENOUGH_MEMORY;
                ok = false;
                break;
            }
        }
    }
    close(fd);
    if (!ok) {
        bytes.clear();
        bytes.shrink_to_fit();
    }
    return ok;
}

int LockFolder(const std::string& path) {
    const int fd = open(FolderOf(WriteTarget(path)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    return fd;
}

void UnlockFolder(int fd) {
    if (fd >= 0) {
        close(fd); // releases the lock
    }
}

bool ReplaceFile(const std::string& path, std::string_view bytes, DWORD& error) {
    const std::string target = WriteTarget(path);
    struct stat st {};
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && !files::Replaceable(target, st)) {
        error = ERROR_ACCESS_DENIED;
        return false;
    }
    char temporary[PATH_MAX];
    const int fd = W32CreateScratchFile(FolderOf(target).c_str(), "ini", exists ? 0600 : 0666,
                                        temporary, sizeof temporary);
    if (fd < 0) {
        error = ErrorFromErrno(errno);
        return false;
    }
    if (!WriteAll(fd, bytes)) {
        const int saved = errno;
        close(fd);
        unlink(temporary);
        error = ErrorFromErrno(saved);
        return false;
    }
    const int failed =
        files::CommitReplacement(fd, temporary, target, exists ? &st : nullptr, "profile-synced");
    if (failed != 0) {
        error = ErrorFromErrno(failed);
        return false;
    }
    return true;
}

} // namespace w32::profile
