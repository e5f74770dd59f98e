// wmf_text_bounds.cpp: text boxes for the drawn bounds (wmf_text_bounds.h).
#include "wmf_text_bounds.h"

#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <string>

namespace dasko {
namespace {

// Replays the text state of a metafile (current position, object slots, selected font, alignment,
// spacing) so that each text record can be measured on a memory device context and its rotated box
// added to the bounds. The caller runs TextTrackerBegin, then TextTrackerRecord for the records in
// file order, then TextTrackerEnd. Order matters because a text record is measured with whatever
// state the earlier records left.
constexpr uint16_t kMoveTo = 0x0214;
constexpr uint16_t kLineTo = 0x0213;
constexpr uint16_t kSelectObject = 0x012D;
constexpr uint16_t kDeleteObject = 0x01F0;
constexpr uint16_t kCreateFont = 0x02FB;
constexpr uint16_t kSetTextAlign = 0x012E;
constexpr uint16_t kSetTextCharExtra = 0x0108;
constexpr uint16_t kTextOut = 0x0521;
constexpr uint16_t kExtTextOut = 0x0A32;

// Reads past the parameters give 0.
struct Params {
    const uint8_t* p;
    size_t n;
    uint32_t U(size_t i) const {
        return 2 * i + 2 <= n ? static_cast<uint32_t>(p[2 * i] | p[2 * i + 1] << 8) : 0;
    }
    int32_t S(size_t i) const { return static_cast<int16_t>(static_cast<uint16_t>(U(i))); }
};

// Five words come first, then eight single bytes from offset 10, then the face name from offset
// 18. Fields a short record lacks stay 0.
LOGFONTA FontOf(const Params& q) {
    LOGFONTA lf{};
    lf.lfHeight = q.S(0);
    lf.lfWidth = q.S(1);
    lf.lfEscapement = q.S(2);
    lf.lfOrientation = q.S(3);
    lf.lfWeight = q.S(4);
    BYTE* fields[] = {&lf.lfItalic,  &lf.lfUnderline,     &lf.lfStrikeOut,
                      &lf.lfCharSet, &lf.lfOutPrecision,  &lf.lfClipPrecision,
                      &lf.lfQuality, &lf.lfPitchAndFamily};
    for (size_t i = 0; i < 8 && 10 + i < q.n; ++i) {
        *fields[i] = q.p[10 + i];
    }
    const size_t face = q.n > 18 ? q.n - 18 : 0;
    // Copies at most LF_FACESIZE - 1 bytes, so the zeroed last byte still ends a name that fills
    // the field.
    std::memcpy(lf.lfFaceName, q.p + 18, face < LF_FACESIZE - 1 ? face : LF_FACESIZE - 1);
    return lf;
}

// A new object takes the lowest free slot, as in playback, and pens or brushes take one too so
// that later indices match. No slot below firstFree is free, so the search can start there. With
// the table full, the object is dropped.
void Create(TextTracker& t, bool font, const LOGFONTA& lf) {
    size_t& at = t.firstFree;
    while (at < t.slots.size() && t.slots[at].used) {
        ++at;
    }
    if (at < t.slots.size()) {
        t.slots[at] = TextTracker::Slot{true, font, lf};
    }
}

int32_t Clamp16(double v) {
    return v < -32768.0 ? -32768 : v > 32767.0 ? 32767 : static_cast<int32_t>(v);
}

// The string (chars bytes from s) at the reference point x, y with the advances dx
// (null: the font's), measured and added to box.
void AddText(TextTracker& t, int32_t x, int32_t y, const char* s, size_t chars, const Params* dx,
             BoundsBox& box) {
    if (chars == 0) {
        return;
    }
    LOGFONTA lf = t.font;
    // Escapement is in tenths of a degree, so 900 is a quarter turn. The string is measured level,
    // and the angle is applied to the finished box further down.
    const double angle = lf.lfEscapement / 10.0 * std::numbers::pi / 180.0;
    lf.lfEscapement = lf.lfOrientation = 0;
    const HFONT font = t.fontSelected ? CreateFontIndirectA(&lf) : 0;
    // The old font goes back before the new one is deleted, because GDI objects must not be
    // deleted while selected into a device context.
    const HGDIOBJ old = font != 0 ? SelectObject(t.dc, font) : 0;
    SetTextCharacterExtra(t.dc, t.charExtra);
    SIZE size{};
    TEXTMETRICA tm{};
    const bool measured = GetTextExtentPoint32A(t.dc, s, static_cast<INT>(chars), &size) != FALSE &&
                          GetTextMetricsA(t.dc, &tm) != FALSE;
    if (old != 0) {
        SelectObject(t.dc, old);
    }
    if (font != 0) {
        DeleteObject(font);
    }
    if (!measured) {
        return;
    }
    double width = size.cx;
    // Advances given by the record replace the measured width entirely, character spacing
    // included. Height still comes from the font.
    if (dx != nullptr) {
        width = 0;
        for (size_t i = 0; i < chars; ++i) {
            width += std::abs(dx->S(i));
        }
    }
    const double ascent = tm.tmAscent, descent = tm.tmDescent;
    if ((t.align & TA_UPDATECP) != 0) {
        x = t.curX, y = t.curY;
        t.curX = Clamp16(std::round(x + width * std::cos(angle)));
    }
    // Along the baseline (u) and down from it (v), from the reference point.
    double u0 = 0, v0 = 0;
    // TA_CENTER contains the TA_RIGHT bit, so it serves as the mask for the whole horizontal
    // field; testing for TA_RIGHT alone would also match centred text. TA_BASELINE plays the same
    // part for TA_BOTTOM below.
    switch (t.align & TA_CENTER) {
    case TA_CENTER:
        u0 = -width / 2;
        break;
    case TA_RIGHT:
        u0 = -width;
        break;
    default:
        break;
    }
    switch (t.align & TA_BASELINE) {
    case TA_BASELINE:
        v0 = -ascent;
        break;
    case TA_BOTTOM:
        v0 = -(ascent + descent);
        break;
    default:
        break;
    }
    const double c = std::cos(angle), sn = std::sin(angle);
    // Turns the four corners about the reference point, with y growing downwards: at 90 degrees, u
    // = 100 and v = 0 land 100 units above it. Adding both floor and ceiling rounds the box
    // outwards.
    for (const double u : {u0, u0 + width}) {
        for (const double v : {v0, v0 + ascent + descent}) {
            const double px = x + u * c + v * sn, py = y - u * sn + v * c;
            box.Add(Clamp16(std::floor(px)), Clamp16(std::floor(py)));
            box.Add(Clamp16(std::ceil(px)), Clamp16(std::ceil(py)));
        }
    }
}

// The string is padded to a whole word and followed by y, then x. Five characters take words 1 to
// 3, so y is word 4, x is word 5 and 12 bytes are needed. A count too large for the record leaves
// no room for the point, and the record is skipped.
void TextOutRecord(TextTracker& t, const Params& q, BoundsBox& box) {
    const size_t count = q.U(0);
    const size_t chars = count < (q.n > 2 ? q.n - 2 : 0) ? count : (q.n > 2 ? q.n - 2 : 0);
    const size_t after = 1 + (chars + 1) / 2; // word index after the string
    if (2 * after + 4 > q.n) {
        return;
    }
    const std::string s(reinterpret_cast<const char*>(q.p + 2), chars);
    AddText(t, q.S(after + 1), q.S(after), s.data(), chars, nullptr, box);
}

// The layout is y, x, count, options, an optional rectangle, the padded string and optional
// advances.
void ExtTextOutRecord(TextTracker& t, const Params& q, BoundsBox& box) {
    const int32_t y = q.S(0), x = q.S(1);
    const size_t count = q.U(2);
    const uint32_t options = q.U(3);
    size_t at = 8; // byte offset of what follows the options
    if ((options & (ETO_OPAQUE | ETO_CLIPPED)) != 0 && q.n >= at + 8) {
        // An opaque rectangle is painted even when the string is empty, so it counts by itself. A
        // clipping rectangle is stepped over and does not narrow the text's box.
        if ((options & ETO_OPAQUE) != 0) {
            box.Add(q.S(4), q.S(5)), box.Add(q.S(6), q.S(7));
        }
        at += 8;
    }
    // Keeps the subtraction below from wrapping round in a record that ends before its string.
    if (at > q.n) {
        return;
    }
    const size_t chars = count < q.n - at ? count : q.n - at;
    const std::string s(reinterpret_cast<const char*>(q.p + at), chars);
    at += (chars + 1) & ~size_t{1};
    const Params dx{q.p + at, q.n >= at ? q.n - at : 0};
    // Advances are used only if there is one for each character. Five characters from byte 8 are
    // padded to byte 14, so the record needs 24 bytes; with fewer, the font's own widths apply.
    const bool hasDx = q.n >= at + chars * 2;
    AddText(t, x, y, s.data(), chars, hasDx ? &dx : nullptr, box);
}

} // namespace

// Slots must cover the highest index the records can use. On failure the tracker is left cleared,
// so TextTrackerEnd may still be called.
bool TextTrackerBegin(TextTracker& tracker, uint32_t slots) {
    tracker = TextTracker{};
    try {
        tracker.slots.resize(slots);
    } catch (const std::bad_alloc&) {
        tracker = TextTracker{};
        return false;
    }
    tracker.dc = CreateCompatibleDC(0);
    if (tracker.dc == 0) {
        tracker = TextTracker{};
        return false;
    }
    return true;
}

void TextTrackerEnd(TextTracker& tracker) {
    if (tracker.dc != 0) {
        DeleteDC(tracker.dc);
    }
    tracker = TextTracker{};
}

// Creating records are handled first and return, since they change nothing but the slot table.
void TextTrackerRecord(TextTracker& t, uint16_t fn, bool creates, const uint8_t* p, size_t n,
                       BoundsBox& box) {
    const Params q{p, n};
    if (creates) {
        Create(t, fn == kCreateFont, fn == kCreateFont ? FontOf(q) : LOGFONTA{});
        return;
    }
    switch (fn) {
    case kMoveTo:
    case kLineTo:
        t.curY = q.S(0), t.curX = q.S(1);
        break;
    case kSelectObject:
        // Selecting a pen, brush or empty slot leaves the font alone. The description is copied,
        // so deleting the slot later does not disturb the selected font.
        if (const uint32_t i = q.U(0); i < t.slots.size() && t.slots[i].used && t.slots[i].font) {
            t.font = t.slots[i].lf;
            t.fontSelected = true;
        }
        break;
    case kDeleteObject:
        if (const uint32_t i = q.U(0); i < t.slots.size() && t.slots[i].used) {
            t.slots[i] = TextTracker::Slot{};
            // Lowering firstFree lets the next object reuse this slot: after slots 0 to 4 are
            // filled and 2 is deleted, the next one lands in 2.
            t.firstFree = i < t.firstFree ? i : t.firstFree;
        }
        break;
    case kSetTextAlign:
        t.align = q.U(0);
        break;
    case kSetTextCharExtra:
        t.charExtra = q.S(0);
        break;
    case kTextOut:
        TextOutRecord(t, q, box);
        break;
    case kExtTextOut:
        ExtTextOutRecord(t, q, box);
        break;
    default:
        break;
    }
}

} // namespace dasko
