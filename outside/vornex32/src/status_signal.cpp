// status_signal.cpp: the stop request: VxRequestStop, VxCancelRequested, and the
// interrupt handler of an open status context.
//
// The request is one lock-free atomic flag, so that the interrupt handler and a host
// thread may set it while the export runs. The handler is installed with
// SA_RESETHAND: the first interrupt sets the flag, and the disposition falls back to
// the default at once, so a second interrupt ends the process as usual even when the
// export never looks at the flag. SA_RESTART keeps the file reads of the decoders
// from failing with EINTR. A disposition of "ignore" (a background job) is left as
// it is.
//
// The commit latch: once the export's output has replaced its destination (or been
// handed over), a stop request can no longer undo it, so StopRequested answers no
// from then on. The check before the commit and the latch after it run with SIGINT
// blocked, so an interrupt is either seen before the commit or lands after it.
#include <pthread.h>
#include <signal.h>

#include <atomic>

#include "status.h"

namespace vx {
namespace {

std::atomic<int> g_stop{0};
std::atomic<int> g_committed{0};
sigset_t g_heldMask;
bool g_holding = false;
static_assert(std::atomic<int>::is_always_lock_free, "usable in a signal handler");

struct sigaction g_previous {};
bool g_installed = false;

void OnInterrupt(int) {
    g_stop.store(1);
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
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    g_holding = pthread_sigmask(SIG_BLOCK, &interrupt, &g_heldMask) == 0;
    return !StopRequested();
}

void EndCommit(bool committed) {
    if (committed) {
        g_committed.store(1);
    }
    if (g_holding) {
        g_holding = false;
        (void)pthread_sigmask(SIG_SETMASK, &g_heldMask, nullptr);
    }
}

void InterruptInstall() {
    struct sigaction current {};
    if (sigaction(SIGINT, nullptr, &current) != 0) {
        return;
    }
    if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction ours {};
    ours.sa_handler = OnInterrupt;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_RESETHAND | SA_RESTART;
    g_installed = sigaction(SIGINT, &ours, &g_previous) == 0;
}

void InterruptRestore() {
    if (g_installed) {
        (void)sigaction(SIGINT, &g_previous, nullptr);
        g_installed = false;
    }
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
