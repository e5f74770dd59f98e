// profile_save_windows.cpp: `--save` as one transaction (SaveSettings) and the host's
// scratch files on Windows; profile_save.cpp is the POSIX form, and the steps are
// the same:
//   1. the profile file is read whole, and a scratch copy of it is made in its
//      own folder;
//   2. the settings are written into the copy;
//   3. when the file still holds the bytes read in step 1, ReplaceFileA puts the
//      copy in its place; if it changed meanwhile, the attempt is undone and
//      repeated (three times at most).
// Ctrl-C is ignored while a save runs (SetConsoleCtrlHandler(NULL, TRUE)), so the
// save is either done or undone when the command goes on.
//
// Scratch files are named FOLDER\.qv-OWNER-PID-START-N.tmp, START being the
// creating process's creation time (low 32 bits of its FILETIME, hexadecimal), so
// that a process id used again by a later process does not keep a file alive. The
// first scratch file in a folder sweeps it: a file of that form is removed only when
// no process with that id and start time runs any more.
#include "host/profile_save.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace host {
namespace {

constexpr int kAttempts = 3;

bool ReadWhole(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return !in.bad();
}

// Writes bytes over the existing file path; false (GetLastError tells why) on failure.
bool WriteWhole(const std::string& path, const std::string& bytes) {
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const size_t left = bytes.size() - done;
        const DWORD chunk = left > 0x100000 ? 0x100000 : static_cast<DWORD>(left);
        DWORD written = 0;
        ok = WriteFile(h, bytes.data() + done, chunk, &written, nullptr) != 0 && written != 0;
        done += written;
    }
    const DWORD error = GetLastError();
    ok = CloseHandle(h) != 0 && ok;
    SetLastError(error);
    return ok;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string FullPath(const std::string& path) {
    char full[MAX_PATH] = {};
    const DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return n > 0 && n < MAX_PATH ? std::string(full) : path;
}

// The low 32 bits of a process's creation time; 0 when it cannot be had.
DWORD StartOf(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    return GetProcessTimes(process, &created, &exited, &kernel, &user) != 0 ? created.dwLowDateTime
                                                                            : 0;
}

// True when the scratch file name (without folder) belongs to a process that ended.
bool Stale(const char* name) {
    char owner[16] = {};
    unsigned long pid = 0, start = 0, n = 0;
    char tail[8] = {};
    if (std::sscanf(name, ".qv-%8[a-z]-%lu-%lx-%lx%4s", owner, &pid, &start, &n, tail) != 5 ||
        std::strcmp(tail, ".tmp") != 0) {
        return false;
    }
    const HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (p == nullptr) {
        return GetLastError() == ERROR_INVALID_PARAMETER; // no such process
    }
    DWORD code = 0;
    const bool ended = (GetExitCodeProcess(p, &code) != 0 && code != STILL_ACTIVE) ||
                       StartOf(p) != static_cast<DWORD>(start);
    CloseHandle(p);
    return ended;
}

void Sweep(const std::string& folder) {
    WIN32_FIND_DATAA found{};
    const std::string pattern = folder + "\\.qv-*.tmp";
    const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && Stale(found.cFileName)) {
            DeleteFileA((folder + "\\" + found.cFileName).c_str());
        }
    } while (FindNextFileA(search, &found) != 0);
    FindClose(search);
}

std::string TempFolder() {
    char temp[MAX_PATH] = {};
    const DWORD n = GetTempPathA(MAX_PATH, temp);
    return n != 0 && n < MAX_PATH ? std::string(temp) : std::string();
}

std::string WithoutTrailingSeparator(std::string dir) {
    while (dir.size() > 3 && (dir.back() == '/' || dir.back() == '\\')) {
        dir.pop_back();
    }
    return dir;
}

// Ignores Ctrl-C for the save; gives it back at its end.
class HeldInterrupts {
  public:
    HeldInterrupts() : active_(SetConsoleCtrlHandler(nullptr, TRUE) != 0) {}
    ~HeldInterrupts() {
        if (active_) {
            SetConsoleCtrlHandler(nullptr, FALSE);
        }
    }
    HeldInterrupts(const HeldInterrupts&) = delete;
    HeldInterrupts& operator=(const HeldInterrupts&) = delete;

