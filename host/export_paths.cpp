// export_paths.cpp: classifying the output, opening a direct one, the system's
// reasons for failures, and spooling standard input, on POSIX systems
// (export_paths_windows.cpp on Windows).
#include "host/export_paths.h"

#include "host/export_interrupt.h"
#include "w32/scratch.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace host {
namespace {

// Cuts at the last slash: "a/b.bmp" gives "a" and a bare "b.bmp" gives ".".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // For "/b.bmp" the slash is at index 0, where substr would give an empty string, so the root
    // is returned by name.
    return slash == 0 ? "/" : path.substr(0, slash);
}

// write may take fewer bytes than asked, so the loop moves on by what was taken: if 40960 of 65536
// go out, the next call offers the remaining 24576. A signal only repeats the call. A result of 0
// counts as failure, since retrying it could loop without end.
bool WriteAll(int fd, const char* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// The prefixes are tested before stat because /dev/stdout may lead to a regular file, which stat
// would report as one; the export would then rename a file over it instead of writing through it.
OutputKind ClassifyOutput(const std::string& path) {
    if (path == "-") {
        return OutputKind::kStdout;
    }
    if (path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0) {
        return OutputKind::kDirect;
    }
    struct stat st {};
    // stat follows links, so a link to a pipe is direct too. A path that does not exist yet fails
    // stat and ends as kFile, and so does a folder, for which OutputFailureReason has the text.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        return OutputKind::kDirect;
    }
    return OutputKind::kFile;
}

int OpenDirectOutput(const std::string& path, std::string& reason) {
    // Without O_CREAT a path that has vanished since it was classified fails here instead of
    // becoming a new regular file. On success the descriptor is the caller's to close.
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
    }
    return fd;
}

// Goes from the most specific cause to the least: the path is a folder, its parent is missing, is
// no folder, or does not permit new entries, and last a real file creation. The mode of an
// existing output file is not checked, because a rename over it depends on the folder.
std::string OutputFailureReason(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return std::strerror(EISDIR);
    }
    const std::string folder = FolderOf(path);
    if (stat(folder.c_str(), &st) != 0) {
        return std::strerror(errno);
    }
    if (!S_ISDIR(st.st_mode)) {
        return std::strerror(ENOTDIR);
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return std::strerror(errno);
    }
    // mkstemp needs the six X at the end and replaces them in place, so afterwards trial holds the
    // real name that unlink must get.
    std::string trial = folder + "/.qorvu-check-XXXXXX";
    const int fd = mkstemp(trial.data());
    if (fd < 0) {
        return std::strerror(errno);
    }
    close(fd);
    unlink(trial.c_str());
    return {};
}

std::string SourceFailureReason(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::strerror(errno);
    }
    // Opening a folder read-only succeeds on POSIX, so the type has to be asked for separately;
    // asking the descriptor tests the very object that was opened.
    struct stat st {};
    const bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    close(fd);
    return folder ? std::strerror(EISDIR) : std::string();
}

namespace {

// Copies fd (named shown in messages) into a new private temporary file.
bool Spool(int fd, const std::string& shown, std::string& path, bool& spooled, std::string& reason,
           bool& interrupted) {
    const char* tmp = getenv("TMPDIR");
    // An empty TMPDIR counts as unset. Trailing slashes are dropped, "/var/tmp//" becoming
    // "/var/tmp", but the size test keeps a lone "/".
    std::string folder = tmp != nullptr && *tmp ? tmp : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    // A scratch file (mode 0600: private to this user), so that a run killed while it
    // exists leaves one that the next run's sweep of the folder removes.
    char name[MAX_PATH] = {};
    const int out = W32CreateScratchFile(folder.c_str(), "stdin", 0600, name, sizeof name);
    if (out < 0) {
        reason = "a temporary file for " + shown + " in " + folder + ": " + std::strerror(errno);
        return false;
    }
    // From here on a file exists, so each later failure has to reach the unlink at the end instead
    // of returning directly.
    path = name;
    spooled = true;
    // Ctrl-C (with the guard on) stops the copy, so the temporary file can be removed.
    char buf[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        // Must come before the EINTR test: Ctrl-C can end read with EINTR, and retrying first
        // would go back to waiting on a silent pipe. No reason is set, so the caller tells this
        // case by interrupted.
        if (Interrupted()) {
            interrupted = true;
            ok = false;
            break;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            reason = shown + ": " + std::strerror(errno);
            ok = false;
            break;
        }
        if (n == 0) {
            break;
        }
        if (!WriteAll(out, buf, static_cast<size_t>(n))) {
            reason = "a temporary file for " + shown + ": " + path + ": " + std::strerror(errno);
            ok = false;
            break;
        }
    }
    // close can report a write error that was held back, so it counts as a failure of the copy. It
    // runs whether or not the copy succeeded, while the test of ok keeps an earlier reason from
    // being overwritten.
    if (close(out) != 0 && ok) {
        reason = "a temporary file for " + shown + ": " + path + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        unlink(path.c_str());
        spooled = false;
    }
    return ok;
}

} // namespace

bool PrepareSourceFile(const std::string& given, std::string& path, bool& spooled,
                       std::string& reason, bool& interrupted) {
    // Both flags and path are set before any return, so a source that needs no copy comes back
    // under its given name.
    spooled = interrupted = false;
    path = given;
    struct stat st {};
    if (given != "-") {
        if (stat(given.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
            return true;
        }
        const int fd = open(given.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            reason = given + ": " + std::strerror(errno);
            return false;
        }
        const bool ok = Spool(fd, given, path, spooled, reason, interrupted);
        // Spool closes only its own output file; the descriptor opened here stays this function's
        // to close, and standard input is left open.
        close(fd);
        return ok;
    }
    if (fstat(STDIN_FILENO, &st) != 0) {
        reason = std::string("standard input: ") + std::strerror(errno);
        return false;
    }
    // Tested before any read, which would otherwise sit waiting for the keyboard.
    if (isatty(STDIN_FILENO)) {
        reason = "standard input: it is a terminal (give SOURCE - a picture through a pipe)";
        return false;
    }
    // Reading in place needs the offset at 0: when an earlier command has consumed part of the
    // file, the spooled copy starts at the current position, while opening the path could start
    // again at the beginning.
    if (S_ISREG(st.st_mode) && lseek(STDIN_FILENO, 0, SEEK_CUR) == 0) {
        path = "/dev/stdin";
        return true;
    }
    return Spool(STDIN_FILENO, "standard input", path, spooled, reason, interrupted);
}

} // namespace host
