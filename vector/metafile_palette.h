// metafile_palette.h: the palettes of the vector path's bitmaps: the default 16- and
// 256-color tables, the BMP palette prepared from the chained driver's palette, the
// render palette block, and the mapping of rendered 24-bit rows to a palette.
//
// Offers: kMetafileDefault16, kMetafileDefault256, PrepareMetafilePalette,
// NewRenderPalette, NearestPaletteEntry, MapRowsToPalette.
#pragma once

#include <cstdint>

#include "vector/vector_driver.h"
#include "w32/gdi.h"

namespace qv {

// Red, green, blue.
extern const uint8_t kMetafileDefault16[16][3];
extern const uint8_t kMetafileDefault256[256][3];

// Bytes of a logical-palette block: version, count and 256 four-byte entries, with
// room to spare.
inline constexpr uint32_t kLogPaletteBytes = 1032;
inline constexpr uint32_t kLogPaletteEntries = 256;

// escape: in, the chained driver's EscapeSetup, may be null (no entries);
// chainSetup: in, its setup; colors: in, 1..256 palette entries; palette: out,
// colors x 3 bytes red, green, blue. Asks the chained driver for its palette
// (code 7) and fills the BMP palette: with more than 2 (or 16) entries for a 2-
// (16-) color file, white and black (the default 16-color table); otherwise the
// chained driver's entries, at most colors of them, then the default 256-color
// table at the same index. A negative answer counts as 0 entries, one above 256 as
// 256. False when the query block cannot be had: the chained driver is then not
// asked and the palette is filled as for a driver without entries.
bool PrepareMetafilePalette(ChainEscapeProc escape, HGLOBAL chainSetup, uint32_t colors,
                            uint8_t* palette);

// palette: in, colors x 3 bytes; colors: in, 0..256. A movable, zero-filled
// logical-palette block (version 0x300) holding those entries; 0 without memory.
HGLOBAL NewRenderPalette(const uint8_t* palette, uint32_t colors);

// entries: in, count entries (count 0: the answer is 0). The index of the entry
// nearest to (red, green, blue) by squared distance; the lowest index wins ties.
uint32_t NearestPaletteEntry(const PALETTEENTRY* entries, uint32_t count, uint8_t red,
                             uint8_t green, uint8_t blue);

// rows: in/out, n rows of width 24-bit pixels (blue, green, red) renderStride bytes
// apart, rewritten in place as rows of outputStride bytes at bits 8 or 4 holding the
// indices of the nearest entries; other bit counts leave the rows as they are.
// outputStride must not exceed renderStride. Output padding bytes become 0.
void MapRowsToPalette(uint8_t* rows, uint32_t n, uint32_t width, uint32_t renderStride,
                      uint32_t outputStride, uint32_t bits, const PALETTEENTRY* entries,
                      uint32_t count);

} // namespace qv