  private:
    bool active_;
};

// One attempt: "" saved, "changed" the file changed under it, else the reason.
std::string Attempt(const std::string& target, const SettingsWriter& write) {
    std::string before;
    if (!ReadWhole(target, before)) {
        const DWORD attributes = GetFileAttributesA(target.c_str());
        return ReasonText(attributes == INVALID_FILE_ATTRIBUTES ? ERROR_FILE_NOT_FOUND
                                                                : ERROR_ACCESS_DENIED);
    }
    const std::string staging = NewScratchFile(FolderOf(target), "save");
    if (staging.empty()) {
        const DWORD error = GetLastError();
        return ReasonText(error == ERROR_DISK_FULL ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED);
    }
    std::string reason;
    if (!WriteWhole(staging, before)) {
        const DWORD error = GetLastError();
        reason = ReasonText(error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL
                                ? ERROR_DISK_FULL
                                : ERROR_ACCESS_DENIED);
    } else {
        reason = write(staging);
    }
    std::string now;
    if (reason.empty() && (!ReadWhole(target, now) || now != before)) {
        reason = "changed";
    }
    if (reason.empty() &&
        !ReplaceFileA(target.c_str(), staging.c_str(), nullptr, 0, nullptr, nullptr)) {
        reason = ReasonText(GetLastError());
    }
    if (!reason.empty()) {
        DeleteFileA(staging.c_str());
    }
    return reason;
}

} // namespace

std::string SaveSettings(const std::string& file, const SettingsWriter& write) {
    const HeldInterrupts held;
    const std::string target = FullPath(file);
    std::string reason = "changed";
    for (int attempt = 0; attempt < kAttempts && reason == "changed"; ++attempt) {
        reason = Attempt(target, write);
    }
    if (reason == "changed") {
        reason = "another program kept changing the file";
    }
    return reason.empty() ? std::string()
                          : "the settings could not be saved to " + file + ": " + reason;
}

std::string NewScratchFile(const std::string& folder, const char* owner) {
    const std::string dir = WithoutTrailingSeparator(folder.empty() ? TempFolder() : folder);
    if (dir.empty()) {
        return {};
    }
    static std::vector<std::string> swept; // the first scratch file in a folder sweeps it
    if (std::find(swept.begin(), swept.end(), dir) == swept.end()) {
        swept.push_back(dir);
        Sweep(dir);
    }
    static unsigned long counter = 0;
    const DWORD start = StartOf(GetCurrentProcess());
    for (int attempt = 0; attempt < 64; ++attempt) {
        char path[MAX_PATH];
        const int n = std::snprintf(path, sizeof path, "%s\\.qv-%s-%lu-%lx-%lx.tmp", dir.c_str(),
                                    owner, static_cast<unsigned long>(GetCurrentProcessId()),
                                    static_cast<unsigned long>(start), ++counter);
        if (n < 0 || n >= MAX_PATH) {
            return {};
        }
        const HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return path;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            return {};
        }
    }
    return {};
}

void SweepTemporaryFolder() {
    const std::string temp = WithoutTrailingSeparator(TempFolder());
    if (!temp.empty()) {
        Sweep(temp);
    }
}

void SweepProfileFolder(const std::string& file) {
    if (!file.empty()) {
        Sweep(FolderOf(FullPath(file)));
    }
}

std::string ReasonText(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
        return "access is denied (the file or its folder is read-only)";
    case ERROR_DISK_FULL:
        return "the disk is full";
    case ERROR_NOT_ENOUGH_MEMORY:
        return "there is not enough memory";
    case ERROR_FILE_NOT_FOUND:
        return "the file does not exist";
    case ERROR_PATH_NOT_FOUND:
        return "its folder does not exist";
    case ERROR_INVALID_PARAMETER:
        return "the file cannot hold the profile's name or a value as given";
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
        return "the new file cannot be moved into place";
    default:
        return "system error " + std::to_string(error);
    }
}

} // namespace host
