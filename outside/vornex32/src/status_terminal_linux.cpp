// status_terminal_linux.cpp: standard error as the progress line's terminal: whether
// it is one (isatty), its width (TIOCGWINSZ) and writing to it.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "status.h"

namespace vx {

bool TerminalIsOpen() {
    return isatty(STDERR_FILENO) == 1;
}

size_t TerminalColumns() {
    struct winsize size {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) {
        return size_t{size.ws_col} - 1;
    }
    return 79;
}

void TerminalWrite(const char* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = write(STDERR_FILENO, bytes, count);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
}

} // namespace vx
