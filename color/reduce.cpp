// reduce.cpp: the colour reduction dispatcher.
//
// Decided by the two depths, compared as signed 16-bit numbers:
// - fewer target bits than source bits, and fewer than 8: dithered (dither.cpp);
// - fewer target bits than source bits, at least 8 (24 -> 8): a median-cut palette
//   of up to 256 colours and nearest-entry mapping, no dithering; when the palette
//   cannot be built the conversion fails (no image, no palette);
// - as many or more target bits: the index map into the source palette (or to
//   packed colours for 24 bits); no new palette.
// Depths other than 1, 4, 8 and 24 are refused (no image).
#include "color/reduce.h"

#include "color/dither.h"
#include "color/memory.h"
#include "color/palette_map.h"
#include "color/quantize.h"

namespace {

bool Supported(int32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

constexpr qv::color::ReduceMethods kFast{DitherReduce, QuantizePalette, MapToPalette};

} // namespace

HGLOBAL qv::color::ReduceWith(const ReduceMethods& m, HGLOBAL image, uint32_t width,
                              uint32_t height, int16_t srcBits, int16_t dstBits, HGLOBAL* palette) {
    const HGLOBAL srcPalette = *palette;
    *palette = 0;
    if (!Supported(srcBits) || !Supported(dstBits)) {
        return 0;
    }
    if (dstBits < srcBits && dstBits < 8) {
        return m.dither(image, width, height, srcBits, dstBits, srcPalette, palette);
    }
    if (dstBits < srcBits) {
        uint16_t n = static_cast<uint16_t>(1u << dstBits);
        qv::color::Owned newPalette(m.quantize(image, width, height, &n));
        if (newPalette.get() == 0) {
            return 0;
        }
        HGLOBAL result =
            m.map(image, width, height, srcBits, dstBits, srcPalette, newPalette.get(), n);
        if (result != 0) {
            *palette = newPalette.release();
        }
        return result;
    }
    return m.map(image, width, height, srcBits, dstBits, srcPalette, 0, 0);
}

HGLOBAL ReduceColors(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits,
                     int16_t dstBits, HGLOBAL* palette) {
    return qv::color::ReduceWith(kFast, image, width, height, srcBits, dstBits, palette);
}
