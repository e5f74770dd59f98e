// color_reference.cpp: the plain forms of the colour reduction that the tests hold
// the fast ones against (see oracles.h): the quantizer's histogram pixel by pixel
// through GetPixelValue; the dithering as a full 24-bit copy, DiffuseRowError and
// the pixel-by-pixel mapping into a palette quantized that way; the dispatch over
// these plain forms.
#include "color/dither.h"
#include "color/dither_common.h"
#include "color/memory.h"
#include "color/palette_map.h"
#include "color/pixel.h"
#include "color/quantize.h"
#include "color/reduce.h"
#include "oracles/oracles.h"

using qv::color::Owned;
using namespace qv::color::dither;

namespace {

// The plain histogram: every pixel through GetPixelValue.
void FillByPixel(const void* context, uint16_t* histogram) {
    const auto* im = static_cast<const qv::color::Image24*>(context);
    for (uint32_t y = 0; y < im->height; ++y) {
        for (uint32_t x = 0; x < im->width; ++x) {
            const uint32_t v = GetPixelValue(im->image, im->rowBytes, x, y, 24);
            qv::color::CountKey(histogram,
                                qv::color::ColorKey(v >> 24, (v >> 16) & 255u, (v >> 8) & 255u));
        }
    }
}

} // namespace

HGLOBAL QuantizePaletteReference(HGLOBAL image, uint32_t width, uint32_t height, uint16_t* colors) {
    return qv::color::QuantizeWith(image, width, height, colors, FillByPixel);
}

namespace {

HGLOBAL ReferencePalette(HGLOBAL copy, uint32_t width, uint32_t height, int16_t dstBits,
                         uint16_t* count) {
    if (dstBits == 1) {
        HGLOBAL p = BilevelPalette();
        *count = p != 0 ? 2 : 0;
        return p;
    }
    uint16_t produced = kQuantized;
    Owned quantized(QuantizePaletteReference(copy, width, height, &produced));
    HGLOBAL p = SixteenColours(quantized.get(), produced);
    *count = p != 0 ? 16 : 0;
    return p;
}

} // namespace

HGLOBAL DitherReduceReference(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits,
                              int16_t dstBits, HGLOBAL srcPalette, HGLOBAL* palette) {
    *palette = 0;
    if (!CheckJob(image, width, height, srcBits, dstBits)) {
        return 0;
    }
    Owned copy(MapToPaletteReference(image, width, height, srcBits, 24, srcPalette, 0, 0));
    if (copy.get() == 0) {
        return 0;
    }
    uint16_t count = 0;
    Owned matching(ReferencePalette(copy.get(), width, height, dstBits, &count));
    if (matching.get() == 0) {
        return 0;
    }
    HGLOBAL result = DiffuseAndMap(copy.get(), width, height, dstBits, matching.get(), count);
    if (result != 0) {
        *palette = matching.release();
    }
    return result;
}

HGLOBAL ReduceColorsReference(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits,
                              int16_t dstBits, HGLOBAL* palette) {
    static constexpr qv::color::ReduceMethods kReference{
        DitherReduceReference, QuantizePaletteReference, MapToPaletteReference};
    return qv::color::ReduceWith(kReference, image, width, height, srcBits, dstBits, palette);
}
