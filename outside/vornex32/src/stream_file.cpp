// stream_file.cpp: streams on files: reading an existing file, writing a file
// with an atomic replace at close, deleting a file.
//
// A write stream never touches its destination until it closes: the bytes go to
// a scratch file (w32/scratch.h) created exclusively in the destination's own
// folder (so the final rename stays on one file system and is atomic); creating it
// also removes the scratch files that killed processes left in that folder. A successful close
// flushes, syncs and renames it over the destination; a failed stream, a failed
// close or an abort removes it, leaving an existing destination as it was.
//
// Decisions:
// - Paths use both '/' and '\' as separators (a '\' is taken as '/').
// - The destination is held by its canonical name (its folder through realpath,
//   a symbolic link followed to the file it names), so that the file replaced is
//   the one the caller named and a later delete of the same file is recognised.
// - A destination that exists must be a regular file the caller may write, as a
//   create-and-truncate would require; the new file takes its permission bits.
//   A new file gets 0666 less the umask.
// - The export's output (a stream opened while a status context is open) commits
//   at the rename: a stop requested before it abandons the output, a later one is
//   ignored. A failed write or sync of it tells the context the system's error.
// - Deleting the destination of an open write stream deletes the file and marks
//   the stream discarded: its close then removes its temporary file instead of
//   bringing the abandoned output back.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "status.h"
#include "stream.h"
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

// out = realpath of path's folder, '/', path's final name. False for a path that
// names no file (empty, ends in a separator, "." or ".."), or a missing folder.
bool Canonical(const char* path, char (&out)[kPathBytes]) {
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

void SyncFolderOf(const char* path) {
    char folder[kPathBytes];
    std::strcpy(folder, path);
    *std::strrchr(folder, '/') = '\0';
    int fd = open(folder[0] == '\0' ? "/" : folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)fsync(fd); // durability of the rename; the data itself is already synced
        close(fd);
    }
}

} // namespace

bool HostPath(const char* path, char (&out)[kPathBytes]) {
    size_t n = path == nullptr ? 0 : std::strlen(path);
    if (n == 0 || n >= kPathBytes) {
        return false;
    }
    for (size_t i = 0; i <= n; ++i) {
        out[i] = path[i] == '\\' ? '/' : path[i];
    }
    return true;
}

bool FileOpenRead(Stream& s, const char* path) {
    char host[kPathBytes];
    if (!HostPath(path, host)) {
        return false;
    }
    int fd = open(host, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    s.kind = Kind::kReadFile;
    s.fd = fd;
    return true;
}

int64_t FileReadEnd(const Stream& s) {
    struct stat st {};
    if (fstat(s.fd, &st) != 0) {
        return -1;
    }
    return st.st_size > kMaxStreamBytes ? kMaxStreamBytes : st.st_size;
}

int32_t FileRead(Stream& s, void* buffer, uint32_t count) {
    auto* out = static_cast<unsigned char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        ssize_t n = pread(s.fd, out + done, count - static_cast<size_t>(done), s.pos + done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += n;
    }
    s.pos += done;
    return ToI32(done);
}

void FileCloseRead(Stream& s) {
    if (s.fd >= 0) {
        close(s.fd);
        s.fd = -1;
    }
}

bool FileOpenWrite(Stream& s, const char* path) {
    if (!Canonical(path, s.destination)) {
        return false;
    }
    struct stat st {};
    if (lstat(s.destination, &st) == 0 && S_ISLNK(st.st_mode)) {
        char target[kPathBytes]; // realpath writes at most PATH_MAX bytes
        if (realpath(s.destination, target) != nullptr) {
            std::strcpy(s.destination, target); // a dangling link is replaced itself
        }
    }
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
    s.kind = Kind::kWriteFile;
    return true;
}

uint32_t FileWrite(Stream& s, const unsigned char* bytes, uint32_t count) {
    if (s.filePos != s.pos) {
        // Past the end the file grows with zeros at the next write.
        if (fseeko(s.file, static_cast<off_t>(s.pos), SEEK_SET) != 0) {
            return 0;
        }
        s.filePos = s.pos;
    }
    size_t n = std::fwrite(bytes, 1, count, s.file);
    s.filePos += static_cast<int64_t>(n);
    return static_cast<uint32_t>(n);
}

bool FileClose(Stream& s) {
    errno = 0;
    bool ok = !s.failed && std::fflush(s.file) == 0 && fsync(fileno(s.file)) == 0;
    int error = ok ? 0 : errno;
    if (std::fclose(s.file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    s.file = nullptr;
    if (!ok && !s.failed && s.exportOutput) {
        NoteOutputError(error != 0 ? error : EIO);
    }
    if (!ok || s.discarded) {
        unlink(s.temporary);
        return ok;
    }
    W32TestCheckpoint("output-synced");
    // The commit point: a stop requested until the rename abandons the output, one
    // that comes later is ignored (status_signal.cpp).
    const bool go = !s.exportOutput || BeginCommit();
    const bool renamed = go && rename(s.temporary, s.destination) == 0;
    if (s.exportOutput) {
        EndCommit(renamed);
    }
    if (!renamed) {
        unlink(s.temporary);
        return false;
    }
    SyncFolderOf(s.destination);
    W32TestCheckpoint("output-committed");
    return true;
}

void FileAbandon(Stream& s) {
    if (s.file != nullptr) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    unlink(s.temporary);
}

void FileDelete(const char* path) {
    char canonical[kPathBytes];
    if (Canonical(path, canonical)) {
        struct stat st {};
        char target[kPathBytes]; // realpath writes at most PATH_MAX bytes
        if (lstat(canonical, &st) == 0 && S_ISLNK(st.st_mode) &&
            realpath(canonical, target) != nullptr) {
            std::strcpy(canonical, target);
        }
        for (size_t i = 0; i < TableCapacity(); ++i) {
            Stream* s = TableSlot(i);
            if (s != nullptr && s->kind == Kind::kWriteFile &&
                std::strcmp(s->destination, canonical) == 0) {
                s->discarded = true;
            }
        }
    }
    char host[kPathBytes];
    if (HostPath(path, host)) {
        unlink(host);
    }
}

} // namespace vx
