// stream_file_windows.cpp: streams on files: reading an existing file, writing a
// file with a replace at close, deleting a file.
//
// A write stream never touches its destination until it closes: the bytes go to
// a temporary file created exclusively (CREATE_NEW) in the destination's own
// folder. A successful close flushes the file to the disk and moves it over the
// destination (MoveFileExA with MOVEFILE_REPLACE_EXISTING and WRITE_THROUGH); a
// failed stream, a failed close or an abort deletes it, leaving an existing
// destination as it was.
//
// Decisions:
// - Paths take both '/' and '\' as separators; the destination is held by its full
//   path (GetFullPathNameA, which also turns '/' into '\'), compared without
//   regard to case as Windows names are, so that a later delete of the same file
//   is recognised.
// - A destination that exists must be a file that is not read-only, as a
//   create-and-truncate would require; a folder there fails the open.
// - The export's output (a stream opened while a status context is open) commits
//   at the move: a stop requested before it abandons the output, a later one is
//   ignored. A failed flush or close of it tells the context the error (ENOSPC for
//   a full disk, else EIO).
// - Deleting the destination of an open write stream deletes the file and marks
//   the stream discarded: its close then deletes its temporary file instead of
//   bringing the abandoned output back.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "status.h"
#include "stream.h"

namespace vx {
namespace {

constexpr int kTempAttempts = 64;

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// out = the full path of path. False for a path that names no file (empty, ends in
// a separator, "." or ".."), or one whose folder does not exist.
bool Canonical(const char* path, char (&out)[kPathBytes]) {
    char host[kPathBytes];
    if (!HostPath(path, host)) {
        return false;
    }
    size_t n = std::strlen(host);
    const char* base = host;
    for (const char* p = host; *p != '\0'; ++p) {
        if (IsSeparator(*p) || *p == ':') {
            base = p + 1;
        }
    }
    if (n == 0 || *base == '\0' || std::strcmp(base, ".") == 0 || std::strcmp(base, "..") == 0) {
        return false;
    }
    DWORD got = GetFullPathNameA(host, static_cast<DWORD>(kPathBytes), out, nullptr);
    if (got == 0 || got >= kPathBytes) {
        return false;
    }
    char folder[kPathBytes];
    std::strcpy(folder, out);
    char* slash = std::strrchr(folder, '\\');
    if (slash == nullptr) {
        return false;
    }
    slash[1] = '\0'; // "C:\" stays a folder with its separator
    DWORD attributes = GetFileAttributesA(folder);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Creates a new, empty file beside destination; its name goes to s.temporary.
HANDLE CreateTemporary(Stream& s) {
    char folder[kPathBytes];
    std::strcpy(folder, s.destination);
    *std::strrchr(folder, '\\') = '\0'; // a full path: there is always a '\'
    static uint32_t counter = 0;
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        int n = std::snprintf(s.temporary, kPathBytes, "%s\\.qv%lx-%x-%lx.tmp", folder,
                              static_cast<unsigned long>(GetCurrentProcessId()), ++counter,
                              static_cast<unsigned long>(GetTickCount()));
        if (n < 0 || static_cast<size_t>(n) >= kPathBytes) {
            return INVALID_HANDLE_VALUE;
        }
        HANDLE h = CreateFileA(s.temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            return h;
        }
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

bool HostPath(const char* path, char (&out)[kPathBytes]) {
    size_t n = path == nullptr ? 0 : std::strlen(path);
    if (n == 0 || n >= kPathBytes) {
        return false;
    }
    for (size_t i = 0; i <= n; ++i) {
        out[i] = path[i] == '/' ? '\\' : path[i];
    }
    return true;
}

bool FileOpenRead(Stream& s, const char* path) {
    char host[kPathBytes];
    if (!HostPath(path, host)) {
        return false;
    }
    DWORD attributes = GetFileAttributesA(host);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return false;
    }
    int fd = _open(host, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) {
        return false;
    }
    s.kind = Kind::kReadFile;
    s.fd = fd;
    return true;
}

int64_t FileReadEnd(const Stream& s) {
    struct _stat64 st {};
    if (_fstat64(s.fd, &st) != 0) {
        return -1;
    }
    return st.st_size > kMaxStreamBytes ? kMaxStreamBytes : st.st_size;
}

int32_t FileRead(Stream& s, void* buffer, uint32_t count) {
    if (_lseeki64(s.fd, s.pos, SEEK_SET) < 0) {
        return -1;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        uint32_t want = count - static_cast<uint32_t>(done);
        int n = _read(s.fd, out + done, want > 0x40000000u ? 0x40000000u : want);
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
        _close(s.fd);
        s.fd = -1;
    }
}

bool FileOpenWrite(Stream& s, const char* path) {
    if (!Canonical(path, s.destination)) {
        return false;
    }
    DWORD attributes = GetFileAttributesA(s.destination);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        return false;
    }
    HANDLE h = CreateTemporary(s);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        DeleteFileA(s.temporary);
        return false;
    }
    s.file = _fdopen(fd, "wb");
    if (s.file == nullptr) {
        _close(fd);
        DeleteFileA(s.temporary);
        return false;
    }
    s.kind = Kind::kWriteFile;
    return true;
}

uint32_t FileWrite(Stream& s, const unsigned char* bytes, uint32_t count) {
    if (s.filePos != s.pos) {
        // Past the end the file grows with zeros at the next write.
        if (_fseeki64(s.file, s.pos, SEEK_SET) != 0) {
            return 0;
        }
        s.filePos = s.pos;
    }
    size_t n = std::fwrite(bytes, 1, count, s.file);
    s.filePos += static_cast<int64_t>(n);
    return static_cast<uint32_t>(n);
}

bool FileClose(Stream& s) {
    SetLastError(ERROR_SUCCESS);
    bool ok = !s.failed && std::fflush(s.file) == 0 &&
              FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(s.file)))) != 0;
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (std::fclose(s.file) != 0 && ok) {
        ok = false;
        error = GetLastError();
    }
    s.file = nullptr;
    if (!ok && !s.failed && s.exportOutput) {
        const bool full =
            error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL || errno == ENOSPC;
        NoteOutputError(full ? ENOSPC : EIO);
    }
    if (!ok || s.discarded) {
        DeleteFileA(s.temporary);
        return ok;
    }
    // The commit point: a stop requested until the move abandons the output, one
    // that comes later is ignored (status_signal_windows.cpp).
    const bool go = !s.exportOutput || BeginCommit();
    const bool moved = go && MoveFileExA(s.temporary, s.destination,
                                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (s.exportOutput) {
        EndCommit(moved);
    }
    if (!moved) {
        DeleteFileA(s.temporary);
        return false;
    }
    return true;
}

void FileAbandon(Stream& s) {
    if (s.file != nullptr) {
        std::fclose(s.file);
        s.file = nullptr;
    }
    DeleteFileA(s.temporary);
}

void FileDelete(const char* path) {
    char canonical[kPathBytes];
    if (Canonical(path, canonical)) {
        for (size_t i = 0; i < TableCapacity(); ++i) {
            Stream* s = TableSlot(i);
            if (s != nullptr && s->kind == Kind::kWriteFile &&
                lstrcmpiA(s->destination, canonical) == 0) {
                s->discarded = true;
            }
        }
    }
    char host[kPathBytes];
    if (HostPath(path, host)) {
        DeleteFileA(host);
    }
}

} // namespace vx
