// profile_file.cpp: where a profile file is, reading it within bounds, and replacing
// it atomically.
//
// Replacement: the new contents go to a file created exclusively (O_EXCL, no
// symbolic link followed) beside the target, which is written completely, given the
// target's permission bits, synced, and renamed over the target; the folder is
// synced afterwards. A failure at any step removes the new file and leaves the
// target as it was, so a crash or a full disk never leaves a cut profile file. A
// target that is a symbolic link is replaced at the file it points to, so the link
// stays a link. A file without any write permission bit counts as read-only, as the
// read-only attribute does on Windows, and is not replaced.
//
// Writers in this and other processes take an exclusive flock on the target's
// folder around read-modify-replace (LockFolder), so that two writers cannot lose
// each other's change; readers need no lock, since rename is atomic.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "config.h"
#include "files_resolve.h"
#include "profile.h"

namespace w32::profile {
namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The file a write really replaces: the target of a symbolic link, else path.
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

// Creates a new file exclusively in folder, with a name derived from base.
int CreateTemporary(const std::string& folder, const std::string& base, mode_t mode,
                    std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        uint64_t token = 0;
        if (getrandom(&token, sizeof token, 0) != static_cast<ssize_t>(sizeof token)) {
            token = (static_cast<uint64_t>(getpid()) << 32) ^ static_cast<uint64_t>(attempt) ^
                    reinterpret_cast<uintptr_t>(&token);
        }
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%016llx.tmp",
                      static_cast<unsigned long long>(token));
        name = Join(folder, "." + base + suffix);
        const int fd =
            open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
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
    const std::string folder = FolderOf(target);
    struct stat st {};
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists &&
        (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0)) {
        error = ERROR_ACCESS_DENIED;
        return false;
    }
    std::string temporary;
    const int fd =
        CreateTemporary(folder, files::BaseName(target), exists ? 0600 : 0666, temporary);
    if (fd < 0) {
        error = ErrorFromErrno(errno);
        return false;
    }
    bool ok = true;
    if (exists) {
        if (st.st_uid != geteuid() || st.st_gid != getegid()) {
            (void)!fchown(fd, st.st_uid, st.st_gid); // only allowed for some callers
        }
        ok = fchmod(fd, st.st_mode & 07777) == 0;
    }
    ok = ok && WriteAll(fd, bytes) && fsync(fd) == 0;
    int savedErrno = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        unlink(temporary.c_str());
        error = ErrorFromErrno(savedErrno);
        return false;
    }
    const int dirfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd >= 0) {
        (void)fsync(dirfd); // the rename itself is durable once the folder is synced
        close(dirfd);
    }
    return true;
}

} // namespace w32::profile
