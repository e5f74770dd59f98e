// dither.h: error-diffusion reduction of images to 16 colours (4 bits) and to
// 2 colours (1 bit).
//
// 4 bits: the matching palette is up to 8 median-cut colours followed by 8 fixed
// colours, zero-filled to 16 entries (n = 16). 1 bit: the matching palette is
// black, white (n = 2); diffusion and mapping match against these two levels only
// and the stored pixel is 0 (black) or 1 (white). The rows are converted to gray
// first ((3r + 6g + b) / 10).
//
// Offers: DitherReduce, PrepareDitherPalette, DitherWithPalette, DiffuseRowError,
// and the reference forms used as test oracles.
#pragma once

#include <cstdint>

#include "w32/w32.h"

// Reduces an image to 4 or 1 bits in one call.
//   image: in, handle; width, height: pixels;
//   srcBits: 1, 4, 8 or 24; dstBits: 1 or 4 (and below srcBits);
//   srcPalette: in, handle or 0 (palette sources);
//   palette: out, the matching palette handle (16 or 2 entries) or 0.
// Returns the reduced image, or 0 when memory runs out (then *palette is 0 too).
HGLOBAL DitherReduce(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits,
                     int16_t dstBits, HGLOBAL srcPalette, HGLOBAL* palette);

// First half of DitherReduce: chooses the matching palette of an image.
//   image, width, height, srcBits, dstBits, srcPalette: as for DitherReduce;
//   palette: out, the matching palette handle, 0 when memory runs out;
//   count: out, its entries (16 or 2; 0 on failure).
void PrepareDitherPalette(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits,
                          int16_t dstBits, HGLOBAL srcPalette, HGLOBAL* palette, uint16_t* count);

// Second half: diffuses the image against a matching palette and maps it.
//   image, width, height, srcBits, dstBits, srcPalette: as for DitherReduce;
//   palette, count: in, the matching palette from PrepareDitherPalette.
// Each call starts without carried error. Returns the reduced image, 0 on failure.
HGLOBAL DitherWithPalette(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits,
                          int16_t dstBits, HGLOBAL srcPalette, HGLOBAL palette, uint32_t count);

// Floyd-Steinberg diffusion of one 24-bit row, left to right, in place.
//   row: in/out, width pixels red, green, blue; next: in/out, the following row or null;
//   palette, count: in, the matching palette.
// Every pixel but the last becomes its nearest entry and spreads the error in integer
// shares: e716 = 7e/16 right, e716 - e8 below, e716 - 2 e8 below left (not in the
// first column), e716 - 3 e8 below right, with e8 = e/8; sums clamp to 0..255.
// The last pixel becomes its nearest entry and spreads nothing.
void DiffuseRowError(uint8_t* row, uint8_t* next, const uint8_t* palette, uint32_t width,
                     uint32_t count);

// The plain form of DitherWithPalette (full 24-bit copy, DiffuseRowError,
// MapToPaletteReference): its fallback when its row buffers cannot be had, and an
// oracle; the plain DitherReduce is in oracles/.
HGLOBAL DitherWithPaletteReference(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits,
                                   int16_t dstBits, HGLOBAL srcPalette, HGLOBAL palette,
                                   uint32_t count);
