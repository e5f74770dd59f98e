// chain_colors.cpp: the chained driver's colour translation and the drawing's
// palette. Every colour a forwarded record names is translated in the record's copy
// before it is played, so the recorded metafile holds the translated picture:
//   colour values  SETBKCOLOR, SETTEXTCOLOR, SETPIXEL, FLOODFILL, EXTFLOODFILL, the
//                  pen of CREATEPENINDIRECT and the brush of CREATEBRUSHINDIRECT;
//   palettes       CREATEPALETTE, SETPALENTRIES, ANIMATEPALETTE entries;
//   bitmaps        the colour table of the DIB in DIBBITBLT, DIBSTRETCHBLT,
//                  STRETCHDIB, SETDIBTODEV and DIBCREATEPATTERNBRUSH (RGB usage
//                  only), and the pixels of an uncompressed 24-bit DIB.
// Palette-index colours (flag byte 1) are left alone; palette-relative colours (flag
// byte 2) are translated and keep their flag. Pens and brushes of the null style
// draw nothing and add no colour; flood-fill colours are translated (they name
// colours already drawn) but added to nothing.
//
// A 24-bit bitmap has too many colours to list: it adds a popularity palette of
// itself instead, the mean colour of each occupied cell of a 16 x 16 x 16 grid, the
// fullest cells first (ties: the lower cell), until the palette is full. So a picture
// drawn as a bitmap gives its own colours to the reduction that follows.
#include "chain_state.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace dasko::chain {
namespace {

constexpr uint16_t kSetBkColor = 0x0201;
constexpr uint16_t kSetTextColor = 0x0209;
constexpr uint16_t kSetPixel = 0x041F;
constexpr uint16_t kFloodFill = 0x0419;
constexpr uint16_t kExtFloodFill = 0x0548;
constexpr uint16_t kCreatePen = 0x02FA;
constexpr uint16_t kCreateBrush = 0x02FC;
constexpr uint16_t kCreatePalette = 0x00F7;
constexpr uint16_t kSetPalEntries = 0x0037;
constexpr uint16_t kAnimatePalette = 0x0436;
constexpr uint16_t kDibBitBlt = 0x0940;
constexpr uint16_t kDibStretchBlt = 0x0B41;
constexpr uint16_t kStretchDib = 0x0F43;
constexpr uint16_t kSetDibToDev = 0x0D33;
constexpr uint16_t kDibPatternBrush = 0x0142;

constexpr size_t kParams = 6; // record header: u32 size, u16 function

uint32_t Get16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8);
}
uint32_t Get32(const uint8_t* p) {
    return Get16(p) | Get16(p + 2) << 16;
}

uint8_t Byte(uint32_t v) {
    return static_cast<uint8_t>(v & 0xFFu);
}

// A COLORREF at record offset `at`: translated, and added when `add`.
void ColorRef(ChainSetup& s, uint8_t* rec, size_t bytes, size_t at, bool add) {
    if (at + 4 > bytes || rec[at + 3] == 1) {
        return; // missing, or a palette index
    }
    TranslateRgb(rec[at], rec[at + 1], rec[at + 2], TranslateMode(s));
    if (add) {
        AddColor(s, rec[at], rec[at + 1], rec[at + 2]);
    }
}

// Palette entries (red, green, blue, flags) from record offset `at`.
void PaletteEntries(ChainSetup& s, uint8_t* rec, size_t bytes, size_t at, uint32_t count) {
    for (uint32_t i = 0; i < count && at + 4 <= bytes; ++i, at += 4) {
        TranslateRgb(rec[at], rec[at + 1], rec[at + 2], TranslateMode(s));
        AddColor(s, rec[at], rec[at + 1], rec[at + 2]);
    }
}

} // namespace

uint32_t TranslateMode(const ChainSetup& s) {
    const uint32_t v = s.escape[qv::kChainEscColorTranslation];
    return v >= kTranslateInverse && v <= kTranslateInverseGray ? v - kTranslateNormal : 0;
}

