// locked_block.h: a zero-filled movable global memory block, locked from allocation
// until it is freed with its scope: the working buffers of the band writer, the
// import filter and the chained driver.
#pragma once

#include <cstddef>
#include <cstdint>

#include "w32/w32.h"

namespace qv {

struct LockedBlock {
    HGLOBAL handle = 0;
    uint8_t* data = nullptr;
    LockedBlock() = default;
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;
    ~LockedBlock() {
        if (handle != 0) {
            if (data != nullptr) {
                GlobalUnlock(handle);
            }
            GlobalFree(handle);
        }
    }
    // bytes: 1 to SIZE_MAX. False when the block cannot be had.
    bool Alloc(uint64_t bytes) {
        if (bytes == 0 || bytes > SIZE_MAX) {
            return false;
        }
        handle = GlobalAlloc(GHND, static_cast<size_t>(bytes));
        data = handle != 0 ? static_cast<uint8_t*>(GlobalLock(handle)) : nullptr;
        return data != nullptr;
    }
};

} // namespace qv

namespace dasko {
using qv::LockedBlock;
} // namespace dasko
