// export_interrupt.cpp: Ctrl-C around an export, outside the part the export's own
// status context handles.
//
// During the export the support library turns the first SIGINT into a stop request
// (and ignores one that comes after the output is committed). Before the export
// begins and after it ends the host holds the interrupt itself: the first SIGINT
// only sets a flag, so the host can remove its private files and say so instead of
// dying with them left behind; a second ends the process as usual. A SIGINT before
// the export makes the command stop there; one after it came too late to stop
// anything and is ignored, like a late stop during the export.
#include <signal.h>

#include <atomic>

#include "host/export_interrupt.h"

namespace host {
namespace {

std::atomic<int> g_interrupted{0};
static_assert(std::atomic<int>::is_always_lock_free, "usable in a signal handler");

void OnInterrupt(int) {
    g_interrupted.store(1);
}

} // namespace

void HoldInterrupts() {
    struct sigaction current {};
    if (sigaction(SIGINT, nullptr, &current) != 0 ||
        ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN)) {
        return; // a background job keeps ignoring interrupts
    }
    struct sigaction ours {};
    ours.sa_handler = OnInterrupt;
    sigemptyset(&ours.sa_mask);
    ours.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &ours, nullptr);
}

bool Interrupted() {
    return g_interrupted.load() != 0;
}

} // namespace host
