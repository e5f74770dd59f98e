// export_interrupt_windows.cpp: Ctrl-C around an export on Windows, outside the part
// the export's own status context handles (export_interrupt.cpp is the POSIX form).
//
// Before the export begins and after it ends the host holds the interrupt itself
// with a console control handler: the first Ctrl-C (or Ctrl-Break) only sets a
// flag, so the host can remove its private files and say so; the handler then
// stands aside and a second one ends the process as usual. During the export the
// support library's handler, installed after this one, is asked first.
#include <atomic>

#include "host/export_interrupt.h"
#include "platform/win32.h"

namespace host {
namespace {

std::atomic<int> g_interrupted{0};

BOOL WINAPI OnControl(DWORD event) {
    if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && g_interrupted.exchange(1) == 0) {
        return TRUE;
    }
    return FALSE;
}

} // namespace

void HoldInterrupts() {
    (void)SetConsoleCtrlHandler(OnControl, TRUE);
}

bool Interrupted() {
    return g_interrupted.load() != 0;
}

} // namespace host
