// memory.cpp: global memory: GlobalAlloc, GlobalReAlloc, GlobalFree, GlobalLock,
// GlobalUnlock, GlobalSize, GlobalHandle, GlobalFlags, W32LiveBlocks,
// W32GlobalOwner.
//
// Every block, fixed or movable, is reached through a 32-bit handle: bits 0-19
// hold the table index + 1, bits 20-30 a generation (1..2047) that changes when
// the slot is freed, so a stale or made-up handle fails instead of reaching
// another block. Freed slots are reused oldest first.
//
// Decisions, following the documented Win32 behaviour:
// - A block of 0 bytes (GlobalAlloc or GlobalReAlloc to 0) is a discarded block:
//   it has a handle, GlobalLock returns null, GlobalFlags shows GMEM_DISCARDED.
// - Movable blocks count locks; fixed blocks always have a lock count of 0, lock
//   to their address and GlobalUnlock returns TRUE for them.
// - GlobalReAlloc: GMEM_MODIFY only changes the flags (GMEM_MOVEABLE makes a fixed
//   block movable). Otherwise the block may move only when it is an unlocked
//   movable block, holds no memory yet, or GMEM_MOVEABLE is passed; else it
//   changes in place (shrinking always can; growing only within the memory it
//   already owns). GMEM_ZEROINIT zeroes the bytes a block gains. On failure the
//   old block is untouched and still valid.
// - GlobalFree frees locked blocks too (as documented) and returns 0.
// - Sizes above 4 GiB - 1 are refused with ERROR_NOT_ENOUGH_MEMORY.
// - In the move mode (memory_debug.cpp) a movable block moves to a new address
//   each time its lock count returns to 0, and on every GlobalReAlloc that may
//   move it.
// - Each block remembers the address of the GlobalAlloc call that made it and the
//   module load epoch at that time; W32GlobalOwner maps them to the owning module
//   only when asked, so an allocation costs no symbol lookup.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "memory_debug.h"
#include "module_table.h"
#include "w32/debug.h"
#include "w32/w32.h"

