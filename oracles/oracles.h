// oracles.h: the plain forms that the tests and benchmarks hold the fast encoder
// against; they give the same bytes. Not part of the filter module.
//
// Offers: EncodeRle8RowReference, EncodeRle4RowReference.
#pragma once

#include <cstdint>

namespace qv {

// As EncodeRle8Row and EncodeRle4Row (bmp/rle.h), byte by byte.
uint32_t EncodeRle8RowReference(uint32_t width, const uint8_t* row, uint8_t* out);
uint32_t EncodeRle4RowReference(uint32_t width, const uint8_t* row, uint8_t* out);

} // namespace qv
