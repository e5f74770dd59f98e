// raster_image_source.cpp: RasterImageSource (see raster_image_source.h).
//
// Conversion choices (s = the image's bits, t = the output's):
// - SOURCE_OPEN, s > t: a new palette: median cut when s is 24 and t is 8 or more,
//   else the dithering's matching palette; it fills the band writer's palette and a
//   copy is kept as the target palette. s <= t: the image's own 2^s palette entries
//   start the output palette (the rest stays zero) and are kept as the target.
// - SOURCE_BAND: shrink first (either side larger than the output: one resampling to
//   the output size), then convert (Floyd-Steinberg below 8 bits when reducing, else
//   palette mapping), then enlarge when no shrink ran and a side is smaller. The
//   whole image comes back each time; with nothing to do, the image itself.
// - A palette that is needed but cannot be had (the quantizer's or the dithering's
//   fails, or its copy cannot be allocated) ends SOURCE_OPEN with 0 rows: mapping
//   without it would write a picture of wrong colors as if it had succeeded.
#include "raster/raster_image_source.h"

#include <cstring>

#include "color/color.h"
#include "platform/result_codes.h"
#include "raster/raster_driver.h"

namespace qv {
namespace {

bool SupportedDepth(uint32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

// A new block holding the first count entries of palette; 0 when it cannot be had.
HGLOBAL CopyPalette(const uint8_t* palette, uint32_t count) {
    const HGLOBAL h = GlobalAlloc(GHND, size_t{3} * (count != 0 ? count : 1)); // <= 256 entries
    void* p = h != 0 ? GlobalLock(h) : nullptr;
    if (p == nullptr) {
        if (h != 0) {
            GlobalFree(h);
        }
        return 0;
    }
    std::memcpy(p, palette, size_t{3} * count);
    GlobalUnlock(h);
    return h;
}

// Makes the band writer's palette buffer hold at least count entries (under the same
// handle). False when it cannot grow.
bool EnsurePalette(ImageSourceState* state, uint32_t count) {
    if (state->palette == nullptr) {
        return false;
    }
    if (state->colors >= count) {
        return true;
    }
    const HGLOBAL h = GlobalHandle(state->palette);
    if (h == 0 || GlobalReAlloc(h, size_t{3} * count, GMEM_MOVEABLE | GMEM_ZEROINIT) == 0) {
        return false;
    }
    state->palette = static_cast<uint8_t*>(GlobalLock(h)); // still locked by the writer
    GlobalUnlock(h);
    return state->palette != nullptr;
}

// The output palette: count entries of palette into the writer's buffer and a copy.
// False when either cannot be had.
bool ChoosePalette(ImageSourceState* state, RasterSourceScratch* scratch, const uint8_t* palette,
                   uint32_t count) {
    if (!EnsurePalette(state, count)) {
        return false;
    }
    std::memcpy(state->palette, palette, size_t{3} * count);
    state->colors = static_cast<uint16_t>(count);
    scratch->targetPalette = CopyPalette(palette, count);
    return scratch->targetPalette != 0;
}

uint32_t Describe(const RasterImageDescriptor* desc, ImageSourceInfo* info) {
    info->width = desc->widthValue;
    info->height = desc->heightValue;
    info->resolution = desc->resolution;
    if (desc->resolution != 0) {
        info->width /= desc->resolution;
        info->height /= desc->resolution;
    }
    info->pixelOrder = 1;
    return 0;
}

uint32_t Open(ImageSourceState* state, const ImageSourceRequest* request) {
    const auto* desc = static_cast<const RasterImageDescriptor*>(state->context);
    state->sourceHandle = GlobalAlloc(GHND, sizeof(RasterSourceScratch)); // one record
    auto* scratch = state->sourceHandle != 0
                        ? static_cast<RasterSourceScratch*>(GlobalLock(state->sourceHandle))
                        : nullptr;
    if (scratch == nullptr) {
        if (state->sourceHandle != 0) {
            GlobalFree(state->sourceHandle);
            state->sourceHandle = 0;
        }
        RecordError(static_cast<int16_t>(ERR_STREAM));
        return 0;
    }
    const uint32_t s = desc->bitCount;
    const uint32_t t = state->bitCount;
    if (!SupportedDepth(s) || !SupportedDepth(t)) {
        GlobalUnlock(state->sourceHandle);
        return 0;
    }
    bool chosen = true;
    if (s > t) {
        uint16_t n = static_cast<uint16_t>(1u << t);
        HGLOBAL palette = 0;
        if (s == 24 && t >= 8) {
            palette = QuantizePalette(desc->imageHandle, desc->width, desc->height, &n);
        } else {
            PrepareDitherPalette(desc->imageHandle, desc->width, desc->height,
                                 static_cast<int16_t>(s), static_cast<int16_t>(t),
                                 desc->paletteHandle, &palette, &n);
        }
        const auto* p = palette != 0 ? static_cast<const uint8_t*>(GlobalLock(palette)) : nullptr;
        chosen = p != nullptr && GlobalSize(palette) >= size_t{3} * n &&
                 ChoosePalette(state, scratch, p, n);
        if (p != nullptr) {
            GlobalUnlock(palette);
        }
        if (palette != 0) {
            GlobalFree(palette);
        }
    } else if (desc->paletteHandle != 0 && state->palette != nullptr && state->colors > 0) {
        const uint32_t k = 1u << s;
        const auto* p = static_cast<const uint8_t*>(GlobalLock(desc->paletteHandle));
        chosen = p != nullptr && GlobalSize(desc->paletteHandle) >= size_t{3} * k &&
                 ChoosePalette(state, scratch, p, k);
        if (p != nullptr) {
            GlobalUnlock(desc->paletteHandle);
        }
    }
    GlobalUnlock(state->sourceHandle);
    return chosen ? request->height : 0;
}

// Replaces *current with next, freeing the old one unless it is kept.
void Replace(HGLOBAL* current, HGLOBAL next) {
    if (*current != 0 && *current != next) {
        GlobalFree(*current);
    }
    *current = next;
}

uint32_t Band(ImageSourceState* state) {
    const auto* desc = static_cast<const RasterImageDescriptor*>(state->context);
    auto* scratch = static_cast<RasterSourceScratch*>(GlobalLock(state->sourceHandle));
    if (scratch == nullptr) {
        return 0;
    }
    const uint32_t sw = desc->width;
    const uint32_t sh = desc->height;
    const uint32_t tw = state->width;
    const uint32_t th = state->height;
    const uint32_t s = desc->bitCount;
    const uint32_t t = state->bitCount;
    HGLOBAL r = 0;
    bool ran = false;
    bool failed = false;

    const bool shrink = sw > tw || sh > th;
    if (shrink) {
        r = ResampleImage(desc->imageHandle, s, sw, sh, tw, th);
        ran = true;
        failed = r == 0;
    }
    if (!failed && s != t) {
        const HGLOBAL current = r != 0 ? r : desc->imageHandle;
        const uint32_t w = shrink ? tw : sw;
        const uint32_t h = shrink ? th : sh;
        const auto sb = static_cast<int16_t>(s);
        const auto tb = static_cast<int16_t>(t);
        const HGLOBAL converted =
            t < 8 && t < s ? DitherWithPalette(current, w, h, sb, tb, desc->paletteHandle,
                                               scratch->targetPalette, state->colors)
                           : MapToPalette(current, w, h, sb, tb, desc->paletteHandle,
                                          scratch->targetPalette, state->colors);
        Replace(&r, converted);
        ran = true;
        failed = converted == 0;
    }
    if (!failed && !shrink && (sw < tw || sh < th)) {
        const HGLOBAL grown = ResampleImage(r != 0 ? r : desc->imageHandle, t, sw, sh, tw, th);
        Replace(&r, grown);
        ran = true;
        failed = grown == 0;
    }
    if (failed) {
        Replace(&r, 0);
    }
    Replace(&scratch->convertedImage, r);
    GlobalUnlock(state->sourceHandle);
    return HandleValue(ran ? r : desc->imageHandle);
}

uint32_t Close(ImageSourceState* state) {
    if (state->sourceHandle == 0) {
        return 1;
    }
    auto* scratch = static_cast<RasterSourceScratch*>(GlobalLock(state->sourceHandle));
    if (scratch != nullptr) {
        if (scratch->convertedImage != 0) {
            GlobalFree(scratch->convertedImage);
        }
        if (scratch->targetPalette != 0) {
            GlobalFree(scratch->targetPalette);
        }
    }
    GlobalFree(state->sourceHandle);
    state->sourceHandle = 0;
    return 1;
}

} // namespace

uint32_t WINAPI RasterImageSource(uint32_t message, uintptr_t a, uintptr_t b, uintptr_t /*c*/) {
    switch (message) {
    case SOURCE_DESCRIBE:
        return Describe(reinterpret_cast<const RasterImageDescriptor*>(a),
                        reinterpret_cast<ImageSourceInfo*>(b));
    case SOURCE_OPEN:
        return Open(reinterpret_cast<ImageSourceState*>(a),
                    reinterpret_cast<const ImageSourceRequest*>(b));
    case SOURCE_BAND:
        return Band(reinterpret_cast<ImageSourceState*>(a));
    case SOURCE_CLOSE:
        return Close(reinterpret_cast<ImageSourceState*>(a));
    default:
        return 0;
    }
}

} // namespace qv
