// status_terminal_windows.cpp: standard error as the progress line's terminal: it is
// one when it is a console (GetConsoleMode succeeds on it; a pipe or a file fails),
// its width is the console window's, and the line is written with WriteFile.
#include "status.h"

namespace vx {
namespace {

HANDLE ErrorHandle() {
    return GetStdHandle(STD_ERROR_HANDLE);
}

} // namespace

bool TerminalIsOpen() {
    HANDLE h = ErrorHandle();
    DWORD mode = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

size_t TerminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(ErrorHandle(), &info) != 0) {
        int columns = info.srWindow.Right - info.srWindow.Left + 1;
        if (columns > 1) {
            return static_cast<size_t>(columns) - 1;
        }
    }
    return 79;
}

void TerminalWrite(const char* bytes, size_t count) {
    HANDLE h = ErrorHandle();
    while (count > 0) {
        DWORD chunk = count > 0x10000 ? 0x10000 : static_cast<DWORD>(count);
        DWORD written = 0;
        if (WriteFile(h, bytes, chunk, &written, nullptr) == 0 || written == 0) {
            return;
        }
        bytes += written;
        count -= written;
    }
}

} // namespace vx
