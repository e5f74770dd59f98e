// dither_palette.cpp: the matching palettes of the dithering, and what the fast
// and the plain forms share.
//
// 4 bits: up to 8 median-cut colours of the picture, then the 8 fixed colours,
// then black up to 16 entries (n = 16); when the quantization fails there is no
// matching palette and the dithering fails with it. A palette source is quantized
// from its index counts (each index's colour counted as often as the index occurs,
// saturating as pixel by pixel) without expanding the picture. 1 bit: black and
// white (n = 2).
#include <cstring>

#include "color/dither.h"
#include "color/dither_common.h"
#include "color/memory.h"
#include "color/palette_map.h"
#include "color/pixel.h"
#include "color/quantize.h"

using qv::color::Locked;
using qv::color::Owned;

namespace qv::color::dither {

namespace {

bool SupportedSource(int32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}
bool SupportedTarget(int32_t bits) {
    return bits == 1 || bits == 4;
}

} // namespace

bool CheckJob(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits, int16_t dstBits) {
    if (!SupportedSource(srcBits) || !SupportedTarget(dstBits)) {
        return false;
    }
    size_t bytes = 0;
    size_t row24 = 0;
    return ImageBytes(width, height, static_cast<uint32_t>(srcBits), &bytes) &&
           ImageBytes(width, 1, 24, &row24) && image != 0 && GlobalSize(image) >= bytes;
}

void GrayRow(uint8_t* row, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x, row += 3) {
        const auto gray = static_cast<uint8_t>((3 * row[0] + 6 * row[1] + row[2]) / 10);
        row[0] = row[1] = row[2] = gray;
    }
}

// The 16-colour matching palette from the quantized colours; none without them.
HGLOBAL SixteenColours(HGLOBAL quantized, uint16_t produced) {
    Locked in(quantized);
    if (in.get() == nullptr) {
        return 0;
    }
    HGLOBAL handle = qv::color::AllocZeroed(16 * 3); // 16 entries
    Locked out(handle);
    if (out.get() == nullptr) {
        return handle;
    }
    const uint32_t q = std::min<uint32_t>(produced, kQuantized);
    std::memcpy(out.get(), in.get(), std::min<size_t>(3 * size_t{q}, in.size()));
    std::memcpy(out.get() + 3 * q, kFixedColours, sizeof kFixedColours);
    return handle;
}

HGLOBAL BilevelPalette() {
    HGLOBAL handle = qv::color::AllocZeroed(sizeof kBilevel); // 2 entries
    Locked out(handle);
    if (out.get() != nullptr) {
        std::memcpy(out.get(), kBilevel, sizeof kBilevel);
    }
    return handle;
}

} // namespace qv::color::dither

namespace {

using namespace qv::color::dither;

// Histogram of a palette image: index counts per row, then each index's colour key
// receives its count (saturating, as pixel by pixel).
struct PaletteImage {
    const uint8_t* image;
    uint32_t rowBytes;
    uint32_t width;
    uint32_t height;
    uint32_t bits;
    const uint32_t* colours; // packed colour per index
};

void FillFromIndices(const void* context, uint16_t* histogram) {
    const auto* im = static_cast<const PaletteImage*>(context);
    uint64_t counts[256] = {};
    for (uint32_t y = 0; y < im->height; ++y) {
        const uint8_t* row = im->image + size_t{y} * im->rowBytes;
        for (uint32_t x = 0; x < im->width; ++x) {
            uint32_t v = 0;
            if (im->bits == 8) {
                v = row[x];
            } else if (im->bits == 4) {
                v = (x & 1u) != 0 ? row[x >> 1] & 15u : uint32_t{row[x >> 1]} >> 4;
            } else {
                v = (uint32_t{row[x >> 3]} >> (7 - (x & 7u))) & 1u;
            }
            ++counts[v];
        }
    }
    for (uint32_t i = 0; i < (1u << im->bits); ++i) {
        if (counts[i] != 0) {
            const uint32_t c = im->colours[i];
            const uint32_t key = qv::color::ColorKey(c >> 24, (c >> 16) & 255u, (c >> 8) & 255u);
            histogram[key] =
                static_cast<uint16_t>(std::min<uint64_t>(65535, histogram[key] + counts[i]));
        }
    }
}

// The quantized colours of a palette image without expanding it; 0 (as from
// QuantizePalette) when any of its memory cannot be had.
HGLOBAL QuantizeIndexed(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits,
                        HGLOBAL srcPalette, uint16_t* colors) {
    Owned handle(qv::color::AllocZeroed(size_t{*colors} * 3)); // *colors <= 8
    if (handle.get() == 0) {
        return 0;
    }
    int32_t made = -1;
    {
        Owned map(BuildIndexMap(srcPalette, srcBits, 0, 24, 0));
        Locked mapBlock(map.get());
        Locked src(image);
        Locked out(handle.get());
        if (mapBlock.get() != nullptr && src.get() != nullptr && out.get() != nullptr) {
            uint32_t rowBytes = 0;
            ImageRowBytes(width, static_cast<uint32_t>(srcBits), &rowBytes);
            const PaletteImage im{src.get(),
                                  rowBytes,
                                  width,
                                  height,
                                  static_cast<uint32_t>(srcBits),
                                  mapBlock.as<uint32_t>()};
            made = qv::color::MedianCutOver(FillFromIndices, &im, colors, out.get());
        }
    }
    return made == 0 ? handle.release() : 0;
}

} // namespace

void PrepareDitherPalette(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits,
                          int16_t dstBits, HGLOBAL srcPalette, HGLOBAL* palette, uint16_t* count) {
    *palette = 0;
    *count = 0;
    if (!CheckJob(image, width, height, srcBits, dstBits)) {
        return;
    }
    if (dstBits == 1) {
        *palette = BilevelPalette();
        *count = *palette != 0 ? 2 : 0;
        return;
    }
    uint16_t produced = kQuantized;
    Owned quantized(srcBits == 24
                        ? QuantizePalette(image, width, height, &produced)
                        : QuantizeIndexed(image, width, height, srcBits, srcPalette, &produced));
    *palette = SixteenColours(quantized.get(), produced);
    *count = *palette != 0 ? 16 : 0;
}