namespace {

constexpr uint64_t kMaxBlockBytes = 0xFFFFFFFFu; // 4 GiB - 1: bound of every block
constexpr uint32_t kIndexBits = 20;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kMaxSlots = kIndexMask; // index + 1 fits the index bits
constexpr uint32_t kGenerationMax = 0x7FF; // 11 bits, handle stays below 2^31
constexpr uint32_t kMaxLockCount = 0xFFFFFFFEu;

struct Block {
    unsigned char* data = nullptr; // null: discarded (0 bytes)
    size_t size = 0;               // bytes the caller asked for
    size_t capacity = 0;           // bytes owned at data (>= size)
    UINT flags = 0;                // GMEM_MOVEABLE or not
    uint32_t locks = 0;            // movable blocks only
    uint32_t generation = 1;
    bool used = false;
    const void* origin = nullptr; // the allocating call (a return address)
    uint64_t originEpoch = 0;     // the module load epoch at the allocation
};

struct Table {
    std::mutex lock;
    std::vector<Block> slots;
    std::deque<uint32_t> freeSlots;
    std::unordered_map<const void*, uint32_t> byAddress; // data -> index
    uint32_t live = 0;
};

Table& TheTable() {
    static Table* table = new Table; // lives for the process: modules free at exit
    return *table;
}

HGLOBAL MakeHandle(uint32_t index, uint32_t generation) {
    return (generation << kIndexBits) | (index + 1);
}

// The block of a handle, or null (ERROR_INVALID_HANDLE set) for 0, stale or made-up ones.
Block* Find(Table& t, HGLOBAL mem, uint32_t* indexOut = nullptr) {
    uint32_t low = mem & kIndexMask;
    uint32_t generation = mem >> kIndexBits;
    if (low == 0 || low > t.slots.size()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    Block& b = t.slots[low - 1];
    if (!b.used || b.generation != generation) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (indexOut != nullptr) {
        *indexOut = low - 1;
    }
    return &b;
}

bool Movable(const Block& b) {
    return (b.flags & GMEM_MOVEABLE) != 0;
}

unsigned char* NewMemory(size_t bytes, bool zero) {
    // bytes <= kMaxBlockBytes, checked by every caller.
    void* p = zero ? std::calloc(bytes, 1) : std::malloc(bytes);
    return static_cast<unsigned char*>(p);
}

// Gives the block new memory of newSize bytes, keeping the common prefix; the old
// memory is released (poisoned in the move mode). False when out of memory.
bool MoveBlock(Table& t, uint32_t index, size_t newSize, bool zeroNew) {
    Block& b = t.slots[index];
    unsigned char* fresh = NewMemory(newSize, zeroNew);
    if (fresh == nullptr) {
        return false;
    }
    try {
        t.byAddress.emplace(fresh, index);
    } catch (...) {
        std::free(fresh);
        return false;
    }
    if (b.data != nullptr) {
        std::memcpy(fresh, b.data, b.size < newSize ? b.size : newSize);
        t.byAddress.erase(b.data);
        w32::mem::Release(b.data, b.capacity);
    }
    b.data = fresh;
    b.size = newSize;
    b.capacity = newSize;
    return true;
}

void Discard(Table& t, Block& b) {
    if (b.data != nullptr) {
        t.byAddress.erase(b.data);
        w32::mem::Release(b.data, b.capacity);
    }
    b.data = nullptr;
    b.size = 0;
    b.capacity = 0;
}

HGLOBAL Allocate(UINT flags, size_t bytes, const void* origin) {
    if (uint64_t{bytes} > kMaxBlockBytes || !w32::mem::AllocationAllowed()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    if (t.freeSlots.empty()) {
        if (t.slots.size() >= kMaxSlots) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        t.slots.emplace_back();
        t.freeSlots.push_back(static_cast<uint32_t>(t.slots.size() - 1));
    }
    uint32_t index = t.freeSlots.front(); // taken off the list only on success
    unsigned char* data = nullptr;
    if (bytes > 0) {
        data = NewMemory(bytes, (flags & GMEM_ZEROINIT) != 0);
        if (data == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        try {
            t.byAddress.emplace(data, index);
        } catch (...) {
            std::free(data);
            throw;
        }
    }
    t.freeSlots.pop_front();
    Block& b = t.slots[index];
    b.data = data;
    b.size = bytes;
    b.capacity = bytes;
    b.flags = flags & GMEM_MOVEABLE;
    b.locks = 0;
    b.used = true;
    b.origin = origin;
    b.originEpoch = w32::ModuleLoadEpoch();
    ++t.live;
    return MakeHandle(index, b.generation);
}

HGLOBAL Reallocate(HGLOBAL mem, size_t bytes, UINT flags) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock); // then the debug state's lock, never the reverse
    uint32_t index = 0;
    Block* b = Find(t, mem, &index);
    if (b == nullptr) {
        return 0;
    }
    if ((flags & GMEM_MODIFY) != 0) {
        if ((flags & GMEM_MOVEABLE) != 0) {
            b->flags |= GMEM_MOVEABLE; // a fixed block's lock count is 0: nothing to carry
        }
        return mem;
    }
    if (uint64_t{bytes} > kMaxBlockBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    bool mayMove =
        (Movable(*b) && b->locks == 0) || (flags & GMEM_MOVEABLE) != 0 || b->data == nullptr;
    if (bytes == 0) {
        if (Movable(*b) && b->locks > 0) {
            SetLastError(ERROR_INVALID_PARAMETER); // a locked block cannot be discarded
            return 0;
        }
        Discard(t, *b);
        return mem;
    }
    bool grows = bytes > b->size;
    if (grows && !w32::mem::AllocationAllowed()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    bool zero = (flags & GMEM_ZEROINIT) != 0;
    bool forceMove = mayMove && w32::mem::MoveOnUnlock();
    if (bytes <= b->capacity && !forceMove) {
        if (grows && zero) {
            std::memset(b->data + b->size, 0, bytes - b->size);
        }
        b->size = bytes;
        return mem;
    }
    if (!mayMove) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY); // it would have to move, and may not
        return 0;
    }
    size_t oldSize = b->size;
    if (!MoveBlock(t, index, bytes, zero)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (grows && zero) {
        std::memset(b->data + oldSize, 0, bytes - oldSize); // calloc'd, but be explicit
    }
    return mem;
}

} // namespace

extern "C" {

W32_EXPORT HGLOBAL WINAPI GlobalAlloc(UINT flags, size_t bytes) {
    try {
        return Allocate(flags, bytes, __builtin_return_address(0));
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

W32_EXPORT HGLOBAL WINAPI GlobalReAlloc(HGLOBAL mem, size_t bytes, UINT flags) {
    try {
        return Reallocate(mem, bytes, flags);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

W32_EXPORT HGLOBAL WINAPI GlobalFree(HGLOBAL mem) {
    if (mem == 0) {
        return 0;
    }
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    uint32_t index = 0;
    Block* b = Find(t, mem, &index);
    if (b == nullptr) {
        return mem;
    }
    Discard(t, *b);
    b->used = false;
    b->locks = 0;
    b->flags = 0;
    b->origin = nullptr;
    b->generation = b->generation >= kGenerationMax ? 1 : b->generation + 1;
    --t.live;
    try {
        t.freeSlots.push_back(index);
    } catch (...) {
        // The slot is lost for reuse; the block itself is freed.
    }
    return 0;
}

W32_EXPORT LPVOID WINAPI GlobalLock(HGLOBAL mem) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    Block* b = Find(t, mem);
    if (b == nullptr) {
        return nullptr;
    }
    if (b->data == nullptr) {
        SetLastError(ERROR_DISCARDED);
        return nullptr;
    }
    if (Movable(*b)) {
        if (b->locks >= kMaxLockCount) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        ++b->locks;
    }
    return b->data;
}

W32_EXPORT BOOL WINAPI GlobalUnlock(HGLOBAL mem) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    uint32_t index = 0;
    Block* b = Find(t, mem, &index);
    if (b == nullptr) {
        return FALSE;
    }
    if (!Movable(*b)) {
        return TRUE;
    }
    if (b->locks == 0) {
        SetLastError(ERROR_NOT_LOCKED);
        return FALSE;
    }
    if (--b->locks > 0) {
        return TRUE;
    }
    if (b->data != nullptr && w32::mem::MoveOnUnlock()) {
        try {
            (void)MoveBlock(t, index, b->size, false); // no memory: it stays in place
        } catch (...) {
        }
    }
    SetLastError(ERROR_SUCCESS);
    return FALSE;
}

W32_EXPORT size_t WINAPI GlobalSize(HGLOBAL mem) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    Block* b = Find(t, mem);
    return b == nullptr ? 0 : b->size;
}

W32_EXPORT HGLOBAL WINAPI GlobalHandle(LPCVOID locked) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = locked == nullptr ? t.byAddress.end() : t.byAddress.find(locked);
    if (it == t.byAddress.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return MakeHandle(it->second, t.slots[it->second].generation);
}

W32_EXPORT UINT WINAPI GlobalFlags(HGLOBAL mem) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    Block* b = Find(t, mem);
    if (b == nullptr) {
        return GMEM_INVALID_HANDLE;
    }
    UINT flags = b->locks > GMEM_LOCKCOUNT ? GMEM_LOCKCOUNT : b->locks;
    if (b->data == nullptr) {
        flags |= GMEM_DISCARDED;
    }
    return flags;
}

W32_EXPORT HMODULE W32GlobalOwner(HGLOBAL mem) {
    const void* origin = nullptr;
    uint64_t epoch = 0;
    {
        Table& t = TheTable();
        std::lock_guard<std::mutex> guard(t.lock); // released before the module table's lock
        Block* b = Find(t, mem);
        if (b == nullptr) {
            return 0;
        }
        origin = b->origin;
        epoch = b->originEpoch;
    }
    try {
        return w32::ModuleOfAddress(origin, epoch);
    } catch (...) {
        return 0;
    }
}

W32_EXPORT uint32_t W32LiveBlocks(void) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.live;
}

} // extern "C"
