// wmf_text_bounds.h: the box that a metafile's text covers, for the bounds of a
// file that names no window (wmf_source.cpp takes them from what it draws).
//
// A text record's box is measured as GDI draws it: the font selected by the
// records before it (the object table's fonts, each create taking the lowest free
// slot), its text alignment and character extra, the current position for
// TA_UPDATECP, the string's width and the font's ascent and descent, turned by the
// font's escapement; an opaque rectangle counts too. Coordinates are the records'
// logical units, measured as MM_TEXT gives them.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "w32/gdi.h"

namespace dasko {

// The bounds of coordinates; empty until the first point.
struct BoundsBox {
    int32_t l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
    void Add(int32_t x, int32_t y) {
        l = x < l ? x : l, r = x > r ? x : r;
        t = y < t ? y : t, b = y > b ? y : b;
    }
};

// What text needs from the records before it.
struct TextTracker {
    struct Slot {
        bool used = false;
        bool font = false;
        LOGFONTA lf{};
    };
    std::vector<Slot> slots;
    size_t firstFree = 0; // no slot below it is free
    bool fontSelected = false;
    LOGFONTA font{};
    uint32_t align = 0;
    int32_t charExtra = 0;
    int32_t curX = 0, curY = 0;
    HDC dc = 0; // the measuring device context
};

// slots: the object table's size. False when there is no memory or no device
// context to measure with (tracker then cleared).
bool TextTrackerBegin(TextTracker& tracker, uint32_t slots);
void TextTrackerEnd(TextTracker& tracker);

// One record, in file order: fn its function, p its n parameter bytes, creates
// whether it creates an object. Text records add their box to box.
void TextTrackerRecord(TextTracker& tracker, uint16_t fn, bool creates, const uint8_t* p, size_t n,
                       BoundsBox& box);

} // namespace dasko
