// status_signal_windows.cpp: the stop request: VxRequestStop, VxCancelRequested, and
// the console control handler of an open status context.
//
// The request is one lock-free atomic flag: the console runs its control handlers
// on a thread of its own, and a host thread may set it too. The first Ctrl-C (or
// Ctrl-Break) sets the flag and is answered as handled; the handler then stands
// aside, so that the next one reaches the default handler and ends the process as
// usual even when the export never looks at the flag. The handler is removed again
// at the end of the context.
//
// The commit latch: once the export's output has replaced its destination (or been
// handed over), a stop request can no longer undo it, so StopRequested answers no
// from then on. The check before the commit and the latch after it hold a lock that
// the handler takes too, so an interrupt is either seen before the commit or lands
// after it.
#include <atomic>

#include "status.h"

namespace vx {
namespace {

std::atomic<int> g_stop{0};
std::atomic<int> g_committed{0};
std::atomic<int> g_armed{0}; // the handler still takes the next interrupt
SRWLOCK g_commit = SRWLOCK_INIT;
bool g_holding = false;
static_assert(std::atomic<int>::is_always_lock_free, "usable from the console's thread");

bool g_installed = false;

BOOL WINAPI OnControl(DWORD event) {
    if ((event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) && g_armed.exchange(0) != 0) {
        AcquireSRWLockExclusive(&g_commit); // waits while the output commits
        g_stop.store(1);
        ReleaseSRWLockExclusive(&g_commit);
        return TRUE;
    }
    return FALSE; // the next handler: in the end the default one, which ends the process
}

} // namespace

void StopClear() {
    g_stop.store(0);
    g_committed.store(0);
}

bool StopRequested() {
    return g_stop.load() != 0 && g_committed.load() == 0;
}

bool BeginCommit() {
    AcquireSRWLockExclusive(&g_commit);
    g_holding = true;
    return !StopRequested();
}

void EndCommit(bool committed) {
    if (committed) {
        g_committed.store(1);
    }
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

extern "C" {

VX_EXPORT void VxRequestStop(void) {
    vx::g_stop.store(1);
}

VX_EXPORT BOOL VxCancelRequested(void) {
    return vx::StopRequested() ? TRUE : FALSE;
}

} // extern "C"
