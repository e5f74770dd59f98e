// paint.cpp: pens and brushes as paints for a bitmap: colour values resolved to
// pixel values, hatch masks, and pattern brushes converted to the bitmap's
// pixels.
//
// Hatches are 8 x 8 masks repeated from the device origin: horizontal on row 3,
// vertical on column 3, the diagonals through (0, 0) (forward, top-left to
// bottom-right) and (7, 0) (backward); the cross brushes combine them. The hatch
// background is the DC's background colour in OPAQUE mode and untouched in
// TRANSPARENT mode. A monochrome pattern paints its 0 bits in the text colour and
// its 1 bits in the background colour, as GDI does.
#include "gdi/paint.h"

namespace w32::gdi {
namespace {

std::vector<uint8_t> HatchMask(int32_t hatch) {
    std::vector<uint8_t> m(64, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool h = y == 3, v = x == 3, f = x == y, b = x + y == 7;
            bool on = false;
            switch (hatch) {
            case HS_HORIZONTAL:
                on = h;
                break;
            case HS_VERTICAL:
                on = v;
                break;
            case HS_FDIAGONAL:
                on = f;
                break;
            case HS_BDIAGONAL:
                on = b;
                break;
            case HS_CROSS:
                on = h || v;
                break;
            default:
                on = f || b;
                break;
            }
            m[static_cast<size_t>(y * 8 + x)] = on ? 1 : 0;
        }
    return m;
}

} // namespace

uint32_t DevicePixel(const Dc& dc, const Bitmap& bm, COLORREF c) {
    return PixelOf(bm, ResolveColor(dc, c));
}

Paint SolidPaint(const Dc& dc, const Bitmap& bm, COLORREF c) {
    Paint p;
    p.value = DevicePixel(dc, bm, c);
    return p;
}

Paint BrushPaintOf(const Dc& dc, const Bitmap& bm, const Brush& b) {
    Paint p;
    switch (b.style) {
    case BS_SOLID:
        p.value = DevicePixel(dc, bm, b.color);
        break;
    case BS_HATCHED:
        p.value = DevicePixel(dc, bm, b.color);
        p.mask = HatchMask(b.hatch);
        p.back = DevicePixel(dc, bm, dc.a.bkColor);
        p.transparentBack = dc.a.bkMode == TRANSPARENT;
        break;
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT: {
        if (b.patWidth <= 0 || b.patHeight <= 0) {
            p.none = true;
            break;
        }
        p.patW = b.patWidth;
        p.patH = b.patHeight;
        p.pattern.resize(b.pattern.size());
        const uint32_t fore = DevicePixel(dc, bm, dc.a.textColor);
        const uint32_t back = DevicePixel(dc, bm, dc.a.bkColor);
        for (size_t i = 0; i < b.pattern.size(); ++i)
            p.pattern[i] = b.patMono ? (b.pattern[i] ? back : fore) : PixelOf(bm, b.pattern[i]);
        break;
    }
    default:
        p.none = true;
        break;
    }
    return p;
}

Paint BrushPaint(const Dc& dc, const Bitmap& bm) {
    return BrushPaintOf(dc, bm, BrushOf(dc));
}

} // namespace w32::gdi
