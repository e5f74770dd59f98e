// status_signal_linux.cpp: the interrupt handler of an open status context, and
// holding SIGINT back around the output's commit (status_stop.cpp).
//
// The handler is installed with
// SA_RESETHAND: the first interrupt sets the flag, and the disposition falls back to
// the default at once, so a second interrupt ends the process as usual even when the
// export never looks at the flag. SA_RESTART keeps the file reads of the decoders
// from failing with EINTR. A disposition of "ignore" (a background job) is left as
// it is.
//
// Held interrupts are SIGINT blocked in the calling thread.
#include <pthread.h>
#include <signal.h>

#include "status.h"

namespace vx {
namespace {

sigset_t g_heldMask;
bool g_holding = false;

struct sigaction g_previous {};
bool g_installed = false;

void OnInterrupt(int) {
    SetStopRequest();
}

} // namespace

void HoldInterrupts() {
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    g_holding = pthread_sigmask(SIG_BLOCK, &interrupt, &g_heldMask) == 0;
}

void ReleaseInterrupts() {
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