void TranslateRgb(uint8_t& r, uint8_t& g, uint8_t& b, uint32_t mode) {
    auto dist = [](int a, int c) { return a > c ? a - c : c - a; };
    const int gray = (3 * r + 6 * g + b) / 10;
    switch (mode) {
    case 1:
        r = Byte(255u - r), g = Byte(255u - g), b = Byte(255u - b);
        break;
    case 2:
        if (dist(r, g) <= 10 && dist(g, b) <= 10 && dist(r, b) <= 10) {
            r = Byte(255u - r), g = Byte(255u - g), b = Byte(255u - b);
        }
        break;
    case 3:
        r = g = b = Byte(static_cast<uint32_t>(gray));
        break;
    case 4:
        r = g = b = Byte(static_cast<uint32_t>(255 - gray));
        break;
    default:
        break;
    }
}

void AddColor(ChainSetup& s, uint8_t r, uint8_t g, uint8_t b) {
    for (uint32_t i = 0; i < s.colorCount; ++i) {
        if (s.colors[i][0] == r && s.colors[i][1] == g && s.colors[i][2] == b) {
            return;
        }
    }
    if (s.colorCount < kMaxChainColors) {
        s.colors[s.colorCount][0] = r;
        s.colors[s.colorCount][1] = g;
        s.colors[s.colorCount][2] = b;
        ++s.colorCount;
    }
}

void AddDibColors(ChainSetup& s, const uint8_t* dib, size_t bytes) {
    if (bytes < 40 || s.colorCount >= kMaxChainColors) {
        return;
    }
    const uint32_t headerSize = Get32(dib);
    const uint32_t bits = Get16(dib + 14), compression = Get32(dib + 16);
    const int64_t width = static_cast<int32_t>(Get32(dib + 4));
    const int64_t h = static_cast<int32_t>(Get32(dib + 8));
    const int64_t height = h < 0 ? -h : h;
    if (headerSize < 40 || headerSize > bytes || bits != 24 || compression != 0 ||
        Get32(dib + 32) != 0 || width <= 0 || width > 32767 || height > 32767) {
        return;
    }
    const size_t at = headerSize;
    const size_t stride = (static_cast<size_t>(width) * 24 + 31) / 32 * 4;
    struct Cell {
        uint64_t count = 0, r = 0, g = 0, b = 0;
    };
    std::vector<Cell> cells(4096); // bounded: one grid, whatever the bitmap's size
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        const size_t row = at + y * stride;
        if (row + static_cast<size_t>(width) * 3 > bytes) {
            break;
        }
        for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
            const uint8_t* p = dib + row + x * 3; // blue, green, red
            Cell& c = cells[static_cast<size_t>((p[2] >> 4) << 8 | (p[1] >> 4) << 4 | p[0] >> 4)];
            ++c.count;
            c.r += p[2];
            c.g += p[1];
            c.b += p[0];
        }
    }
    std::vector<uint16_t> order;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].count != 0) {
            order.push_back(static_cast<uint16_t>(i));
        }
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](uint16_t a, uint16_t b) { return cells[a].count > cells[b].count; });
    for (uint16_t i : order) {
        if (s.colorCount >= kMaxChainColors) {
            break;
        }
        const Cell& c = cells[i];
        AddColor(s, static_cast<uint8_t>(c.r / c.count), static_cast<uint8_t>(c.g / c.count),
                 static_cast<uint8_t>(c.b / c.count));
    }
}

