// scratch_windows.cpp: the host's scratch files on Windows (the saved profile's copy,
// the private profile copy, the standard-input copy), named as on POSIX so that a
// later run can tell whose they are:
//
//   FOLDER\.qv-OWNER-HOST-PID-START-N.tmp
//     OWNER  the writer's kind, 1 to 8 lower-case letters
//     HOST   8 hexadecimal digits, a hash (FNV-1a) of the computer's name, so that a
//            file made by another computer in a shared folder is never taken for
//            one of this computer's processes
//     PID    the creating process's id, in decimal
//     START  that process's creation time (GetProcessTimes, the whole FILETIME in
//            decimal), so that a process id used again by a later process does not
//            keep the file alive
//     N      a counter, in hexadecimal
//
// A sweep removes a file only when the name has exactly that form, it is a plain
// file (no folder, no reparse point), HOST is this computer's and the process has
// ended: OpenProcess says there is no such process, or the process with that id has
// exited or was created at another time. A process that cannot be examined (another
// user's: access denied) keeps its files. The first scratch file in a folder sweeps
// that folder; an export also sweeps the temporary folder and the profile's folder.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/save_files.h"

namespace host {
namespace {

constexpr size_t kMaxOwner = 8;

uint32_t ComputerTag() {
    static const uint32_t tag = [] {
        char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
        DWORD size = sizeof name;
        if (GetComputerNameA(name, &size) == 0) {
            size = 0;
        }
        uint32_t h = 2166136261u;
        for (DWORD i = 0; i < size; ++i) {
            h = (h ^ static_cast<uint8_t>(name[i])) * 16777619u;
        }
        return h;
    }();
    return tag;
}

// A process's creation time; 0 when it cannot be had.
unsigned long long StartOf(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (GetProcessTimes(process, &created, &exited, &kernel, &user) == 0) {
        return 0;
    }
    return (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

unsigned long long OwnStart() {
    static const unsigned long long start = StartOf(GetCurrentProcess());
    return start;
}

struct NameFields {
    uint32_t tag = 0;
    DWORD pid = 0;
    unsigned long long start = 0;
};

bool ParseDigits(const char*& p, unsigned base, size_t maxDigits, unsigned long long& value) {
    const char* begin = p;
    value = 0;
    while ((*p >= '0' && *p <= '9') || (base == 16 && *p >= 'a' && *p <= 'f')) {
        const unsigned digit =
            *p <= '9' ? static_cast<unsigned>(*p - '0') : static_cast<unsigned>(*p - 'a') + 10u;
        value = value * base + digit;
        ++p;
        if (static_cast<size_t>(p - begin) > maxDigits) {
            return false;
        }
    }
    return p != begin;
}

// The fields of a scratch name; false for any name not exactly of that form.
bool ParseName(const char* name, NameFields& out) {
    if (std::strncmp(name, ".qv-", 4) != 0) {
        return false;
    }
    const char* p = name + 4;
    size_t owner = 0;
    while (*p >= 'a' && *p <= 'z') {
        ++p;
        ++owner;
    }
    unsigned long long tag = 0, pid = 0, start = 0, counter = 0;
    const char* tagBegin = p + 1;
    if (owner == 0 || owner > kMaxOwner || *p != '-' || !ParseDigits(++p, 16, 8, tag) ||
        p - tagBegin != 8 || *p != '-' || !ParseDigits(++p, 10, 10, pid) || *p != '-' ||
        !ParseDigits(++p, 10, 20, start) || *p != '-' || !ParseDigits(++p, 16, 16, counter) ||
        std::strcmp(p, ".tmp") != 0 || pid == 0 || pid > 0xFFFFFFFFull) {
        return false;
    }
    out.tag = static_cast<uint32_t>(tag);
    out.pid = static_cast<DWORD>(pid);
    out.start = start;
    return true;
}

// True when the process that made a file of these fields has certainly ended.
bool ProcessEnded(const NameFields& f) {
    if (f.tag != ComputerTag()) {
        return false; // another computer's: its processes cannot be seen
    }
    if (f.pid == GetCurrentProcessId()) {
        return f.start != OwnStart(); // an earlier process with this id
    }
    const HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, f.pid);
    if (p == nullptr) {
        return GetLastError() == ERROR_INVALID_PARAMETER; // no such process
    }
    DWORD code = 0;
    const unsigned long long start = StartOf(p);
    const bool ended = (GetExitCodeProcess(p, &code) != 0 && code != STILL_ACTIVE) ||
                       (start != 0 && start != f.start);
    CloseHandle(p);
    return ended;
}

std::string WithoutTrailingSeparator(std::string dir) {
    while (dir.size() > 3 && (dir.back() == '/' || dir.back() == '\\')) {
        dir.pop_back();
    }
    return dir;
}

bool ValidOwner(const char* owner) {
    const size_t n = owner == nullptr ? 0 : std::strlen(owner);
    return n > 0 && n <= kMaxOwner &&
           std::all_of(owner, owner + n, [](char c) { return c >= 'a' && c <= 'z'; });
}

} // namespace

void SweepFolder(const std::string& folder) {
    const std::string dir = WithoutTrailingSeparator(folder);
    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA((dir + "\\.qv-*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return;
    }
    do {
        NameFields fields;
        const DWORD kinds = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        if ((found.dwFileAttributes & kinds) == 0 && ParseName(found.cFileName, fields) &&
            ProcessEnded(fields)) {
            DeleteFileA((dir + "\\" + found.cFileName).c_str());
        }
    } while (FindNextFileA(search, &found) != 0);
    FindClose(search);
}

std::string CreateScratchFile(const std::string& folder, const char* owner) {
    const std::string dir = WithoutTrailingSeparator(folder);
    if (!ValidOwner(owner)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return {};
    }
    static std::vector<std::string> swept; // the first scratch file in a folder sweeps it
    if (std::find(swept.begin(), swept.end(), dir) == swept.end()) {
        swept.push_back(dir);
        SweepFolder(dir);
    }
    static unsigned long counter = 0;
    for (int attempt = 0; attempt < 64; ++attempt) {
        char path[MAX_PATH];
        const int n =
            std::snprintf(path, sizeof path, "%s\\.qv-%s-%08lx-%lu-%llu-%lx.tmp", dir.c_str(),
                          owner, static_cast<unsigned long>(ComputerTag()),
                          static_cast<unsigned long>(GetCurrentProcessId()), OwnStart(), ++counter);
        if (n < 0 || n >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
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

DWORD ScratchFailure() {
    return GetLastError() == ERROR_DISK_FULL ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
}

} // namespace host
