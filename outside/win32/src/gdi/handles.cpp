// handles.cpp: the GDI handle table (see objects.h for the handle layout).
//
// Slots are reused from a free list (last freed first); a slot's generation advances
// on every removal, so a handle kept after DeleteObject or DeleteDC fails cleanly.
// Slot 0 is never used, so no handle has index 0. Slots live in a deque, so an
// object's address stays valid while other objects are created.
#include "gdi/objects.h"

#include <deque>

namespace w32::gdi {
namespace {

constexpr uint32_t kTag = 0x40000000u;
constexpr uint32_t kMaxSlots = 0xFFFFu;
constexpr uint32_t kGenMask = 0x3FFFu;

struct Slot {
    uint32_t gen = 1;
    bool stock = false;
    Object obj;
};

struct Table {
    std::deque<Slot> slots = std::deque<Slot>(1); // slot 0 unused
    std::vector<uint32_t> freeList;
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
    s->gen = (s->gen + 1) & kGenMask;
    if (s->gen == 0)
        s->gen = 1;
    T().freeList.push_back(h & 0xFFFFu);
    return true;
}

std::vector<HDC> LiveDcs() {
    std::vector<HDC> out;
    Table& t = T();
    for (uint32_t i = 1; i < t.slots.size(); ++i)
        if (std::holds_alternative<Dc>(t.slots[i].obj))
            out.push_back(kTag | (t.slots[i].gen << 16) | i);
    return out;
}

} // namespace w32::gdi
