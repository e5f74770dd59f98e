// scratch.cpp: W32CreateScratchFile and W32SweepScratchFiles (w32/scratch.h): scratch
// files named after their owner and its process, and the sweep that removes the
// ones whose process has ended.
//
// Decisions:
// - The system tag hashes (FNV-1a, 32 bits) the boot id and the process-id
//   namespace link. Where /proc cannot be read the tag still comes out the same for
//   every process of the system, and START is 0: a file is then stale only when its
//   process id is not in use at all.
// - A folder is swept at most once per process, at its first scratch file: a
//   writer that replaces the same file many times (a profile being edited) scans
//   the folder once.
// - Removal happens only after every proof of w32/scratch.h held; a file that
//   cannot be examined is kept.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "common/scratch_name.h"
#include "files_resolve.h"
#include "w32/scratch.h"

namespace w32::scratch {
namespace {

// The whole small file at path (at most 4 KiB), "" when it cannot be read.
std::string ReadSmallFile(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    char buffer[4096];
    ssize_t n = 0;
    do {
        n = read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    close(fd);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

uint32_t Fnv1a(const std::string& text) {
    uint32_t h = 2166136261u;
    for (const char c : text) {
        h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    return h;
}

uint32_t SystemTag() {
    static const uint32_t tag = [] {
        std::string id = ReadSmallFile("/proc/sys/kernel/random/boot_id");
        char ns[256] = {};
        const ssize_t n = readlink("/proc/self/ns/pid", ns, sizeof ns - 1);
        if (n > 0) {
            id.append(ns, static_cast<size_t>(n));
        }
        return Fnv1a(id);
    }();
    return tag;
}

// The start time of process pid in clock ticks after boot (field 22 of its stat
// file); false when it cannot be read.
bool ProcessStart(long pid, unsigned long long& start) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    const std::string stat = ReadSmallFile(path);
    const size_t close = stat.rfind(')'); // the command name may hold anything
    if (close == std::string::npos) {
        return false;
    }
    const char* p = stat.c_str() + close + 1;
    for (int field = 3; field < 22; ++field) { // skip the state .. the priority fields
        p = std::strchr(p + 1, ' ');
        if (p == nullptr) {
            return false;
        }
    }
    char* end = nullptr;
    start = std::strtoull(p + 1, &end, 10);
    return end != p + 1;
}

unsigned long long OwnStart() {
    static const unsigned long long start = [] {
        unsigned long long s = 0;
        return ProcessStart(static_cast<long>(getpid()), s) ? s : 0ull;
    }();
    return start;
}

// The fields of a scratch name whose PID a process of this system can have; false
// for any name not exactly of that form.
bool ParseName(const char* name, common::ScratchNameFields& out) {
    return common::ParseScratchName(name, out) && out.pid <= 0x7FFFFFFF;
}

// True when the process that made a file of these fields has certainly ended.
bool ProcessEnded(const common::ScratchNameFields& f) {
    if (f.tag != SystemTag()) {
        return false; // another system or namespace: its processes cannot be seen
    }
    const long pid = static_cast<long>(f.pid); // at most 0x7FFFFFFF (ParseName)
    if (pid == static_cast<long>(getpid())) {
        return f.start != OwnStart(); // an earlier process with this id
    }
    unsigned long long start = 0;
    if (ProcessStart(pid, start)) {
        return f.start != 0 && start != f.start;
    }
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

UINT Sweep(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    UINT removed = 0;
    const int dirFd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        common::ScratchNameFields fields;
        if (!ParseName(entry->d_name, fields)) {
            continue;
        }
        struct stat st {};
        if (fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != geteuid() || !ProcessEnded(fields)) {
            continue;
        }
        if (unlinkat(dirFd, entry->d_name, 0) == 0) {
            ++removed;
        }
    }
    closedir(dir);
    return removed;
}

// Sweeps folder unless this process already did.
void SweepOnce(const std::string& folder) {
    static std::mutex lock;
    static std::set<std::string> swept;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!swept.insert(folder).second) {
            return;
        }
    }
    Sweep(folder);
}

bool ValidOwner(const char* owner) {
    const size_t n = owner == nullptr ? 0 : std::strlen(owner);
    if (n == 0 || n > common::kScratchOwnerMax) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (owner[i] < 'a' || owner[i] > 'z') {
            return false;
        }
    }
    return true;
}

int Create(const char* folder, const char* owner, unsigned mode, char* out, DWORD size) {
    if (folder == nullptr || *folder == '\0' || !ValidOwner(owner) || out == nullptr) {
        errno = EINVAL;
        return -1;
    }
    std::string dir = files::Slashes(folder);
    while (dir.size() > 1 && dir.back() == '/') {
        dir.pop_back();
    }
    SweepOnce(dir);
    static std::atomic<uint32_t> counter{0};
    for (int attempt = 0; attempt < 64; ++attempt) {
        char name[96];
        std::snprintf(name, sizeof name, "/.qv-%s-%08x-%ld-%llu-%x.tmp", owner, SystemTag(),
                      static_cast<long>(getpid()), OwnStart(), ++counter);
        const std::string path = (dir == "/" ? std::string() : dir) + name;
        if (path.size() >= size) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            static_cast<mode_t>(mode));
        if (fd >= 0) {
            std::memcpy(out, path.c_str(), path.size() + 1);
            return fd;
        }
        if (errno != EEXIST) {
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

} // namespace
} // namespace w32::scratch

extern "C" {

W32_EXPORT int W32CreateScratchFile(LPCSTR folder, LPCSTR owner, unsigned mode, LPSTR out,
                                    DWORD size) {
    try {
        return w32::scratch::Create(folder, owner, mode, out, size);
    } catch (...) {
        errno = ENOMEM;
        return -1;
    }
}

W32_EXPORT UINT W32SweepScratchFiles(LPCSTR folder) {
    if (folder == nullptr || *folder == '\0') {
        return 0;
    }
    try {
        return w32::scratch::Sweep(w32::files::Slashes(folder));
    } catch (...) {
        return 0;
    }
}

} // extern "C"
