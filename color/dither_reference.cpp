// dither_reference.cpp: the plain dithering: the picture is expanded to a full 24-bit
// copy, every row pair goes through DiffuseRowError (gray first for a 1-bit target),
// and the copy is mapped pixel by pixel to the matching palette. DitherWithPalette
// falls back to it; the plain DitherReduce built on it is in oracles/.
#include <cstring>

#include "color/dither.h"
#include "color/dither_common.h"
#include "color/memory.h"
#include "color/palette_map.h"
#include "color/pixel.h"

using qv::color::Locked;
using qv::color::Owned;
using namespace qv::color::dither;

namespace {

// The diffusion of one row; nearest(r, g, b) is the palette search, and indices
// (when not null) receives every pixel's entry.
template <typename Nearest>
void DiffuseRow(uint8_t* row, uint8_t* next, const uint8_t* palette, uint32_t width,
                Nearest nearest, uint32_t* indices) {
    if (width == 0) {
        return;
    }
    for (uint32_t x = 0; x + 1 < width; ++x) {
        uint8_t* p = row + 3 * size_t{x};
        const uint32_t i = nearest(p[0], p[1], p[2]);
        const uint8_t* entry = palette + 3 * size_t{i};
        for (uint32_t c = 0; c < 3; ++c) {
            const int32_t e = int32_t{p[c]} - int32_t{entry[c]};
            const int32_t e8 = e / 8;
            const int32_t e716 = (7 * e) / 16;
            p[c] = entry[c];
            p[3 + c] = Clamp(p[3 + c] + e716);
            if (next != nullptr) {
                uint8_t* q = next + 3 * size_t{x} + c;
                q[0] = Clamp(q[0] + (e716 - e8));
                if (x > 0) {
                    q[-3] = Clamp(q[-3] + (e716 - 2 * e8));
                }
                q[3] = Clamp(q[3] + (e716 - 3 * e8));
            }
        }
        if (indices != nullptr) {
            indices[x] = i;
        }
    }
    uint8_t* p = row + 3 * (size_t{width} - 1);
    const uint32_t i = nearest(p[0], p[1], p[2]);
    std::memcpy(p, palette + 3 * size_t{i}, 3);
    if (indices != nullptr) {
        indices[width - 1] = i;
    }
}

} // namespace

void DiffuseRowError(uint8_t* row, uint8_t* next, const uint8_t* palette, uint32_t width,
                     uint32_t count) {
    DiffuseRow(
        row, next, palette, width,
        [&](uint32_t r, uint32_t g, uint32_t b) {
            return NearestPaletteIndex(static_cast<int32_t>(r), static_cast<int32_t>(g),
                                       static_cast<int32_t>(b), palette, count);
        },
        nullptr);
}

namespace {

// Diffuses a full 24-bit image in place, row pair by row pair.
void DiffuseImage(uint8_t* image, uint32_t rowBytes, uint32_t width, uint32_t height,
                  int16_t dstBits, const uint8_t* palette, uint32_t count) {
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = image + size_t{y} * rowBytes;
        uint8_t* next = y + 1 < height ? row + rowBytes : nullptr;
        if (dstBits == 1) {
            if (y == 0) {
                GrayRow(row, width);
            }
            if (next != nullptr) {
                GrayRow(next, width);
            }
        }
        DiffuseRowError(row, next, palette, width, count);
    }
}

} // namespace

HGLOBAL qv::color::dither::DiffuseAndMap(HGLOBAL copy, uint32_t width, uint32_t height,
                                         int16_t dstBits, HGLOBAL palette, uint32_t count) {
    {
        Locked image(copy);
        Locked pal(palette);
        if (image.get() == nullptr || pal.get() == nullptr) {
            return 0;
        }
        uint32_t rowBytes = 0;
        ImageRowBytes(width, 24, &rowBytes);
        const auto entries = static_cast<uint32_t>(std::min<size_t>(count, pal.size() / 3));
        DiffuseImage(image.get(), rowBytes, width, height, dstBits, pal.get(), entries);
    }
    return MapToPaletteReference(copy, width, height, 24, dstBits, 0, palette, count);
}

HGLOBAL DitherWithPaletteReference(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits,
                                   int16_t dstBits, HGLOBAL srcPalette, HGLOBAL palette,
                                   uint32_t count) {
    if (!CheckJob(image, width, height, srcBits, dstBits) || palette == 0) {
        return 0;
    }
    Owned copy(MapToPaletteReference(image, width, height, srcBits, 24, srcPalette, 0, 0));
    if (copy.get() == 0) {
        return 0;
    }
    return DiffuseAndMap(copy.get(), width, height, dstBits, palette, count);
}
