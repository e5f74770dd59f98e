// scratch_windows.cpp: VxCreateScratchFile and VxSweepScratchFiles (vornex32/scratch.h):
// the one Windows body of the scratch files, used by the file streams' output
// (file_system_windows.cpp) and by the host's own scratch files.
//
// Decisions:
// - HOST hashes the computer's name (GetComputerNameA); START is the whole
//   creation FILETIME of the process (GetProcessTimes).
// - A folder is swept at most once per process, at its first scratch file: a
//   writer that replaces files in the same folder many times scans it once. The
//   folders are compared after '/' becomes '\' and trailing separators go, without
//   regard to case, as Windows names are.
// - OpenProcess failing with ERROR_INVALID_PARAMETER is the only proof that no such
//   process exists; any other failure (access denied) keeps the file.
#include "vornex32/scratch.h"

#include "common/scratch_name.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vx::scratch {
namespace {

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

// The fields of a scratch name whose PID a Windows process can have; false for any
// name not exactly of that form.
bool ParseName(const char* name, common::ScratchNameFields& out) {
    return common::ParseScratchName(name, out) && out.pid <= 0xFFFFFFFFull;
}

// True when the process that made a file of these fields has certainly ended.
bool ProcessEnded(const common::ScratchNameFields& f) {
    if (f.tag != ComputerTag()) {
        return false; // another computer's: its processes cannot be seen
    }
    const DWORD pid = static_cast<DWORD>(f.pid); // at most 0xFFFFFFFF (ParseName)
    if (pid == GetCurrentProcessId()) {
        return f.start != OwnStart(); // an earlier process with this id
    }
    const HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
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

// folder with '\' separators and no trailing one ("C:\" becomes "C:").
std::string FolderKey(const char* folder) {
    std::string dir = folder;
    std::replace(dir.begin(), dir.end(), '/', '\\');
    while (!dir.empty() && dir.back() == '\\') {
        dir.pop_back();
    }
    return dir;
}

UINT Sweep(const std::string& dir) {
    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA((dir + "\\.qv-*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        return 0;
    }
    UINT removed = 0;
    do {
        common::ScratchNameFields fields;
        const DWORD kinds = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        if ((found.dwFileAttributes & kinds) == 0 && ParseName(found.cFileName, fields) &&
            ProcessEnded(fields) && DeleteFileA((dir + "\\" + found.cFileName).c_str()) != 0) {
            ++removed;
        }
    } while (FindNextFileA(search, &found) != 0);
    FindClose(search);
    return removed;
}

// Sweeps dir unless this process already did.
void SweepOnce(const std::string& dir) {
    static SRWLOCK lock = SRWLOCK_INIT;
    static std::vector<std::string> swept;
    AcquireSRWLockExclusive(&lock);
    const bool first = std::none_of(swept.begin(), swept.end(), [&](const std::string& s) {
        return lstrcmpiA(s.c_str(), dir.c_str()) == 0;
    });
    if (first) {
        try {
            swept.push_back(dir);
        } catch (...) {
            ReleaseSRWLockExclusive(&lock);
            throw;
        }
    }
    ReleaseSRWLockExclusive(&lock);
    if (first) {
        Sweep(dir);
    }
}

bool ValidOwner(const char* owner) {
    const size_t n = owner == nullptr ? 0 : std::strlen(owner);
    return n > 0 && n <= common::kScratchOwnerMax &&
           std::all_of(owner, owner + n, [](char c) { return c >= 'a' && c <= 'z'; });
}

HANDLE Create(const char* folder, const char* owner, char* out, DWORD size) {
    if (folder == nullptr || *folder == '\0' || !ValidOwner(owner) || out == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string dir = FolderKey(folder);
    SweepOnce(dir);
    static volatile LONG counter = 0;
    for (int attempt = 0; attempt < 64; ++attempt) {
        char name[96];
        std::snprintf(name, sizeof name, "\\.qv-%s-%08lx-%lu-%llu-%lx.tmp", owner,
                      static_cast<unsigned long>(ComputerTag()),
                      static_cast<unsigned long>(GetCurrentProcessId()), OwnStart(),
                      static_cast<unsigned long>(InterlockedIncrement(&counter)));
        const std::string path = dir + name;
        if (path.size() >= size) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return INVALID_HANDLE_VALUE;
        }
        const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            std::memcpy(out, path.c_str(), path.size() + 1);
            return h;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) {
            return INVALID_HANDLE_VALUE;
        }
    }
    return INVALID_HANDLE_VALUE; // the last error is ERROR_FILE_EXISTS
}

} // namespace
} // namespace vx::scratch

extern "C" {

VX_EXPORT HANDLE VxCreateScratchFile(LPCSTR folder, LPCSTR owner, LPSTR out, DWORD size) {
    try {
        return vx::scratch::Create(folder, owner, out, size);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
}

VX_EXPORT UINT VxSweepScratchFiles(LPCSTR folder) {
    if (folder == nullptr || *folder == '\0') {
        return 0;
    }
    try {
        return vx::scratch::Sweep(vx::scratch::FolderKey(folder));
    } catch (...) {
        return 0;
    }
}

} // extern "C"
