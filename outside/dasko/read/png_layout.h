// png_layout.h: the decisions of the PNG readers (png_layout.cpp), shared by the
// libpng reader and the Windows reader: which rows a PNG gives and its palette,
// from the header's facts; the resolution of a pHYs chunk; the header check.
#ifndef DASKO_READ_PNG_LAYOUT_H
#define DASKO_READ_PNG_LAYOUT_H

#include "reader_internal.h"

namespace dasko {

enum class PngRows : uint32_t { Index, GrayAlpha, Rgb, Rgba };

// What the header chunks state.
struct PngFacts {
    uint32_t colorType; // IHDR colour type (0, 2, 3, 4, 6)
    uint32_t depth;     // IHDR bit depth
    bool trns;          // a tRNS chunk that applies (colour types 0, 2 and 3 only)
    uint32_t keyGray;   // colour type 0: the tRNS gray value
    uint32_t colors;    // PLTE entries (0..256)
    uint32_t alphas;    // tRNS alphas of the palette entries (0..256)
    uint8_t plte[256 * 3];
    uint8_t alpha[256];
};

// The rows and the palette (info's row kind, palette, sourceBits) for the facts:
//  - palette images stay indexed over 2^depth entries, padded with gray (i, i, i),
//    the tRNS alphas composited into the entries over white;
//  - gray images (but 16-bit gray with tRNS) index a ramp of 2^depth entries
//    (16-bit: 256, the high byte); the tRNS gray value's entry is white;
//  - gray with alpha, or 16-bit gray with tRNS: GrayAlpha, a 256-entry ramp;
//  - colour: Rgba with tRNS or alpha, else Rgb.
PngRows ChoosePngRows(const PngFacts& facts, DaskoPictureInfo& info);

// The bytes of one decoded row's pixel for the rows.
uint32_t PngChannels(PngRows rows);

// The resolution of a pHYs chunk in pixels per metre (unit 1); other units and zero
// densities state none.
void SetPngResolution(DaskoPictureInfo& info, uint32_t xppm, uint32_t yppm, uint32_t unit);

// The IHDR dimensions checked against the limits before a decoder sees them (a
// decoder refuses a zero side and sides above 2^31 - 1 as errors, which are size
// problems for us); the input is back at its start afterwards.
DaskoResult CheckPngHeader(Reader& r);

} // namespace dasko

#endif // DASKO_READ_PNG_LAYOUT_H
