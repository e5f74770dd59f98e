// raster_image_source.h: the raster path's ImageSource: the buffered image that
// IMAGE_END hands to the band writer, described, given an output palette, and
// delivered whole at the output size and depth.
#pragma once

#include <cstdint>

#include "bmp/image_source.h"
#include "platform/win32.h"

namespace qv {

// The source context that IMAGE_END builds. Width, height and resolution are 32-bit
// here (the image buffer may be wider or taller than 65535 pixels, and the units per
// inch can exceed 16 bits); nothing outside the raster driver reads this record.
struct RasterImageDescriptor {
    uint32_t bitCount;   // bits per pixel of the image
    uint32_t width;      // pixels
    uint32_t height;     // rows
    uint32_t resolution; // units per inch, 0 when none
    double widthValue;   // width as a double
    double heightValue;
    HGLOBAL paletteHandle; // 2^bitCount entries red, green, blue below 24 bits; else 0
    HGLOBAL imageHandle;   // the image buffer, bottom row first
};

// The source's own block, whose handle it keeps in the state's sourceHandle.
struct RasterSourceScratch {
    HGLOBAL convertedImage; // the image most recently made by SOURCE_BAND; 0 before
    HGLOBAL targetPalette;  // copy of the output palette chosen at SOURCE_OPEN, or 0
};

// The ImageSource form (image_source.h): message, then the descriptor (describe) or
// the ImageSourceState, then the message's arguments.
//   SOURCE_DESCRIBE: a = descriptor, b = ImageSourceInfo; 0.
//   SOURCE_OPEN: a = state, b = ImageSourceRequest; the request's height (one band),
//     0 when the scratch block cannot be had (ERR_STREAM recorded) or the image's
//     depth is not 1, 4, 8 or 24.
//   SOURCE_BAND: a = state; the whole image at the output size and depth (owned by
//     the source), 0 when a step produced nothing.
//   SOURCE_CLOSE: a = state; 1. Any other message: 0.
uint32_t WINAPI RasterImageSource(uint32_t message, uintptr_t a, uintptr_t b, uintptr_t c);

} // namespace qv
