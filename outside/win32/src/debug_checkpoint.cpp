// debug_checkpoint.cpp: W32TestCheckpoint, the test hook of QORVU_TEST_SIGNAL
// (w32/debug.h): a signal raised at a named point of a file replacement, so that a
// test can stop or kill a process at exactly the moment it wants to prove safe.
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "w32/debug.h"

namespace {

struct Hook {
    char point[64] = {};
    int signal = 0; // 0: no hook
};

Hook ReadHook() {
    Hook h;
    const char* value = std::getenv("QORVU_TEST_SIGNAL");
    if (value == nullptr || *value == '\0') {
        return h;
    }
    const char* colon = std::strchr(value, ':');
    const size_t n = colon != nullptr ? static_cast<size_t>(colon - value) : std::strlen(value);
    if (n == 0 || n >= sizeof h.point) {
        return h;
    }
    std::memcpy(h.point, value, n);
    const char* name = colon != nullptr ? colon + 1 : "INT";
    h.signal = std::strcmp(name, "INT") == 0    ? SIGINT
               : std::strcmp(name, "TERM") == 0 ? SIGTERM
               : std::strcmp(name, "KILL") == 0 ? SIGKILL
                                                : 0;
    return h;
}

std::atomic<bool> g_fired{false};

} // namespace

extern "C" W32_EXPORT void W32TestCheckpoint(LPCSTR point) {
    static const Hook hook = ReadHook();
    if (hook.signal == 0 || point == nullptr || std::strcmp(point, hook.point) != 0 ||
        g_fired.exchange(true)) {
        return;
    }
    raise(hook.signal);
}
