// objects.h: GDI's internal records and the handle table that holds them.
//
// Every GDI handle (device context, pen, brush, font, bitmap, region, palette,
// metafile) is a 32-bit value: bit 30 set, a 14-bit generation in bits 16..29 and
// a slot index in bits 0..15. A slot's generation advances when its object is
// deleted, so a stale handle never reaches a later object in the same slot.
// Stock objects live in slots that are never freed.
#pragma once

#include "config.h"
#include "w32/gdi.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace w32::gdi {

struct Point {
    int32_t x = 0, y = 0;
};
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return left >= right || top >= bottom; }
};

// A region: non-empty, non-overlapping rectangles in no particular order (see
// region.cpp for the operations). Empty: no rectangles.
struct Region {
    std::vector<Rect> rects;
};

struct Pen {
    uint32_t style = PS_SOLID;
    int32_t width = 0;
    COLORREF color = 0;
};

// A brush. Pattern brushes keep their pattern as device-independent colours,
// top row first; a monochrome pattern keeps its bits (1 = background colour).
struct Brush {
    uint32_t style = BS_SOLID;
    COLORREF color = 0;
    int32_t hatch = 0;
    int32_t patWidth = 0, patHeight = 0;
    bool patMono = false;
    std::vector<uint32_t> pattern; // 0x00RRGGBB, or 0/1 when patMono
};

struct Font {
    LOGFONTA lf{};
};

// A device-dependent bitmap: rows top-down, stride a multiple of 4 bytes.
// 1, 4 and 8 bits are palette indices into colors; 24 bits B,G,R; 32 bits B,G,R,0.
struct Bitmap {
    int32_t width = 0, height = 0;
    uint16_t bits = 1;
    uint32_t stride = 0;
    std::vector<uint8_t> pixels;
    std::vector<RGBQUAD> colors; // colour table of indexed formats
    HDC selectedInto = 0;
};

struct Palette {
    std::vector<PALETTEENTRY> entries;
};

// A metafile: the records after the (optional) placeable header, starting with the
// 18-byte metafile header.
struct Metafile {
    std::vector<uint8_t> bytes;
};

enum class Device : uint8_t { Display, Printer, Memory, Metafile };

struct MetaRecorder; // metafile recording, see meta_record.cpp

// The attributes that SaveDC keeps and RestoreDC brings back.
struct DcAttrs {
    HGDIOBJ pen = 0, brush = 0, font = 0, bitmap = 0, palette = 0;
    int32_t mapMode = MM_TEXT;
    Point winOrg{0, 0}, winExt{1, 1}, vpOrg{0, 0}, vpExt{1, 1};
    int32_t bkMode = OPAQUE;
    COLORREF bkColor = 0xFFFFFF, textColor = 0;
    int32_t rop2 = R2_COPYPEN, polyFillMode = ALTERNATE, stretchMode = BLACKONWHITE;
    uint32_t textAlign = 0;
    int32_t charExtra = 0;
    Point cur{0, 0};
    std::optional<Region> clip; // device coordinates; none = the whole surface
};

struct Dc {
    Device device = Device::Display;
    bool infoOnly = false; // information context: no drawing
    DeviceConfig cfg;      // the device's metrics (memory DCs: their reference device)
    DcAttrs a;
    std::vector<DcAttrs> saved;
    std::shared_ptr<MetaRecorder> rec; // metafile DCs only
};

enum class Kind : uint8_t { None, Dc, Pen, Brush, Font, Bitmap, Region, Palette, Metafile };

using Object =
    std::variant<std::monostate, Dc, Pen, Brush, Font, Bitmap, Region, Palette, Metafile>;

// Handle table. Insert returns 0 when the table is full (65535 live objects).
HGDIOBJ Insert(Object obj, bool stock = false);
// The object behind a handle, or nullptr for 0, a stale handle or another kind.
Object* Lookup(HGDIOBJ h);
template <typename T>
T* Get(HGDIOBJ h) {
    Object* o = Lookup(h);
    return o ? std::get_if<T>(o) : nullptr;
}
Kind KindOf(HGDIOBJ h);
bool IsStock(HGDIOBJ h);
// Frees the slot (stock objects stay). Returns false for an unknown handle.
bool Remove(HGDIOBJ h);
// How many recording metafiles hold the object in their object table: changed by
// delta (a count never drops below 0; unknown handles are ignored), and read back.
void CountMetaUse(HGDIOBJ h, int32_t delta);
uint32_t MetaUses(HGDIOBJ h);

} // namespace w32::gdi
