// surface.cpp: pixel access for the five bitmap formats, colour mapping, the 16
// binary raster operations, and clipped span and pixel painting.
//
// Indexed formats map a colour to the nearest colour-table entry (squared RGB
// distance; the lowest index wins a tie; an exact match ends the search), which
// for a monochrome bitmap (table black, white) is the nearer of black and white.
// A raster operation works on pixel values bit by bit, as GDI does; for indexed
// formats that is on the indices. Patterns repeat from the device origin.
#include "gdi/surface.h"

#include <algorithm>

namespace w32::gdi {

// Rounds the row up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, which gives 12 bytes.
// 0 means a negative width, a bad depth or a row too long for a signed 32-bit size, so callers
// must tell it apart from a width of 0.
uint32_t RowBytes(int64_t width, int32_t bits) {
    if (width < 0 || bits <= 0)
        return 0;
    const int64_t bytes = (width * bits + 31) / 32 * 4;
    return bytes > 0x7FFFFFFF ? 0 : static_cast<uint32_t>(bytes);
}

// Keeps the bits that carry colour or index: 1 for monochrome, 15 for 4 bits, 255 for 8. For
// 32-bit bitmaps the top byte is left out.
uint32_t PixelMask(const Bitmap& bm) {
    return bm.bits >= 24 ? 0xFFFFFFu : (1u << bm.bits) - 1u;
}

// Direct formats swap the channel order, as a COLORREF has red in the low byte and a pixel has
// blue there. In a black and white table, grey 128 is 3 * 128 * 128 = 49152 from black and 3 * 127
// * 127 = 48387 from white, so it becomes white.
uint32_t PixelOf(const Bitmap& bm, COLORREF rgb) {
    const int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
    if (bm.bits >= 24)
        return static_cast<uint32_t>(b | g << 8 | r << 16);
    uint32_t best = 0;
    int64_t bestDist = INT64_MAX;
    // Entries beyond what the depth can address are ignored, so the index fits in a pixel. An
    // empty table gives 0.
    const size_t n = std::min<size_t>(bm.colors.size(), size_t{1} << bm.bits);
    for (size_t i = 0; i < n; ++i) {
        const RGBQUAD& q = bm.colors[i];
        const int dr = r - q.rgbRed, dg = g - q.rgbGreen, db = b - q.rgbBlue;
        const int64_t d = dr * dr + dg * dg + db * db;
        if (d < bestDist) {
            bestDist = d;
            best = static_cast<uint32_t>(i);
            if (d == 0)
                break;
        }
    }
    return best;
}

// The reverse of PixelOf; an index beyond the colour table reads as black.
COLORREF ColorOf(const Bitmap& bm, uint32_t pixel) {
    if (bm.bits >= 24)
        return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
    if (pixel < bm.colors.size()) {
        const RGBQUAD& q = bm.colors[pixel];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    return 0;
}

// Does no bounds check: x and y must lie inside the bitmap. FillSpan and PlotPixel ensure this
// through the clip list that TargetOf cuts to the bitmap.
uint32_t ReadPixel(const Bitmap& bm, int32_t x, int32_t y) {
    const uint8_t* row = bm.pixels.data() + static_cast<size_t>(y) * bm.stride;
    const auto ux = static_cast<size_t>(x);
    switch (bm.bits) {
    case 1:
        // The leftmost pixel is the highest bit of its byte: x = 10 is in byte 1, shifted down by
        // 5.
        return (row[ux >> 3] >> (7 - (ux & 7))) & 1u;
    case 4:
        // Even x is the high half of the byte, odd x the low half.
        return (ux & 1) ? row[ux >> 1] & 0x0Fu : static_cast<uint32_t>(row[ux >> 1] >> 4);
    case 8:
        return row[ux];
    case 24: {
        const uint8_t* p = row + ux * 3;
        return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
    }
    default: {
        const uint8_t* p = row + ux * 4;
        return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
    }
    }
}

// Same layout and same precondition as ReadPixel. Below 8 bits a byte is shared by several pixels,
// so the neighbours' bits are read and put back.
void WritePixel(Bitmap& bm, int32_t x, int32_t y, uint32_t v) {
    uint8_t* row = bm.pixels.data() + static_cast<size_t>(y) * bm.stride;
    const auto ux = static_cast<size_t>(x);
    switch (bm.bits) {
    case 1: {
        const auto bit = static_cast<uint8_t>(0x80u >> (ux & 7));
        row[ux >> 3] = static_cast<uint8_t>((v & 1) ? row[ux >> 3] | bit : row[ux >> 3] & ~bit);
        break;
    }
    case 4:
        if (ux & 1)
            row[ux >> 1] = static_cast<uint8_t>((row[ux >> 1] & 0xF0u) | (v & 0x0Fu));
        else
            row[ux >> 1] = static_cast<uint8_t>((row[ux >> 1] & 0x0Fu) | (v & 0x0Fu) << 4);
        break;
    case 8:
        row[ux] = static_cast<uint8_t>(v);
        break;
    case 24: {
        uint8_t* p = row + ux * 3;
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        break;
    }
    default: {
        uint8_t* p = row + ux * 4;
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        // The fourth byte carries no colour; it is set to 0 with each write, as in the fast path
        // of FillRun.
        p[3] = 0;
        break;
    }
    }
}

// R2_* - 1 is a truth table: bit (2 * pen + dst) gives the result for that pair.
uint32_t ApplyRop2(int32_t rop2, uint32_t pen, uint32_t dst) {
    // R2_XORPEN is 7, so k is 6 and the two middle terms combine to pen ^ dst. R2_COPYPEN is 13,
    // so k is 12 and the result is pen alone. The inverted terms can set bits above the pixel's
    // depth, which callers mask off.
    const uint32_t k = static_cast<uint32_t>(rop2 - 1) & 15u;
    uint32_t r = 0;
    if (k & 1u)
        r |= ~pen & ~dst;
    if (k & 2u)
        r |= ~pen & dst;
    if (k & 4u)
        r |= pen & ~dst;
    if (k & 8u)
        r |= pen & dst;
    return r;
}

// Right and bottom edges are outside. An empty clip list contains no point, so nothing is drawn.
bool Inside(const Target& t, int32_t x, int32_t y) {
    for (const Rect& c : t.clip)
        if (x >= c.left && x < c.right && y >= c.top && y < c.bottom)
            return true;
    return false;
}

namespace {

// An 8 x 8 mask takes precedence over a pattern, and a pattern over the plain value. skip is set
// only for a clear mask cell with a transparent background, and the pixel must then be left
// untouched.
uint32_t PaintAt(const Paint& p, int32_t x, int32_t y, bool& skip) {
    skip = false;
    if (!p.mask.empty()) {
        // The & 7 also works for negative coordinates: -1 gives 7, so the tiling continues across
        // the origin.
        if (p.mask[static_cast<size_t>((y & 7) * 8 + (x & 7))])
            return p.value;
        skip = p.transparentBack;
        return p.back;
    }
    if (!p.pattern.empty()) {
        // In C++ the remainder of a negative number is negative, so the width is added before the
        // second %: x = -1 with width 3 gives 2. patW and patH must be positive.
        const int32_t px = ((x % p.patW) + p.patW) % p.patW;
        const int32_t py = ((y % p.patH) + p.patH) % p.patH;
        return p.pattern[static_cast<size_t>(py * p.patW + px)];
    }
    return p.value;
}

void FillRun(Target& t, int32_t y, int32_t x0, int32_t x1, const Paint& p) {
    Bitmap& bm = *t.bm;
    const uint32_t mask = PixelMask(bm);
    const bool solid = p.mask.empty() && p.pattern.empty();
    // A plain copy needs neither the old pixel nor a value per position, so whole bytes can be
    // stored directly. Depths below 8 bits are left to the loop because their pixels share bytes.
    if (solid && t.rop2 == R2_COPYPEN && bm.bits >= 8) {
        uint8_t* row = bm.pixels.data() + static_cast<size_t>(y) * bm.stride;
        if (bm.bits == 8) {
            std::fill(row + x0, row + x1, static_cast<uint8_t>(p.value));
            return;
        }
        const size_t bpp = bm.bits / 8u;
        const uint8_t c0 = static_cast<uint8_t>(p.value), c1 = static_cast<uint8_t>(p.value >> 8),
                      c2 = static_cast<uint8_t>(p.value >> 16);
        for (uint8_t* q = row + static_cast<size_t>(x0) * bpp;
             q < row + static_cast<size_t>(x1) * bpp; q += bpp) {
            q[0] = c0;
            q[1] = c1;
            q[2] = c2;
            if (bpp == 4)
                q[3] = 0;
        }
        return;
    }
    for (int32_t x = x0; x < x1; ++x) {
        bool skip;
        const uint32_t v = PaintAt(p, x, y, skip);
        if (skip)
            continue;
        if (t.rop2 == R2_COPYPEN)
            WritePixel(bm, x, y, v & mask);
        else
            WritePixel(bm, x, y, ApplyRop2(t.rop2, v, ReadPixel(bm, x, y)) & mask);
    }
}

} // namespace

// Paints the part of x0..x1 (x1 excluded) that falls in each clip rectangle. The rectangles must
// be disjoint: with an XOR operation, a pixel covered twice would return to its old value.
void FillSpan(Target& t, int32_t y, int32_t x0, int32_t x1, const Paint& p) {
    if (!t.bm || p.none || x0 >= x1)
        return;
    for (const Rect& c : t.clip) {
        if (y < c.top || y >= c.bottom)
            continue;
        const int32_t a = std::max(x0, c.left), b = std::min(x1, c.right);
        if (a < b)
            FillRun(t, y, a, b, p);
    }
}

void PlotPixel(Target& t, int32_t x, int32_t y, uint32_t value) {
    if (!t.bm || !Inside(t, x, y))
        return;
    Bitmap& bm = *t.bm;
    const uint32_t mask = PixelMask(bm);
    if (t.rop2 == R2_COPYPEN)
        WritePixel(bm, x, y, value & mask);
    else
        WritePixel(bm, x, y, ApplyRop2(t.rop2, value, ReadPixel(bm, x, y)) & mask);
}

// A high byte of 1 marks a palette index in the low 16 bits, looked up in the DC's palette; a
// missing entry gives black. For other flags the low 24 bits are taken as the colour.
COLORREF ResolveColor(const Dc& dc, COLORREF c) {
    const uint32_t flag = c >> 24;
    if (flag == 1) {
        const Palette* pal = Get<Palette>(dc.a.palette);
        const uint32_t i = c & 0xFFFFu;
        if (pal && i < pal->entries.size()) {
            const PALETTEENTRY& e = pal->entries[i];
            return RGB(e.peRed, e.peGreen, e.peBlue);
        }
        return 0;
    }
    return c & 0xFFFFFFu;
}

// A null bm in the result means there is nothing to draw on, and FillSpan and PlotPixel then
// return at once.
Target TargetOf(HDC h, Dc& dc) {
    Target t;
    t.rop2 = dc.a.rop2;
    if (dc.device != Device::Memory || dc.infoOnly)
        return t;
    Bitmap* bm = Get<Bitmap>(dc.a.bitmap);
    // The bitmap must be selected into this very DC. The stock bitmap is exempt, since many DCs
    // can hold it at once and it cannot name a single owner.
    if (!bm || (bm->selectedInto != h && !IsStock(dc.a.bitmap)))
        return t;
    t.bm = bm;
    const Rect whole{0, 0, bm->width, bm->height};
    if (!dc.a.clip) {
        t.clip.push_back(whole);
    } else {
        // Cutting each rectangle to the bitmap here is what lets the pixel routines go without
        // bounds checks. A clip region that is empty or wholly outside leaves the list empty, and
        // nothing is painted.
        for (const Rect& r : dc.a.clip->rects) {
            const Rect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, whole.right),
                         std::min(r.bottom, whole.bottom)};
            if (!c.Empty())
                t.clip.push_back(c);
        }
    }
    return t;
}

} // namespace w32::gdi
