// file_system_linux.cpp: the POSIX side of the file streams (file_system.h).
//
// - A '\' in a path is taken as '/'.
// - The temporary file is a scratch file (w32/scratch.h) in the destination's
//   folder; creating it also removes the scratch files that killed processes left
//   in that folder.
// - A destination that exists must be a regular file the caller may write, as a
//   create-and-truncate would require; the new file takes its permission bits. A
//   new file gets 0666 less the umask.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "file_system.h"
#include "w32/debug.h"
#include "w32/scratch.h"

namespace vx {
namespace {

// Appends text to out at *used; false when it does not fit.
bool Append(char (&out)[kPathBytes], size_t* used, const char* text) {
    size_t n = std::strlen(text);
    if (*used + n >= kPathBytes) {
        return false;
    }
    std::memcpy(out + *used, text, n + 1);
    *used += n;
    return true;
}

// out = realpath of path's folder, '/', path's final name.
bool CanonicalFolder(const char* path, char (&out)[kPathBytes]) {
    char host[kPathBytes];
    if (!HostPath(path, host)) {
        return false;
    }
    char* slash = std::strrchr(host, '/');
    const char* base = slash == nullptr ? host : slash + 1;
    if (*base == '\0' || std::strcmp(base, ".") == 0 || std::strcmp(base, "..") == 0) {
        return false;
    }
    char folder[kPathBytes];
    if (slash == nullptr) {
        std::strcpy(folder, ".");
    } else if (slash == host) {
        std::strcpy(folder, "/");
    } else {
        size_t n = static_cast<size_t>(slash - host);
        std::memcpy(folder, host, n);
        folder[n] = '\0';
    }
    char resolved[kPathBytes]; // realpath writes at most PATH_MAX bytes
    if (realpath(folder, resolved) == nullptr) {
        return false;
    }
    size_t used = 0;
    out[0] = '\0';
    return Append(out, &used, resolved) &&
           (std::strcmp(resolved, "/") == 0 || Append(out, &used, "/")) && Append(out, &used, base);
}

// Creates a new, empty scratch file beside destination (w32/scratch.h: named after
// this process, so a later run removes it if this one is killed); its name goes to
// s.temporary.
int CreateTemporary(Stream& s) {
    char folder[kPathBytes];
    std::strcpy(folder, s.destination);
    char* slash = std::strrchr(folder, '/'); // canonical: there is always a '/'
    slash[slash == folder ? 1 : 0] = '\0';
    return W32CreateScratchFile(folder, "out", 0666, s.temporary, sizeof s.temporary);
}

} // namespace

const char kSeparator = '/';

bool Canonical(const char* path, char (&out)[kPathBytes]) {
    if (!CanonicalFolder(path, out)) {
        return false;
    }
    struct stat st {};
    char target[kPathBytes]; // realpath writes at most PATH_MAX bytes
    if (lstat(out, &st) == 0 && S_ISLNK(st.st_mode) && realpath(out, target) != nullptr) {
        std::strcpy(out, target); // a dangling link is replaced itself
    }
    return true;
}

bool SamePath(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

int OpenReadFile(const char* host) {
    int fd = open(host, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

int64_t ReadFileSize(int fd) {
    struct stat st {};
    return fstat(fd, &st) != 0 ? -1 : static_cast<int64_t>(st.st_size);
}

int64_t ReadFileAt(int fd, void* buffer, uint32_t count, int64_t pos) {
    for (;;) {
        const ssize_t n = pread(fd, buffer, count, static_cast<off_t>(pos));
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

void CloseReadFile(int fd) {
    close(fd);
}

bool OpenTemporary(Stream& s) {
    struct stat st {};
    bool exists = stat(s.destination, &st) == 0;
    if (exists && (!S_ISREG(st.st_mode) || access(s.destination, W_OK) != 0)) {
        return false;
    }
    int fd = CreateTemporary(s);
    if (fd < 0) {
        return false;
    }
    if (exists) {
        (void)fchmod(fd, st.st_mode & 07777); // best effort: the owner's choice of bits
    }
    s.file = fdopen(fd, "wb");
    if (s.file == nullptr) {
        close(fd);
        unlink(s.temporary);
        return false;
    }
    return true;
}

bool SeekTemporary(FILE* file, int64_t pos) {
    return fseeko(file, static_cast<off_t>(pos), SEEK_SET) == 0;
}

int SyncTemporary(FILE* file) {
    errno = 0;
    if (std::fflush(file) == 0 && fsync(fileno(file)) == 0) {
        return 0;
    }
    return errno != 0 ? errno : EIO;
}

int CloseTemporary(FILE* file) {
    if (std::fclose(file) == 0) {
        return 0;
    }
    return errno != 0 ? errno : EIO;
}

bool ReplaceDestination(const Stream& s) {
    return rename(s.temporary, s.destination) == 0;
}

void SyncReplacement(const Stream& s) {
    char folder[kPathBytes];
    std::strcpy(folder, s.destination);
    *std::strrchr(folder, '/') = '\0';
    int fd = open(folder[0] == '\0' ? "/" : folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)fsync(fd); // durability of the rename; the data itself is already synced
        close(fd);
    }
}

void RemoveFile(const char* host) {
    unlink(host);
}

void Checkpoint(const char* name) {
    W32TestCheckpoint(name);
}

} // namespace vx
