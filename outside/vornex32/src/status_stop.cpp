// status_stop.cpp: the stop request and the commit latch, over the platform's
// interrupts (status_signal_*.cpp): VxRequestStop, VxCancelRequested.
//
// The request is one lock-free atomic flag, so that the interrupt handler (a signal
// handler, or the console's own thread) and a host thread may set it while the
// export runs.
//
// The commit latch: once the export's output has replaced its destination (or been
// handed over), a stop request can no longer undo it, so StopRequested answers no
// from then on. The check before the commit and the latch after it run with
// interrupts held back, so an interrupt is either seen before the commit or lands
// after it.
#include <atomic>

#include "status.h"

namespace vx {
namespace {

std::atomic<int> g_stop{0};
std::atomic<int> g_committed{0};
static_assert(std::atomic<int>::is_always_lock_free, "usable from an interrupt handler");

} // namespace

void StopClear() {
    g_stop.store(0);
    g_committed.store(0);
}

bool StopRequested() {
    return g_stop.load() != 0 && g_committed.load() == 0;
}

void SetStopRequest() {
    g_stop.store(1);
}

bool BeginCommit() {
    HoldInterrupts();
    return !StopRequested();
}

void EndCommit(bool committed) {
    if (committed) {
        g_committed.store(1);
    }
    ReleaseInterrupts();
}

} // namespace vx

extern "C" {

VX_EXPORT void VxRequestStop(void) {
    vx::SetStopRequest();
}

VX_EXPORT BOOL VxCancelRequested(void) {
    return vx::StopRequested() ? TRUE : FALSE;
}

} // extern "C"
