// handles.cpp: the GDI handle table (see objects.h for the handle layout).
//
// Slots are reused from a free list (last freed first); a slot's generation advances
// on every removal, so a handle kept after DeleteObject or DeleteDC fails cleanly.
// Slot 0 is never used, so no handle has index 0. Slots live in a deque, so an
// object's address stays valid while other objects are created. Each slot counts
// the recording metafiles whose object table holds its object, so that deleting an
// object that no recording holds costs nothing beyond the lookup.
#include "gdi/objects.h"

#include <algorithm>
#include <deque>

namespace w32::gdi {
namespace {

constexpr uint32_t kTag = 0x40000000u;
constexpr uint32_t kMaxSlots = 0xFFFFu;
constexpr uint32_t kGenMask = 0x3FFFu;

struct Slot {
    uint32_t gen = 1;
    bool stock = false;
    uint32_t metaUses = 0; // recording tables that hold the object
    Object obj;
};

bool g_tableGone = false; // set when the table is destroyed at exit

struct Table {
    std::deque<Slot> slots = std::deque<Slot>(1); // slot 0 unused
    std::vector<uint32_t> freeList;
    Table() = default;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    // The objects destroyed after this (a recorder's among them) find no table.
    ~Table() { g_tableGone = true; }
};

Table& T() {
    static Table t;
    return t;
}

Slot* SlotOf(HGDIOBJ h) {
    if ((h & 0xC0000000u) != kTag)
        return nullptr;
    const uint32_t index = h & 0xFFFFu;
    const uint32_t gen = (h >> 16) & kGenMask;
    Table& t = T();
    if (index == 0 || index >= t.slots.size())
        return nullptr;
    Slot& s = t.slots[index];
    if (s.gen != gen || std::holds_alternative<std::monostate>(s.obj))
        return nullptr;
    return &s;
}

} // namespace

HGDIOBJ Insert(Object obj, bool stock) {
    Table& t = T();
    uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        if (t.slots.size() > kMaxSlots)
            return 0;
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    Slot& s = t.slots[index];
    s.obj = std::move(obj);
    s.stock = stock;
    return kTag | (s.gen << 16) | index;
}

Object* Lookup(HGDIOBJ h) {
    Slot* s = SlotOf(h);
    return s ? &s->obj : nullptr;
}

Kind KindOf(HGDIOBJ h) {
    Object* o = Lookup(h);
    return o ? static_cast<Kind>(o->index()) : Kind::None;
}

bool IsStock(HGDIOBJ h) {
    Slot* s = SlotOf(h);
    return s && s->stock;
}

bool Remove(HGDIOBJ h) {
    Slot* s = SlotOf(h);
    if (!s)
        return false;
    if (s->stock)
        return true;
    s->obj = std::monostate{};
    s->metaUses = 0;
    s->gen = (s->gen + 1) & kGenMask;
    if (s->gen == 0)
        s->gen = 1;
    T().freeList.push_back(h & 0xFFFFu);
    return true;
}

void CountMetaUse(HGDIOBJ h, int32_t delta) {
    if (g_tableGone)
        return;
    Slot* s = SlotOf(h);
    if (!s)
        return;
    if (delta < 0)
        s->metaUses -= std::min(s->metaUses, static_cast<uint32_t>(-delta));
    else
        s->metaUses += static_cast<uint32_t>(delta);
}

uint32_t MetaUses(HGDIOBJ h) {
    Slot* s = SlotOf(h);
    return s ? s->metaUses : 0;
}

} // namespace w32::gdi
