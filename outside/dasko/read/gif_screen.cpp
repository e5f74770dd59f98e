// gif_screen.cpp: the logical screen of gif_screen.h.
#include "gif_screen.h"

#include <algorithm>
#include <cstring>

namespace dasko {
namespace {

// Rounds up to a depth of 1, 2, 4 or 8 bits, so 5 entries give 4 and 17 give 8.
uint32_t BitsFor(uint32_t entries) {
    return entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8;
}

// The right and bottom edges are exclusive: left 2 with width 3 takes in x 2, 3 and 4. The sums
// are 64-bit, so an offset plus a size does not wrap.
bool Inside(const GifImage& d, int64_t x, int64_t y) {
    return x >= d.left && y >= d.top && x < d.left + d.width && y < d.top + d.height;
}

// Sets the screen pixels that the image does not cover to `background`.
void FillUncovered(const DaskoPictureInfo& info, const GifImage& d, uint8_t* screen,
                   uint8_t background) {
    for (uint32_t y = 0; y < info.height; ++y) {
        uint8_t* row = screen + size_t{y} * info.width;
        for (uint32_t x = 0; x < info.width; ++x) {
            if (!Inside(d, x, y)) {
                row[x] = background;
            }
        }
    }
}

} // namespace

DaskoResult GifScreenPrepare(Reader& r, GifScreen& g, const GifImage& image, const uint8_t* map,
                             uint32_t count) {
    DaskoPictureInfo& info = r.info;
    g.image = image;
    // An image far larger than the screen would be decoded only to be clipped: refuse
    // it by the same limits.
    if (image.width > 0 && image.height > 0) {
        DaskoResult res = CheckDimensions(r, image.width, image.height);
        if (res != DASKO_OK) {
            return res;
        }
    }
    // The ramp goes in before the colour map, so entries past the map's count stay gray i, i, i
    // when GifScreenFinish extends the palette to cover them.
    for (uint32_t i = 0; i < 256; ++i) {
        std::memset(g.palette + 3 * i, static_cast<int>(i), 3);
    }
    if (map != nullptr) {
        g.colors = std::min(count, 256u);
        std::memcpy(g.palette, map, size_t{g.colors} * 3);
    } else {
        // A full count leaves no room to append a white later, but entry 255 of the ramp is white
        // already, so the search in GifScreenFinish finds it.
        g.colors = 256;
    }
    g.covers = image.left == 0 && image.top == 0 && image.width >= info.width &&
               image.height >= info.height;
    // The screen: bounded by the dimension check, one byte a pixel. Rows are indices,
    // or RGB when an image that does not cover the screen leaves no white index.
    DaskoResult res = CheckBudget(r, uint64_t{info.width} * (g.covers ? 1 : 3),
                                  uint64_t{info.width} * info.height);
    if (res != DASKO_OK) {
        return res;
    }
    return BlockAlloc(g.screen, uint64_t{info.width} * info.height);
}

void GifScreenPlace(Reader& r, GifScreen& g, uint32_t row, const uint8_t* indices,
                    uint32_t* maxIndex) {
    const GifImage& d = g.image;
    // The maximum is taken over the whole row before clipping, so an index used only off screen
    // still enlarges the palette.
    for (uint32_t x = 0; x < d.width; ++x) {
        *maxIndex = std::max<uint32_t>(*maxIndex, indices[x]);
    }
    const int64_t y = d.top + row;
    if (y < r.info.height && d.left < r.info.width) {
        // Copies only what fits: on a screen 100 wide, a row of 20 at left 90 gives 10 pixels.
        const int64_t n = std::min<int64_t>(d.width, r.info.width - d.left);
        std::memcpy(g.screen.data + static_cast<size_t>(y) * r.info.width +
                        static_cast<size_t>(d.left),
                    indices, static_cast<size_t>(n));
    }
}

void GifScreenFinish(Reader& r, GifScreen& g, int transparent, uint32_t maxIndex) {
    DaskoPictureInfo& info = r.info;
    const bool hasTransparent = transparent >= 0 && transparent < 256;
    // Indices are bytes, so a maximum gathered by GifScreenPlace is at most 255 and entries at
    // most 256.
    uint32_t entries = std::max(g.colors, maxIndex + 1);
    if (hasTransparent) {
        // The transparent index may lie past the map: 4 colours with index 7 make 8 entries.
        entries = std::max(entries, static_cast<uint32_t>(transparent) + 1);
        std::memset(g.palette + 3 * transparent, 255, 3);
    }
    if (!g.covers) {
        int background = hasTransparent ? transparent : -1;
        if (background < 0 && entries < 256) {
            // The appended entry takes the next free index and counts towards the depth: with 4
            // entries the white becomes index 4, entries becomes 5 and sourceBits rises from 2 to
            // 4.
            background = static_cast<int>(entries++);
            std::memset(g.palette + 3 * background, 255, 3);
        }
        // Does work only when the palette is full and nothing is transparent.
        for (uint32_t i = 0; i < 256 && background < 0; ++i) {
            const uint8_t* c = g.palette + 3 * i;
            if (c[0] == 255 && c[1] == 255 && c[2] == 255) {
                background = static_cast<int>(i);
            }
        }
        g.rgb = background < 0; // no index can be white: rows expand to RGB
        if (!g.rgb) {
            FillUncovered(info, g.image, g.screen.data, static_cast<uint8_t>(background));
        }
    }
    // Copied only now, after the transparent and background entries have been set to white.
    std::memcpy(info.palette, g.palette, sizeof info.palette);
    if (g.rgb) {
        SetRowKind(info, DASKO_ROWS_RGB24);
    } else {
        SetRowKind(info, DASKO_ROWS_INDEX8);
        // A palette of one entry is stated as two, which BitsFor gives 1 bit.
        info.paletteSize = std::max(entries, 2u);
        info.sourceBits = BitsFor(info.paletteSize);
    }
}

void GifScreenRows(const Reader& r, const GifScreen& g, uint8_t* buffer, size_t stride,
                   uint32_t rows) {
    const size_t width = r.info.width;
    for (uint32_t i = 0; i < rows; ++i) {
        // nextRow is only read here, so the caller has to advance it between calls.
        const uint32_t y = r.nextRow + i;
        const uint8_t* src = g.screen.data + size_t{y} * width;
        uint8_t* dst = buffer + i * stride;
        if (!g.rgb) {
            std::memcpy(dst, src, width);
            continue;
        }
        for (size_t x = 0; x < width; ++x, dst += 3) {
            // In RGB mode FillUncovered did not run, so uncovered pixels hold no usable index and
            // are recognised by position instead.
            if (!Inside(g.image, static_cast<int64_t>(x), y)) {
                std::memset(dst, 255, 3);
            } else {
                std::memcpy(dst, g.palette + 3 * src[x], 3);
            }
        }
    }
}

} // namespace dasko
