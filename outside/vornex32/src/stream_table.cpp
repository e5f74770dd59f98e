// stream_table.cpp: the table that turns Stream records into 32-bit handles.
//
// A handle holds the slot index + 1 in its low 9 bits and the slot's generation
// above them; the generation changes each time the slot is freed, so a stale or
// made-up handle finds nothing instead of another stream. Handle 0 is never
// issued. One thread uses the streams, as everything else in the filter.
#include "stream.h"

namespace vx {
namespace {

constexpr uint32_t kSlotBits = 9;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
constexpr size_t kSlots = 256; // open streams at once; an export uses two or three
constexpr uint32_t kGenerationMax = (1u << (32 - kSlotBits)) - 1;
static_assert(kSlots <= kSlotMask, "slot index + 1 fits the slot bits");

struct Slot {
    Stream* stream = nullptr;
    uint32_t generation = 1;
};

Slot g_slots[kSlots];

} // namespace

VXSTREAM TableAdd(Stream* stream) {
    for (size_t i = 0; i < kSlots; ++i) {
        if (g_slots[i].stream == nullptr) {
            g_slots[i].stream = stream;
            return (g_slots[i].generation << kSlotBits) | static_cast<uint32_t>(i + 1);
        }
    }
    return 0;
}

Stream* TableFind(VXSTREAM handle) {
    uint32_t low = handle & kSlotMask;
    if (low == 0 || low > kSlots) {
        return nullptr;
    }
    const Slot& slot = g_slots[low - 1];
    if (slot.stream == nullptr || slot.generation != handle >> kSlotBits) {
        return nullptr;
    }
    return slot.stream;
}

Stream* TableTake(VXSTREAM handle) {
    Stream* stream = TableFind(handle);
    if (stream != nullptr) {
        Slot& slot = g_slots[(handle & kSlotMask) - 1];
        slot.stream = nullptr;
        slot.generation = slot.generation >= kGenerationMax ? 1 : slot.generation + 1;
    }
    return stream;
}

Stream* TableSlot(size_t index) {
    return index < kSlots ? g_slots[index].stream : nullptr;
}

size_t TableCapacity() {
    return kSlots;
}

} // namespace vx
