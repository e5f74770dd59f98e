// memory_debug.h: the debug modes behind the global memory functions (move on
// unlock, fault injection) and the release of block memory, with poisoning.
#pragma once

#include <cstddef>

namespace w32::mem {

// True while every movable block moves when its lock count returns to 0.
bool MoveOnUnlock();
// Counts one allocation; false when fault injection says this one fails.
bool AllocationAllowed();
// Gives block memory back. In the move mode the memory is filled with 0xDD and
// kept poisoned in a bounded quarantine first, so that a stale pointer reads the
// pattern (or faults under the address sanitizer) instead of a reused block.
void Release(void* data, size_t bytes);

} // namespace w32::mem
