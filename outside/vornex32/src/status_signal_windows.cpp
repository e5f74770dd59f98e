// status_signal_windows.cpp: the console control handler of an open status context,
// and holding it back around the output's commit (status_stop.cpp).
//
// The console runs its control handlers on a thread of its own. The first Ctrl-C (or
// Ctrl-Break) sets the flag and is answered as handled; the handler then stands
// aside, so that the next one reaches the default handler and ends the process as
// usual even when the export never looks at the flag. The handler is removed again
// at the end of the context.
//
// Held interrupts are a lock that the handler takes too: while it is held, the
// handler waits.
#include <atomic>

#include "status.h"

namespace vx {
namespace {

std::atomic<int> g_armed{0}; // the handler still takes the next interrupt
SRWLOCK g_commit = SRWLOCK_INIT;
bool g_holding = false;

bool g_installed = false;

BOOL WINAPI OnControl(DWORD event) {
    if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && g_armed.exchange(0) != 0) {
        AcquireSRWLockExclusive(&g_commit); // waits while the output commits
        SetStopRequest();
        ReleaseSRWLockExclusive(&g_commit);
        return TRUE;
    }
    return FALSE; // the next handler: in the end the default one, which ends the process
}

} // namespace

void HoldInterrupts() {
    AcquireSRWLockExclusive(&g_commit);
    g_holding = true;
}

void ReleaseInterrupts() {
    if (g_holding) {
        g_holding = false;
        ReleaseSRWLockExclusive(&g_commit);
    }
}

void InterruptInstall() {
    g_armed.store(1);
    g_installed = SetConsoleCtrlHandler(OnControl, TRUE) != 0;
}

void InterruptRestore() {
    if (g_installed) {
        (void)SetConsoleCtrlHandler(OnControl, FALSE);
        g_installed = false;
    }
    g_armed.store(0);
}

} // namespace vx
