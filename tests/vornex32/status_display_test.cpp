// Status display: the progress line appears on a terminal (a pseudo-terminal for
// the child that runs the export), redrawn in place with '\r', never wider than the
// terminal, and cleared at the end; on a pipe, or when the host asks for quiet,
// nothing at all is written.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "vornex32/vornex32.h"

namespace {

// What the child does: an export's messages in the order the drivers send them.
void RunExport(const char* title, const char* path, bool quiet) {
    VxSetProgressDisplay(quiet ? FALSE : TRUE);
    VXSTATUS c = VxStatusBegin(0, title, path, 2, 0x02000004, 0);
    VxStatusCallback(c, 0, VX_STATUS_ANNOUNCE, 100, 0, 0, 0);
    VxStatusCallback(c, 0, 0, 0, 25, 0, 0);
    VxStatusCallback(c, 0, 0, 0, 25, 0, 0); // unchanged: no redraw
    VxStatusCallback(c, 0, 0, 0, 0, 0, 0);  // a poll does not move the line
    VxStatusCallback(c, 0, 0, 0, 50, 0, 0);
    VxStatusCallback(c, 0, 0, 0, 250, 0, 0); // clamped
    VxRequestStop();
    VxStatusCallback(c, 0, 0, 0, 100, 0, 0);
    VxStatusEnd(c);
}

std::string ReadToEnd(int fd) {
    std::string out;
    char buffer[512];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return out; // EOF on a pipe, EIO on a pseudo-terminal whose child has gone
        }
        out.append(buffer, static_cast<size_t>(n));
    }
}

// Runs the export in a child whose standard error is a pseudo-terminal of the given
// width (0: the terminal reports none); returns what reached the terminal.
std::string OnTerminal(const char* title, const char* path, unsigned short columns, bool quiet) {
    struct winsize size {};
    size.ws_col = columns;
    size.ws_row = 24;
    int master = -1;
    pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        RunExport(title, path, quiet);
        _exit(0);
    }
    EXPECT_GT(child, 0);
    std::string out = ReadToEnd(master);
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return out;
}

std::string OnPipe() {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], STDERR_FILENO);
        close(fds[0]);
        close(fds[1]);
        RunExport("BMP Export", "/tmp/photo.bmp", false);
        _exit(0);
    }
    close(fds[1]);
    std::string out = ReadToEnd(fds[0]);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return out;
}

TEST(StatusDisplay, TerminalShowsOneLineRedrawnAndCleared) {
    const std::string label = "\rBMP Export: photo.bmp";
    const std::string expected = label + "   0%" + label + "  25%" + label + "  50%" + label +
                                 " 100%" + label + " 100% (stopping)" + "\r" +
                                 std::string(37, ' ') + "\r";
    EXPECT_EQ(OnTerminal("BMP Export", "C:\\out\\photo.bmp", 0, false), expected);
}

TEST(StatusDisplay, LineNeverWiderThanTheTerminal) {
    std::string out = OnTerminal("BMP Export", "/a/very-long-output-file-name.bmp", 20, false);
    ASSERT_FALSE(out.empty());
    size_t start = 0;
    while (start < out.size()) {
        size_t next = out.find('\r', start + 1);
        std::string piece =
            out.substr(start + 1, next == std::string::npos ? std::string::npos : next - start - 1);
        EXPECT_LE(piece.size(), 19u) << piece;
        start = next == std::string::npos ? out.size() : next;
    }
    EXPECT_EQ(out.substr(0, 20), "\rBMP Export: ve   0%") << "the label gives way";
    EXPECT_NE(out.find("\rBMP 100% (stopping)"), std::string::npos) << out;
    EXPECT_EQ(out.substr(out.size() - 21), "\r" + std::string(19, ' ') + "\r");
}

TEST(StatusDisplay, QuietOnAPipeOrWhenTheHostSaysSo) {
    EXPECT_EQ(OnPipe(), "");
    EXPECT_EQ(OnTerminal("BMP Export", "photo.bmp", 80, true), "");
}

} // namespace
