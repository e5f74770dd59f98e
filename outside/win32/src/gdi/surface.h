// surface.h: pixels of a device-dependent bitmap: reading, writing spans with the
// binary raster operations, colour mapping to pixel values, and clipping.
#pragma once

#include "gdi/internal.h"

namespace w32::gdi {

// The drawing target of one call: the bitmap and the clip rectangles in device
// coordinates (already inside the bitmap). No bitmap: drawing does nothing.
struct Target {
    Bitmap* bm = nullptr;
    std::vector<Rect> clip;
    int32_t rop2 = R2_COPYPEN;
};

// What a span is painted with: a solid pixel value, or a brush pattern repeated
// from the device origin.
struct Paint {
    bool none = false;             // null brush or pen: nothing is painted
    uint32_t value = 0;            // solid pixel value
    std::vector<uint32_t> pattern; // pattern brushes: pixel values, patW x patH, top row first
    std::vector<uint8_t> mask;     // hatch brushes: 8 x 8, 1 = hatch line (value), 0 = background
    int32_t patW = 0, patH = 0;
    uint32_t back = 0;            // hatch background pixel
    bool transparentBack = false; // hatch in TRANSPARENT mode: background untouched
};

// Pixel value <-> colour (0x00BBGGRR as COLORREF) for the bitmap's format.
uint32_t PixelOf(const Bitmap& bm, COLORREF rgb);
COLORREF ColorOf(const Bitmap& bm, uint32_t pixel);
uint32_t ReadPixel(const Bitmap& bm, int32_t x, int32_t y);
void WritePixel(Bitmap& bm, int32_t x, int32_t y, uint32_t v);
uint32_t ApplyRop2(int32_t rop2, uint32_t pen, uint32_t dst);
uint32_t PixelMask(const Bitmap& bm);

// The target of a DC: its selected bitmap (memory DCs) and clip region.
Target TargetOf(HDC h, Dc& dc);

// Paints pixels x0 <= x < x1 of row y, clipped.
void FillSpan(Target& t, int32_t y, int32_t x0, int32_t x1, const Paint& p);
// One pixel, clipped.
void PlotPixel(Target& t, int32_t x, int32_t y, uint32_t value);
bool Inside(const Target& t, int32_t x, int32_t y);

// Colour values: PALETTEINDEX through the DC's palette, PALETTERGB and RGB as they are.
COLORREF ResolveColor(const Dc& dc, COLORREF c);

// Bytes per row at bits per pixel, a multiple of 4; 0 when it overflows 32 bits.
uint32_t RowBytes(int64_t width, int32_t bits);

} // namespace w32::gdi
