// jpeg_layout.h: JPEG decisions that do not depend on the decoder (jpeg_layout.cpp),
// shared by the libjpeg reader and the Windows reader.
#ifndef DASKO_READ_JPEG_LAYOUT_H
#define DASKO_READ_JPEG_LAYOUT_H

#include "reader_internal.h"

namespace dasko {

// Sampling factors of one frame component.
struct JpegComponent {
    uint32_t h, v;
};

// The coefficient memory of a multi-scan (progressive or non-interleaved) decode:
// every block of every component, 64 of 2 bytes, in whole MCUs (libjpeg's own
// padding).
uint64_t JpegCoefficientBytes(uint32_t width, uint32_t height, const JpegComponent* comps,
                              uint32_t count);

// The JFIF density: unit 1 is dots per inch, 2 dots per centimetre; unit 0 (a pixel
// shape only), other units and zero densities state no resolution.
void SetJfifResolution(DaskoPictureInfo& info, uint32_t unit, uint32_t xDensity, uint32_t yDensity);

} // namespace dasko

#endif // DASKO_READ_JPEG_LAYOUT_H
