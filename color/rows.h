// rows.h: whole-row pixel access, the row-by-row counterpart of GetPixelValue and
// PutPixelValue (same values, same stored bits).
//
// UnpackRow reads width pixels of one row into u32 values (indices, or packed
// colours at 24 bits); PackRow stores values into a zero-filled row, keeping the
// low bits that PutPixelValue keeps (v & 1, v & 15, v & 255, or the three colour
// bytes), so the padding of the row stays 0.
#pragma once

#include <cstdint>

namespace qv::color {

void UnpackRow(const uint8_t* row, uint32_t width, uint32_t bits, uint32_t* out);
void PackRow(const uint32_t* values, uint32_t width, uint32_t bits, uint8_t* row);

} // namespace qv::color
