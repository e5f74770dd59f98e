// reduce.h: the colour reduction dispatcher: converts an image between the depths
// 1, 4, 8 and 24.
//
//   24 -> 8            median-cut palette (up to 256 colours), nearest mapping
//   24, 8, 4 -> 4      dithered to 8 median-cut colours + 8 fixed colours
//   24, 8, 4 -> 1      dithered to black and white
//   1 -> 4, 1/4 -> 8   index map into the source palette itself, no new palette
//   1, 4, 8 -> 24      packed colours of the source palette, no new palette
//
// Offers: ReduceColors, ReduceWith.
#pragma once

#include <cstdint>

#include "w32/w32.h"

// Converts an image from srcBits to dstBits (signed 16-bit comparisons).
//   image: in, handle (the caller keeps and releases it); width, height: pixels;
//   srcBits, dstBits: 1, 4, 8 or 24 (anything else: returns 0);
//   palette: in, the source palette handle (depths up to 8) or 0; out, the palette
//     of the converted image (a new handle the caller frees), or 0 when the
//     conversion makes no new palette or fails. The handle passed in is neither
//     freed nor kept: keep your own copy of it to release it.
// Returns the converted image; 0 when memory runs out, including when the median-cut
// palette of a 24 -> 8 or a dithered -> 4 conversion cannot be built (then *palette
// is 0 too: no picture is made with a palette that was never computed).
HGLOBAL ReduceColors(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits,
                     int16_t dstBits, HGLOBAL* palette);

namespace qv::color {

// The three conversions ReduceColors dispatches to.
struct ReduceMethods {
    HGLOBAL (*dither)(HGLOBAL, uint32_t, uint32_t, int16_t, int16_t, HGLOBAL, HGLOBAL*);
    HGLOBAL (*quantize)(HGLOBAL, uint32_t, uint32_t, uint16_t*);
    HGLOBAL (*map)(HGLOBAL, uint32_t, uint32_t, int16_t, int16_t, HGLOBAL, HGLOBAL, uint32_t);
};

// ReduceColors over the given conversions (the plain ones in oracles/ make the
// tests' oracle).
HGLOBAL ReduceWith(const ReduceMethods& m, HGLOBAL image, uint32_t width, uint32_t height,
                   int16_t srcBits, int16_t dstBits, HGLOBAL* palette);

} // namespace qv::color
