// file_system_windows.cpp: the Windows side of the file streams (file_system.h).
//
// - The destination is held by its full path (GetFullPathNameA, which also turns
//   '/' into '\'), compared without regard to case as Windows names are.
// - The temporary file is created exclusively (CREATE_NEW) in the destination's
//   folder; the replacement is MoveFileExA with MOVEFILE_REPLACE_EXISTING and
//   WRITE_THROUGH.
// - A destination that exists must be a file that is not read-only, as a
//   create-and-truncate would require; a folder there fails the open.
// - A failed flush or close gives ENOSPC for a full disk, else EIO.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "file_system.h"

namespace vx {
namespace {

constexpr int kTempAttempts = 64;

// ENOSPC for a full disk (by the Win32 error or the C runtime's errno), else EIO.
int ErrorOf(DWORD error) {
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL || errno == ENOSPC ? ENOSPC
                                                                                          : EIO;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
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

const char kSeparator = '\\';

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

bool SamePath(const char* a, const char* b) {
    return lstrcmpiA(a, b) == 0;
}

int OpenReadFile(const char* host) {
    DWORD attributes = GetFileAttributesA(host);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return -1;
    }
    return _open(host, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int64_t ReadFileSize(int fd) {
    struct _stat64 st {};
    return _fstat64(fd, &st) != 0 ? -1 : static_cast<int64_t>(st.st_size);
}

int64_t ReadFileAt(int fd, void* buffer, uint32_t count, int64_t pos) {
    if (_lseeki64(fd, pos, SEEK_SET) < 0) {
        return -1;
    }
    return _read(fd, buffer, count > 0x40000000u ? 0x40000000u : count);
}

void CloseReadFile(int fd) {
    _close(fd);
}

bool OpenTemporary(Stream& s) {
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
    return true;
}

bool SeekTemporary(FILE* file, int64_t pos) {
    return _fseeki64(file, pos, SEEK_SET) == 0;
}

int SyncTemporary(FILE* file) {
    SetLastError(ERROR_SUCCESS);
    if (std::fflush(file) == 0 &&
        FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)))) != 0) {
        return 0;
    }
    return ErrorOf(GetLastError());
}

int CloseTemporary(FILE* file) {
    return std::fclose(file) == 0 ? 0 : ErrorOf(GetLastError());
}

bool ReplaceDestination(const Stream& s) {
    return MoveFileExA(s.temporary, s.destination,
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void SyncReplacement(const Stream&) {} // MOVEFILE_WRITE_THROUGH made it durable

void RemoveFile(const char* host) {
    DeleteFileA(host);
}

void Checkpoint(const char*) {}

} // namespace vx
