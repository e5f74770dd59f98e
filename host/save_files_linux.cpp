// save_files_linux.cpp: the POSIX side of `--save` (save_files.h): signals held with
// the signal mask, links followed with realpath, whole-file writes with write(2).
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "host/save_files.h"

namespace host {

// Blocks SIGINT, SIGTERM and SIGHUP while a HeldInterrupts object lives, and supplies the path and
// write steps of a save. The constructor keeps the caller's signal mask here for the destructor to
// put back; a null state_ means nothing was blocked. Failures are classified from errno before
// another call can change it.
struct HeldInterrupts::State {
    sigset_t previous{};
};

HeldInterrupts::HeldInterrupts() {
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    sigaddset(&held, SIGTERM);
    sigaddset(&held, SIGHUP);
    auto state = std::make_unique<State>();
    if (sigprocmask(SIG_BLOCK, &held, &state->previous) == 0) {
        state_ = std::move(state);
    }
}

HeldInterrupts::~HeldInterrupts() {
    if (!state_) {
        return;
    }
    sigset_t pending;
    struct sigaction ignore {
    }, old{};
    // A SIGINT that the caller had already blocked is left pending for the caller.
    const bool drop = sigpending(&pending) == 0 && sigismember(&pending, SIGINT) == 1 &&
                      sigismember(&state_->previous, SIGINT) == 0;
    if (drop) {
        ignore.sa_handler = SIG_IGN; // discards the pending one
        sigaction(SIGINT, &ignore, &old);
    }
    // SIGINT is still ignored at this point, so unblocking it cannot end the process; a pending
    // SIGTERM or SIGHUP is delivered here unless the caller had it blocked.
    sigprocmask(SIG_SETMASK, &state_->previous, nullptr);
    if (drop) {
        sigaction(SIGINT, &old, nullptr);
    }
}

std::string TargetOf(const std::string& path) {
    char real[PATH_MAX]; // realpath writes at most PATH_MAX bytes
    return realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
}

DWORD ReadFailure(const std::string&) {
    return errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
}

DWORD WriteWhole(const std::string& path, const std::string& bytes) {
    const auto failure = [] {
        return errno == ENOSPC || errno == EFBIG ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
    };
    // Without O_CREAT a missing file is an error, and O_NOFOLLOW refuses a link as the last
    // component.
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return failure();
    }
    size_t done = 0;
    // A short write resumes where it stopped: after 4 of 10 bytes, 6 are written from offset 4.
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            const DWORD error = failure();
            close(fd);
            return error;
        }
        done += static_cast<size_t>(n);
    }
    return close(fd) == 0 ? ERROR_SUCCESS : failure();
}

} // namespace host
