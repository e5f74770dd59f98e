// dither_common.h: what the three dithering files share: the fixed colours, the
// checks of a job, the gray conversion, and the two matching palettes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "w32/w32.h"

namespace qv::color::dither {

// Appended to the median-cut colours of a 16-colour matching palette, in this order.
constexpr uint8_t kFixedColours[8][3] = {{255, 255, 255}, {255, 255, 0}, {255, 0, 255},
                                         {0, 255, 255},   {255, 0, 0},   {0, 255, 0},
                                         {0, 0, 255},     {0, 0, 0}};
// The matching palette of a 1-bit target: the file's two entries.
constexpr uint8_t kBilevel[2][3] = {{0, 0, 0}, {255, 255, 255}};
constexpr uint32_t kQuantized = 8; // median-cut colours of a 16-colour palette

inline uint8_t Clamp(int32_t v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// True when the depths are supported and the source block holds its rows (and a
// 24-bit row of the width fits in 32 bits).
bool CheckJob(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits, int16_t dstBits);

// Each pixel of a 24-bit row becomes gray (3r + 6g + b) / 10 in all three bytes.
void GrayRow(uint8_t* row, uint32_t width);

// The 16-entry matching palette from the quantized colours; 0 when there are none
// (the quantization failed) or its block cannot be had.
HGLOBAL SixteenColours(HGLOBAL quantized, uint16_t produced);
// The 2-entry matching palette black, white; 0 when its block cannot be had.
HGLOBAL BilevelPalette();

// The plain dithering of a full 24-bit copy (DiffuseRowError row pair by row pair,
// gray first for a 1-bit target) into `palette`, then its pixel-by-pixel mapping.
// copy: in/out, diffused in place. Returns the image at dstBits, 0 when memory runs
// out.
HGLOBAL DiffuseAndMap(HGLOBAL copy, uint32_t width, uint32_t height, int16_t dstBits,
                      HGLOBAL palette, uint32_t count);

} // namespace qv::color::dither
