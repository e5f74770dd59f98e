// quantize.h: the median-cut palette quantizer for 24-bit images.
//
// Offers: QuantizePalette, QuantizeWith, and the
// records ColorBox and QuantizerWork. The decisions and tie-breaks are described
// at the top of quantize.cpp.
#pragma once

#include <cstdint>

#include "w32/w32.h"

// One box of the median cut, over the colour-list entries first..last.
struct ColorBox {
    uint16_t first; // index of the box's first colour-list entry
    uint16_t last;  // index of its last entry (inclusive)
    uint64_t total; // sum of the entries' counts (64-bit: counters saturate at 65535)
    uint8_t rMin, rMax, gMin, gMax, bMin, bMax; // 5-bit component ranges
    uint8_t axis;                               // split axis: 0 red, 1 green, 2 blue
    uint8_t rMean, gMean, bMean;                // count-weighted mean 5-bit components
};

// Box status values (one u16 per slot); any other value is the slot's own index,
// a box that may still be split.
constexpr uint16_t kBoxFree = 0xFFFF;
constexpr uint16_t kBoxSingle = 0xFFFE;

// The working record of one quantization: handles of its movable blocks.
struct QuantizerWork {
    HGLOBAL histogram; // 32768 u16 counters, one per 15-bit key
    HGLOBAL boxes;     // N ColorBox slots
    HGLOBAL status;    // N u16 box states
    HGLOBAL list;      // colour list: one entry (key u16, count u16) per distinct key
    uint16_t distinct; // number of distinct keys (at most 32768)
    uint16_t boxCount; // number of live boxes
};

// Palette of at most *colors entries for a 24-bit image.
//   image: in, handle of width x height 24-bit pixels (rows of rowBytes(width, 24));
//   width, height: pixels (u32);
//   colors: in, N, the largest number of colours wanted; out, the number produced.
// Returns the palette handle (3 x N bytes, zero-filled; entries beyond the produced
// count stay 0), or 0 when no palette could be built: the image block is missing or
// smaller than its rows, or the palette block or any working memory of the median
// cut cannot be allocated. *colors is then unchanged, and the caller has no
// palette to map with: the conversion that asked for it fails.
HGLOBAL QuantizePalette(HGLOBAL image, uint32_t width, uint32_t height, uint16_t* colors);

// A 5-bit component as it goes into the palette: 0 stays 0, else 8c + 7.
constexpr uint8_t ExpandComponent5(uint32_t c) {
    return c == 0 ? uint8_t{0} : static_cast<uint8_t>(8 * c + 7);
}

namespace qv::color {

// Number of 15-bit colour keys, and the key of an 8-bit colour.
constexpr uint32_t kColorKeys = 32768;
constexpr uint32_t ColorKey(uint32_t r, uint32_t g, uint32_t b) {
    return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
}

// Fills a zeroed histogram (kColorKeys saturating u16 counters) from some picture.
using HistogramFill = void (*)(const void* context, uint16_t* histogram);

// The whole median cut with a histogram made by `fill`: creates the QuantizerWork,
// fills its histogram, cuts, and releases the work.
//   colors: in N, out the number produced; palette: out, room for N entries.
// Returns 0, or -1 when its working memory cannot be had (palette untouched).
int32_t MedianCutOver(HistogramFill fill, const void* context, uint16_t* colors, uint8_t* palette);

// A locked 24-bit image: the context QuantizeWith hands to its fill.
struct Image24 {
    const uint8_t* image;
    uint32_t rowBytes;
    uint32_t width;
    uint32_t height;
};

// QuantizePalette with the histogram made by `fill` from an Image24 (QuantizePalette
// counts row by row; the plain form in oracles/ pixel by pixel). Same results and
// failures as QuantizePalette.
HGLOBAL QuantizeWith(HGLOBAL image, uint32_t width, uint32_t height, uint16_t* colors,
                     HistogramFill fill);

// Adds one pixel of colour key `key` to a histogram, saturating at 65535.
inline void CountKey(uint16_t* histogram, uint32_t key) {
    uint16_t& c = histogram[key];
    c = static_cast<uint16_t>(c + (c != 0xFFFF ? 1 : 0));
}

} // namespace qv::color
