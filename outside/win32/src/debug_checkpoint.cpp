// debug_checkpoint.cpp: W32TestCheckpoint, the test hook of QORVU_TEST_SIGNAL
// (w32/debug.h): a signal raised at a named point of a file replacement, so that a
// test can stop or kill a process at exactly the moment it wants to prove safe.
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "w32/debug.h"

namespace {

struct Hook {
    char point[64] = {};
    int signal = 0;       // 0: no hook
    unsigned long at = 1; // the pass that raises it, counted from 1
};

Hook ReadHook() {
    Hook h;
    const char* value = std::getenv("QORVU_TEST_SIGNAL");
    if (value == nullptr || *value == '\0') {
        return h;
    }
    const char* colon = std::strchr(value, ':');
    const size_t n = static_cast<size_t>(std::strcspn(value, ":@"));
    if (n == 0 || n >= sizeof h.point) {
        return h;
    }
    std::memcpy(h.point, value, n);
    const char* at = std::strchr(value, '@');
    if (at != nullptr) {
        char* end = nullptr;
        h.at = std::strtoul(at + 1, &end, 10);
        if (h.at == 0 || *end != '\0') {
            return h;
        }
    }
    std::string name = colon != nullptr
                           ? std::string(colon + 1, at != nullptr ? at : value + std::strlen(value))
                           : "INT";
    h.signal = name == "INT" ? SIGINT : name == "TERM" ? SIGTERM : name == "KILL" ? SIGKILL : 0;
    return h;
}

std::atomic<unsigned long> g_passes{0};

} // namespace

extern "C" W32_EXPORT void W32TestCheckpoint(LPCSTR point) {
    static const Hook hook = ReadHook();
    if (hook.signal == 0 || point == nullptr || std::strcmp(point, hook.point) != 0 ||
        g_passes.fetch_add(1) + 1 != hook.at) {
        return;
    }
    raise(hook.signal);
}
