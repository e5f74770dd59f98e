// palette_map.h: nearest-palette search, index maps and conversion of an image
// to another depth through a palette.
//
// Palettes are arrays of 3-byte entries red, green, blue in global memory; the
// number of entries travels separately. Every function that makes an image
// returns a new zero-filled handle and leaves its input untouched; 0 = no memory
// (or an unsupported depth).
//
// Offers: NearestPaletteIndex, BuildIndexMap, MapToPalette, MapToPaletteReference.
#pragma once

#include <cstdint>

#include "w32/w32.h"

// Index of the palette entry nearest to (r, g, b) by squared distance.
//   r, g, b: in, 0..255; palette: in, count entries (may be null when count is 0).
// Gray rule: a colour with |r-g|, |g-b|, |r-b| all <= 4 is matched against the
// exactly gray entries (pr = pg = pb), any other colour against the others. The
// gray answer stands only when that entry is within 4 of the colour on every
// component; otherwise, and when no entry of the colour's kind exists, the nearest
// entry of all. Equal distances: the lowest index wins. No entries: 0.
uint32_t NearestPaletteIndex(int32_t r, int32_t g, int32_t b, const uint8_t* palette,
                             uint32_t count);

// Index map of a palette source: 2^srcBits u32 entries (handle), one per source index:
// the nearest target index, or the packed colour when dstBits is 24.
//   srcPalette: in, handle (2^srcBits entries; a shorter block maps the missing ones to 0);
//   srcBits: 1, 4 or 8 (24: no map, returns 0);
//   dstPalette: in, handle or 0; 0 with dstBits >= srcBits maps into the source palette;
//   dstBits: 1, 4, 8 or 24; count: in, entries of dstPalette.
// The map stays zero when a palette is missing. Returns 0 when memory runs out.
HGLOBAL BuildIndexMap(HGLOBAL srcPalette, int16_t srcBits, HGLOBAL dstPalette, int16_t dstBits,
                      uint32_t count);

// New image of width x height pixels at dstBits from an image at srcBits.
//   image: in, handle; width, height: pixels (u32);
//   srcBits, dstBits: 1, 4, 8 or 24;
//   srcPalette: in, handle or 0 (palette sources);
//   dstPalette, count: in, handle or 0 and its entries (24-bit sources below 24 bits
//     take the nearest entry of every pixel).
// Returns the new image handle, 0 when memory runs out or a depth is unsupported.
// Works row by row with cached nearest-entry answers; same bytes as the reference.
HGLOBAL MapToPalette(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits,
                     int16_t dstBits, HGLOBAL srcPalette, HGLOBAL dstPalette, uint32_t count);

// The plain form of MapToPalette, pixel by pixel through GetPixelValue and
// PutPixelValue: the oracle of the tests.
HGLOBAL MapToPaletteReference(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits,
                              int16_t dstBits, HGLOBAL srcPalette, HGLOBAL dstPalette,
                              uint32_t count);