void TranslateDib(ChainSetup& s, uint8_t* dib, size_t bytes, bool pixels) {
    if (bytes < 40) {
        return;
    }
    const uint32_t headerSize = Get32(dib);
    if (headerSize < 40 || headerSize > bytes) {
        return; // the old 12-byte header is drawn untranslated
    }
    const uint32_t bits = Get16(dib + 14), compression = Get32(dib + 16);
    const uint32_t used = Get32(dib + 32);
    uint32_t entries = used;
    if (entries == 0 && bits <= 8) {
        entries = 1u << bits;
    }
    if (bits > 8 && used == 0) {
        entries = 0;
    }
    if (entries > 256) {
        return;
    }
    const uint32_t mode = TranslateMode(s);
    size_t at = headerSize;
    for (uint32_t i = 0; i < entries && at + 4 <= bytes; ++i, at += 4) {
        TranslateRgb(dib[at + 2], dib[at + 1], dib[at], mode); // blue, green, red
        if (bits <= 8) {
            AddColor(s, dib[at + 2], dib[at + 1], dib[at]);
        }
    }
    if (!pixels || bits != 24 || compression != 0) {
        return;
    }
    const int64_t width = static_cast<int32_t>(Get32(dib + 4));
    const int64_t h = static_cast<int32_t>(Get32(dib + 8));
    const int64_t height = h < 0 ? -h : h;
    if (width <= 0 || width > 32767 || height > 32767) {
        return;
    }
    const size_t stride = (static_cast<size_t>(width) * 24 + 31) / 32 * 4;
    for (int64_t y = 0; mode != 0 && y < height; ++y) {
        const size_t row = at + static_cast<size_t>(y) * stride;
        if (row + stride > bytes) {
            break;
        }
        for (size_t x = 0; x < static_cast<size_t>(width); ++x) {
            uint8_t* p = dib + row + x * 3;
            TranslateRgb(p[2], p[1], p[0], mode);
        }
    }
    AddDibColors(s, dib, bytes);
}

void TranslateRecord(ChainSetup& s, uint8_t* rec, size_t bytes) {
    if (bytes < kParams) {
        return;
    }
    const uint16_t fn = static_cast<uint16_t>(Get16(rec + 4));
    const size_t p = kParams;
    // A DIB record's bitmap starts after its fixed parameters; usage RGB only.
    auto dibAt = [&](size_t offset, size_t usageAt) {
        if (usageAt != SIZE_MAX && (p + usageAt + 2 > bytes || Get16(rec + p + usageAt) != 0)) {
            return;
        }
        if (p + offset < bytes) {
            TranslateDib(s, rec + p + offset, bytes - p - offset, true);
        }
    };
    switch (fn) {
    case kSetBkColor:
    case kSetTextColor:
    case kSetPixel:
        ColorRef(s, rec, bytes, p, true);
        break;
    case kFloodFill:
    case kExtFloodFill:
        ColorRef(s, rec, bytes, fn == kFloodFill ? p : p + 2, false);
        break;
    case kCreatePen:
        if (p + 2 <= bytes && (Get16(rec + p) & 0x0F) != 5) { // not PS_NULL
            ColorRef(s, rec, bytes, p + 6, true);
        }
        break;
    case kCreateBrush:
        if (p + 2 <= bytes && Get16(rec + p) != 1) { // not BS_NULL
            ColorRef(s, rec, bytes, p + 2, true);
        }
        break;
    case kCreatePalette:
    case kSetPalEntries:
    case kAnimatePalette:
        if (p + 4 <= bytes) {
            PaletteEntries(s, rec, bytes, p + 4, Get16(rec + p + 2));
        }
        break;
    case kDibBitBlt:
        dibAt(16, SIZE_MAX);
        break;
    case kDibStretchBlt:
        dibAt(20, SIZE_MAX);
        break;
    case kStretchDib:
        dibAt(22, 4);
        break;
    case kSetDibToDev:
        dibAt(18, 0);
        break;
    case kDibPatternBrush:
        if (p + 4 <= bytes && Get16(rec + p) == 5) { // BS_DIBPATTERN
            dibAt(4, 2);
        }
        break;
    default:
        break;
    }
}

} // namespace dasko::chain
