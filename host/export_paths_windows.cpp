// export_paths_windows.cpp: classifying the output, opening a direct one, the system's
// reasons for failures, and spooling standard input, on Windows. Direct outputs are
// what is not a disk file: a device (NUL, CON, \\.\ names) or a named pipe. The
// descriptors handed back are the C runtime's, over the Win32 handle. A spooled copy
// is a scratch file (scratch_windows.cpp) in the user's own temporary folder, so that
// the copy a killed run leaves behind is removed by a later run's sweep.
#include "host/export_paths.h"

#include <fcntl.h>
#include <io.h>

#include <cstring>

#include "host/export_interrupt.h"
#include "host/profile_save.h"
#include "platform/win32.h"

namespace host {
namespace {

// The system's text for a Win32 error, without the closing period and line end.
std::string SystemText(DWORD error) {
    char text[512] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, text, sizeof text, nullptr);
    std::string s(text, n);
    while (!s.empty() &&
           (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.')) {
        s.pop_back();
    }
    if (s.empty()) {
        s = "system error " + std::to_string(error);
    }
    return s;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/:");
    if (slash == std::string::npos) {
        return ".";
    }
    if (path[slash] == ':' || slash == 0 || (slash == 2 && path[1] == ':')) {
        return path.substr(0, slash + 1); // a drive's or the root folder
    }
    return path.substr(0, slash);
}

bool IsFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The type of what path names (FILE_TYPE_DISK, _CHAR, _PIPE), or FILE_TYPE_UNKNOWN
// when it cannot be opened.
DWORD TypeOf(const std::string& path) {
    const HANDLE h =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return FILE_TYPE_UNKNOWN;
    }
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    return type;
}

bool WriteAll(HANDLE h, const char* bytes, DWORD count) {
    while (count > 0) {
        DWORD n = 0;
        if (!WriteFile(h, bytes, count, &n, nullptr) || n == 0) {
            return false;
        }
        bytes += n;
        count -= n;
    }
    return true;
}

// Copies in (named shown in messages) into a new temporary file.
bool Spool(HANDLE in, const std::string& shown, std::string& path, bool& spooled,
           std::string& reason, bool& interrupted) {
    char folder[MAX_PATH] = {};
    const DWORD length = GetTempPathA(MAX_PATH, folder);
    if (length == 0 || length >= MAX_PATH) {
        reason = "a temporary file for " + shown + ": " + SystemText(GetLastError());
        return false;
    }
    const std::string name = NewScratchFile(folder, "stdin");
    if (name.empty()) {
        reason =
            "a temporary file for " + shown + " in " + folder + ": " + SystemText(GetLastError());
        return false;
    }
    path = name;
    spooled = true;
    const HANDLE out = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                   FILE_ATTRIBUTE_TEMPORARY, nullptr);
    bool ok = out != INVALID_HANDLE_VALUE;
    if (!ok) {
        reason = "a temporary file for " + shown + ": " + path + ": " + SystemText(GetLastError());
    }
    // Ctrl-C (with the guard on) stops the copy, so the temporary file can be removed.
    static char buf[1 << 16];
    while (ok) {
        DWORD n = 0;
        const BOOL read = ReadFile(in, buf, sizeof buf, &n, nullptr);
        const DWORD error = read ? ERROR_SUCCESS : GetLastError();
        if (Interrupted()) {
            interrupted = true;
            ok = false;
        } else if (!read && error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) {
            reason = shown + ": " + SystemText(error);
            ok = false;
        } else if (!read || n == 0) {
            break; // the end: a pipe whose writer closed it, or the end of a file
        } else if (!WriteAll(out, buf, n)) {
            reason =
                "a temporary file for " + shown + ": " + path + ": " + SystemText(GetLastError());
            ok = false;
        }
    }
    if (out != INVALID_HANDLE_VALUE && !CloseHandle(out) && ok) {
        reason = "a temporary file for " + shown + ": " + path + ": " + SystemText(GetLastError());
        ok = false;
    }
    if (!ok) {
        DeleteFileA(path.c_str());
        spooled = false;
    }
    return ok;
}

// The path of the disk file that h is open on, or "" when the system cannot tell.
std::string PathOfHandle(HANDLE h) {
    char text[MAX_PATH + 8] = {};
    const DWORD n = GetFinalPathNameByHandleA(h, text, MAX_PATH, FILE_NAME_NORMALIZED);
    if (n == 0 || n >= MAX_PATH) {
        return {};
    }
    std::string path(text, n);
    if (path.rfind("\\\\?\\UNC\\", 0) == 0) {
        return "\\" + path.substr(7);
    }
    if (path.rfind("\\\\?\\", 0) == 0) {
        path = path.substr(4);
    }
    return path;
}

} // namespace

OutputKind ClassifyOutput(const std::string& path) {
    if (path == "-") {
        return OutputKind::kStdout;
    }
    if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0) {
        return OutputKind::kDirect;
    }
    const DWORD type = TypeOf(path);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        return OutputKind::kDirect;
    }
    return OutputKind::kFile;
}

int OpenDirectOutput(const std::string& path, std::string& reason) {
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        reason = SystemText(GetLastError());
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        reason = std::strerror(errno);
        CloseHandle(h);
    }
    return fd;
}

std::string OutputFailureReason(const std::string& path) {
    if (IsFolder(GetFileAttributesA(path.c_str()))) {
        return std::strerror(EISDIR);
    }
    const std::string folder = FolderOf(path);
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return SystemText(GetLastError());
    }
    if (!IsFolder(attributes)) {
        return std::strerror(ENOTDIR);
    }
    char trial[MAX_PATH] = {};
    if (GetTempFileNameA(folder.c_str(), "qvc", 0, trial) == 0) {
        return SystemText(GetLastError());
    }
    DeleteFileA(trial);
    return {};
}

std::string SourceFailureReason(const std::string& path) {
    if (IsFolder(GetFileAttributesA(path.c_str()))) {
        return std::strerror(EISDIR);
    }
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return SystemText(GetLastError());
    }
    CloseHandle(h);
    return {};
}

bool PrepareSourceFile(const std::string& given, std::string& path, bool& spooled,
                       std::string& reason, bool& interrupted) {
    spooled = interrupted = false;
    path = given;
    if (given != "-") {
        const DWORD type = TypeOf(given);
        if (type != FILE_TYPE_CHAR && type != FILE_TYPE_PIPE) {
            return true; // a disk file, a folder or nothing: the import filter reports
        }
        const HANDLE h =
            CreateFileA(given.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            reason = given + ": " + SystemText(GetLastError());
            return false;
        }
        const bool ok = Spool(h, given, path, spooled, reason, interrupted);
        CloseHandle(h);
        return ok;
    }
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE) {
        reason = "standard input: it is not open";
        return false;
    }
    DWORD mode = 0;
    if (GetConsoleMode(in, &mode)) {
        reason = "standard input: it is a console (give SOURCE - a picture through a pipe)";
        return false;
    }
    if (GetFileType(in) == FILE_TYPE_DISK) {
        // A file given as standard input is read in place by its own name, when it is
        // read from its start and the system tells the name.
        LARGE_INTEGER at{};
        const LARGE_INTEGER zero{};
        if (SetFilePointerEx(in, zero, &at, FILE_CURRENT) && at.QuadPart == 0) {
            const std::string named = PathOfHandle(in);
            if (!named.empty()) {
                path = named;
                return true;
            }
        }
    }
    return Spool(in, "standard input", path, spooled, reason, interrupted);
}

} // namespace host
