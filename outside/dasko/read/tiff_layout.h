// tiff_layout.h: the decisions of the TIFF readers (tiff_layout.cpp), shared by the
// libtiff reader and the Windows reader: which rows a TIFF's first page gives and its
// palette, from the directory's tags, and its resolution.
#ifndef DASKO_READ_TIFF_LAYOUT_H
#define DASKO_READ_TIFF_LAYOUT_H

#include "reader_internal.h"

namespace dasko {

enum class TiffRows : uint32_t { Index, GrayAlpha, Rgb, Rgba, Cmyk, Whole };

// The tags that decide, with their defaults applied (photometric: stated or not).
struct TiffFacts {
    uint32_t bps, spp, format, planar, compression, inkset;
    bool hasPhotometric;
    uint32_t photometric;
    uint32_t extraCount;
    uint32_t firstExtra; // the first extra sample's meaning (0 when none)
    // PALETTE: the colour map's red, green and blue entries (2^bps each), or null
    const uint16_t* red;
    const uint16_t* green;
    const uint16_t* blue;
};

struct TiffLayout {
    TiffRows mode;
    bool separate;
    bool premultiplied;
    bool whiteIsZero;
    bool jpegAsRgb; // YCbCr in JPEG: the codec is to give RGB (Rgb or Rgba then)
    uint32_t colorSamples;
    uint32_t alphaSample;
};

// The rows (and info's palette and row kind) for the facts:
//  - unsigned samples only; gray (1, 2, 4, 8, 16 bits; white-is-zero inverts the
//    ramp) and palette (1 to 8 bits) stay indexed; gray with alpha (8, 16 bits) is
//    composited and indexes the 256-entry ramp; RGB and CMYK (8, 16 bits) give RGB;
//    YCbCr in JPEG is decoded as RGB by the codec. 16-bit samples and colour map
//    entries give their high bytes.
//  - alpha is the first extra sample when it is marked associated or unassociated.
//  - everything else is Whole: decoded to RGBA by the decoder, RGB rows.
// DASKO_ERR_CORRUPT for impossible sample counts.
DaskoResult ChooseTiffRows(Reader& r, const TiffFacts& facts, TiffLayout* layout);

// XResolution and YResolution (Y defaults to X; absent when hasX is false) in the
// ResolutionUnit: inch (2, the default), centimetre (3, times 2.54); unit "none"
// and non-positive values state none.
void SetTiffResolution(DaskoPictureInfo& info, bool hasX, float x, bool hasY, float y,
                       uint32_t unit);

} // namespace dasko

#endif // DASKO_READ_TIFF_LAYOUT_H
