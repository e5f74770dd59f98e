// resample.h: nearest-neighbour resampling of an image to another size.
//
// Offers: ResampleImage, qv::color::ResampleWith. The row and column rules are
// described at the top of resample.cpp.
#pragma once

#include <cstdint>

#include "platform/win32.h"

// New image of dstWidth x dstHeight pixels at the same depth (indices stay indices).
//   image: in, handle of srcWidth x srcHeight pixels; bits: 1, 4, 8 or 24;
//   srcWidth, srcHeight, dstWidth, dstHeight: pixels (u32; a zero size gives 0).
// Each axis shrinks (decimation) or grows (repetition) on its own. Returns the new
// zero-filled image with the copied pixels, 0 when memory runs out or bits is
// unsupported. The source is not changed.
HGLOBAL ResampleImage(HGLOBAL image, uint32_t bits, uint32_t srcWidth, uint32_t srcHeight,
                      uint32_t dstWidth, uint32_t dstHeight);

namespace qv::color {

// ResampleImage with the form chosen: fast = false takes the plain form for every
// picture (pixel by pixel through GetPixelValue and PutPixelValue, which ResampleImage
// falls back to when its position lists cannot be had; the oracles call it so).
HGLOBAL ResampleWith(HGLOBAL image, uint32_t bits, uint32_t srcWidth, uint32_t srcHeight,
                     uint32_t dstWidth, uint32_t dstHeight, bool fast);

} // namespace qv::color
