// interrupt_guard.cpp: the flag and the handler of interrupt_guard.h.
#include "host/interrupt_guard.h"

#include <signal.h>

#include <atomic>

namespace host {
namespace {

// GuardInterrupts saves the current SIGINT action and installs a handler that does nothing but set
// an atomic flag; Interrupted polls that flag, and ReleaseInterrupts restores the saved action.
// The flag is not cleared on release.
std::atomic<int> g_interrupted{0};
static_assert(std::atomic<int>::is_always_lock_free, "usable in a signal handler");
struct sigaction g_previous {};
bool g_installed = false;

void OnInterrupt(int) {
    g_interrupted.store(1);
}

} // namespace

void GuardInterrupts() {
    struct sigaction current {};
    // A repeated call stops here; otherwise g_previous would be overwritten with our own handler.
    if (g_installed || sigaction(SIGINT, nullptr, &current) != 0 ||
        ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN)) {
        return;
    }
    struct sigaction ours {};
    ours.sa_handler = OnInterrupt;
    sigemptyset(&ours.sa_mask);
    g_installed = sigaction(SIGINT, &ours, &g_previous) == 0;
}

void ReleaseInterrupts() {
    if (g_installed) {
        sigaction(SIGINT, &g_previous, nullptr);
        g_installed = false;
    }
}

bool Interrupted() {
    return g_interrupted.load() != 0;
}

} // namespace host
