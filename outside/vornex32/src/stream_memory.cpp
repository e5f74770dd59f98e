// stream_memory.cpp: streams whose bytes live in a movable global block: the
// caller's block of a memory target, and the spool of a callback target.
//
// The block stays locked while the stream writes into it, and the variable that
// holds its locked address is the one place its address is read from, so it is
// current after every growth (the block may move on each unlock and reallocation).
// A write checks that the variable still names the stream's block, and fails the
// stream instead of writing through a stale address.
//
// Growth: to the larger of what the write needs, the current size + growBy and
// one and a half times the current size, so that a long file costs a logarithmic
// number of copies even with a small growBy. When that much cannot be had, the
// exact size needed is tried once more. A memory target's block is cut to the
// file's length at close (at least 1 byte: a block of 0 bytes cannot stay locked).
#include <cstring>

#include "stream.h"

namespace vx {
namespace {

constexpr size_t kSpoolStart = 4096;
constexpr uint32_t kSpoolGrowBy = 64 * 1024;

// The block resized to bytes, locked again and its address stored in the variable.
// False when the size could not be had (the block keeps its old size) or it could
// not be locked again.
bool Resize(BlockBuffer& b, size_t bytes) {
    GlobalUnlock(b.block);
    HGLOBAL resized = GlobalReAlloc(b.block, bytes, GMEM_MOVEABLE);
    void* address = GlobalLock(b.block);
    *b.addressVar = address;
    if (address == nullptr) {
        return false;
    }
    b.capacity = GlobalSize(b.block);
    return resized != 0;
}

bool Grow(BlockBuffer& b, int64_t needed) {
    uint64_t want = static_cast<uint64_t>(needed);
    uint64_t byStep = uint64_t{b.capacity} + (b.growBy == 0 ? 1 : b.growBy);
    uint64_t byHalf = uint64_t{b.capacity} + b.capacity / 2;
    want = want < byStep ? byStep : want;
    want = want < byHalf ? byHalf : want;
    if (want > static_cast<uint64_t>(kMaxStreamBytes)) {
        want = static_cast<uint64_t>(kMaxStreamBytes); // needed itself is within it
    }
    if (Resize(b, static_cast<size_t>(want))) {
        return true;
    }
    return *b.addressVar != nullptr && want > static_cast<uint64_t>(needed) &&
           Resize(b, static_cast<size_t>(needed));
}

} // namespace

bool MemoryOpen(Stream& s, void** addressVar, uint32_t growBy) {
    if (addressVar == nullptr || *addressVar == nullptr) {
        return false;
    }
    HGLOBAL block = GlobalHandle(*addressVar);
    if (block == 0) {
        return false;
    }
    s.kind = Kind::kMemory;
    s.buffer.block = block;
    s.buffer.addressVar = addressVar;
    s.buffer.capacity = GlobalSize(block);
    s.buffer.growBy = growBy;
    return true;
}

bool SpoolOpen(Stream& s) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, kSpoolStart);
    void* address = block == 0 ? nullptr : GlobalLock(block);
    if (address == nullptr) {
        GlobalFree(block);
        return false;
    }
    s.kind = Kind::kCallback;
    s.buffer.block = block;
    s.buffer.ownAddress = address;
    s.buffer.addressVar = &s.buffer.ownAddress; // s lives on the heap: the address is stable
    s.buffer.capacity = GlobalSize(block);
    s.buffer.growBy = kSpoolGrowBy;
    return true;
}

uint32_t BlockWrite(Stream& s, const unsigned char* bytes, uint32_t count) {
    BlockBuffer& b = s.buffer;
    if (*b.addressVar == nullptr || GlobalHandle(*b.addressVar) != b.block) {
        return 0; // the variable no longer holds this block's locked address
    }
    int64_t end = s.pos + count; // within kMaxStreamBytes, checked by the caller
    if (static_cast<uint64_t>(end) > b.capacity && !Grow(b, end)) {
        return 0;
    }
    auto* base = static_cast<unsigned char*>(*b.addressVar);
    if (s.pos > s.length) {
        std::memset(base + s.length, 0, static_cast<size_t>(s.pos - s.length));
    }
    if (count > 0) {
        std::memcpy(base + s.pos, bytes, count);
    }
    return count;
}

bool MemoryClose(Stream& s) {
    BlockBuffer& b = s.buffer;
    if (*b.addressVar == nullptr || GlobalHandle(*b.addressVar) != b.block) {
        return false;
    }
    size_t want = s.length == 0 ? 1 : static_cast<size_t>(s.length);
    if (b.capacity != want && !Resize(b, want)) {
        return false;
    }
    if (s.length == 0) {
        *static_cast<unsigned char*>(*b.addressVar) = 0;
    }
    return true;
}

void SpoolFree(Stream& s) {
    if (s.buffer.block != 0) {
        GlobalUnlock(s.buffer.block);
        GlobalFree(s.buffer.block);
        s.buffer.block = 0;
        s.buffer.ownAddress = nullptr;
    }
}

} // namespace vx
