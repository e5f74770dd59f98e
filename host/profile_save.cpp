// profile_save.cpp: `--save` as one transaction (SaveSettings), the host's scratch
// files and the texts of file errors.
//
// The transaction:
//   1. interrupts are held back (SIGINT, SIGTERM, SIGHUP blocked);
//   2. the profile file is read whole, and a scratch copy of it is made in its
//      folder (the file a link names, so the copy is on the same file system);
//   3. the writer puts every setting into the copy;
//   4. if the file still holds what was copied, ReplaceFileA puts the copy in its
//      place in one rename, keeping the file's permission bits and owner; if it
//      changed (another program saved meanwhile) the copy is made again, at most
//      three times, so that its change is not lost;
//   5. on any failure the copy is removed and the file is as it was;
//   6. a held SIGINT is dropped (the save is done or undone: there is nothing left
//      for it to stop), the others are let in.
// A process killed during the save leaves at most its scratch copy, which the
// next save, or any profile write in that folder, removes.
#include "host/profile_save.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "w32/scratch.h"

namespace host {
namespace {

constexpr int kAttempts = 3;

// The whole file; false when it cannot be read.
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

bool WriteWhole(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

// The file that a replacement of path really replaces: a link's target.
std::string RealFile(const std::string& path) {
    char real[PATH_MAX]; // realpath writes at most PATH_MAX bytes
    return realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
}

// Blocks the interrupts for the save; gives them back at its end, dropping a
// held SIGINT.
class HeldInterrupts {
  public:
    HeldInterrupts() {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        sigaddset(&held, SIGHUP);
        active_ = sigprocmask(SIG_BLOCK, &held, &previous_) == 0;
    }
    ~HeldInterrupts() {
        if (!active_) {
            return;
        }
        sigset_t pending;
        struct sigaction ignore {
        }, old{};
        const bool drop = sigpending(&pending) == 0 && sigismember(&pending, SIGINT) == 1 &&
                          sigismember(&previous_, SIGINT) == 0;
        if (drop) {
            ignore.sa_handler = SIG_IGN; // discards the pending one
            sigaction(SIGINT, &ignore, &old);
        }
        sigprocmask(SIG_SETMASK, &previous_, nullptr);
        if (drop) {
            sigaction(SIGINT, &old, nullptr);
        }
    }
    HeldInterrupts(const HeldInterrupts&) = delete;
    HeldInterrupts& operator=(const HeldInterrupts&) = delete;

  private:
    sigset_t previous_{};
    bool active_ = false;
};

// One attempt: "" saved, "changed" the file changed under it, else the reason.
std::string Attempt(const std::string& target, const SettingsWriter& write) {
    std::string before;
    if (!ReadWhole(target, before)) {
        return ReasonText(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    }
    const std::string staging = NewScratchFile(FolderOf(target), "save");
    if (staging.empty()) {
        return ReasonText(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED);
    }
    std::string reason;
    if (!WriteWhole(staging, before)) {
        reason =
            ReasonText(errno == ENOSPC || errno == EFBIG ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED);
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
    const std::string target = RealFile(file);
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
    std::string dir = folder;
    if (dir.empty()) {
        char temp[MAX_PATH] = {};
        const DWORD n = GetTempPathA(MAX_PATH, temp);
        if (n == 0 || n >= MAX_PATH) {
            return {};
        }
        dir = temp;
    }
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) {
        dir.pop_back();
    }
    char path[MAX_PATH] = {};
    const int fd = W32CreateScratchFile(dir.c_str(), owner, 0600, path, MAX_PATH);
    if (fd < 0) {
        return {};
    }
    close(fd);
    return path;
}

void SweepTemporaryFolder() {
    char temp[MAX_PATH] = {};
    const DWORD n = GetTempPathA(MAX_PATH, temp);
    if (n != 0 && n < MAX_PATH) {
        W32SweepScratchFiles(temp);
    }
}

void SweepProfileFolder(const std::string& file) {
    if (!file.empty()) {
        W32SweepScratchFiles(FolderOf(RealFile(file)).c_str());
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
