// oracles.h: the plain forms that the tests and benchmarks hold the fast encoder
// against; they give the same bytes. Not part of the filter module.
//
// Offers: EncodeRle8RowReference, EncodeRle4RowReference (the bmp oracles,
// qv_bmp_oracles); QuantizePaletteReference, DitherReduceReference,
// ReduceColorsReference (the colour oracles, qv_color_oracles).
#pragma once

#include <cstdint>

#include "w32/w32.h"

// As QuantizePalette (color/quantize.h), the histogram pixel by pixel. Same results,
// same failures.
HGLOBAL QuantizePaletteReference(HGLOBAL image, uint32_t width, uint32_t height, uint16_t* colors);

// As DitherReduce (color/dither.h): a full 24-bit copy, DiffuseRowError, the plain
// quantizer and MapToPaletteReference.
HGLOBAL DitherReduceReference(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits,
                              int16_t dstBits, HGLOBAL srcPalette, HGLOBAL* palette);

// As ReduceColors (color/reduce.h), over the plain forms.
HGLOBAL ReduceColorsReference(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits,
                              int16_t dstBits, HGLOBAL* palette);

namespace qv {

// As EncodeRle8Row and EncodeRle4Row (bmp/rle.h), byte by byte.
uint32_t EncodeRle8RowReference(uint32_t width, const uint8_t* row, uint8_t* out);
uint32_t EncodeRle4RowReference(uint32_t width, const uint8_t* row, uint8_t* out);

} // namespace qv
