// memory_debug.cpp: the two debug modes of global memory and the quarantine of
// released blocks.
//
// Environment, read once at the first use (the W32Set* functions override it):
//   QORVU_MEMORY_MOVE  any value but empty or "0" turns the move mode on;
//   QORVU_MEMORY_FAIL  a decimal N > 0 fails the N-th allocation of the process.
// An allocation is a GlobalAlloc call that passed its argument checks or a
// GlobalReAlloc that grows a block; exactly one allocation fails per setting.
//
// Quarantine: in the move mode released memory is filled with 0xDD and poisoned
// (the address sanitizer's manual interface when it is built in), and freed only
// when it leaves a FIFO of at most 256 blocks or 64 MiB.
#include "memory_debug.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "w32/debug.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define W32_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define W32_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define W32_POISON(p, n) ((void)(p), (void)(n))
#define W32_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace w32::mem {
namespace {

constexpr size_t kQuarantineBlocks = 256;
constexpr size_t kQuarantineBytes = size_t{64} << 20;
constexpr unsigned char kPoisonByte = 0xDD;

struct Retired {
    void* data;
    size_t bytes;
};

struct DebugState {
    std::mutex lock;
    bool move = false;
    uint32_t count = 0;  // allocations so far
    uint64_t failAt = 0; // absolute allocation number that fails; 0 = none
    std::deque<Retired> quarantine;
    size_t quarantined = 0;
};

uint64_t ParseCount(const char* text) {
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    uint64_t n = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9' || n > 0xFFFFFFFFu) {
            return 0;
        }
        n = n * 10 + static_cast<uint64_t>(*p - '0');
    }
    return n <= 0xFFFFFFFFu ? n : 0;
}

DebugState& State() {
    static DebugState* state = [] {
        auto* s = new DebugState; // lives for the process: blocks may be freed at exit
        const char* move = std::getenv("QORVU_MEMORY_MOVE");
        s->move = move != nullptr && *move != '\0' && std::strcmp(move, "0") != 0;
        s->failAt = ParseCount(std::getenv("QORVU_MEMORY_FAIL"));
        return s;
    }();
    return *state;
}

void Evict(DebugState& s) {
    while (!s.quarantine.empty() &&
           (s.quarantine.size() > kQuarantineBlocks || s.quarantined > kQuarantineBytes)) {
        Retired r = s.quarantine.front();
        s.quarantine.pop_front();
        s.quarantined -= r.bytes;
        W32_UNPOISON(r.data, r.bytes);
        std::free(r.data);
    }
}

} // namespace

bool MoveOnUnlock() {
    DebugState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.move;
}

bool AllocationAllowed() {
    DebugState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.count < 0xFFFFFFFFu) {
        ++s.count;
    }
    if (s.failAt != 0 && s.count == s.failAt) {
        s.failAt = 0;
        return false;
    }
    return true;
}

void Release(void* data, size_t bytes) {
    if (data == nullptr) {
        return;
    }
    DebugState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.move || bytes == 0) {
        std::free(data);
        return;
    }
    std::memset(data, kPoisonByte, bytes);
    W32_POISON(data, bytes);
    try {
        s.quarantine.push_back({data, bytes});
        s.quarantined += bytes;
    } catch (...) {
        W32_UNPOISON(data, bytes);
        std::free(data);
        return;
    }
    Evict(s);
}

} // namespace w32::mem

extern "C" {

W32_EXPORT uint32_t W32SetAllocFailure(uint32_t n) {
    using namespace w32::mem;
    DebugState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    uint32_t previous = s.failAt > s.count ? static_cast<uint32_t>(s.failAt - s.count) : 0;
    s.failAt = n == 0 ? 0 : uint64_t{s.count} + n;
    return previous;
}

W32_EXPORT uint32_t W32AllocCount(void) {
    using namespace w32::mem;
    DebugState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.count;
}

W32_EXPORT uint32_t W32SetMoveOnUnlock(uint32_t on) {
    using namespace w32::mem;
    DebugState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    uint32_t previous = s.move ? 1 : 0;
    s.move = on != 0;
    if (!s.move) {
        // Leaving the mode frees what the quarantine still holds.
        while (!s.quarantine.empty()) {
            Retired r = s.quarantine.front();
            s.quarantine.pop_front();
            W32_UNPOISON(r.data, r.bytes);
            std::free(r.data);
        }
        s.quarantined = 0;
    }
    return previous;
}

} // extern "C"
