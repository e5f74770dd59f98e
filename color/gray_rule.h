// gray_rule.h: the two tests of the nearest-palette gray rule, shared by the full
// search (palette_map.cpp) and the cell cache (nearest.h).
//
// A colour is gray when its three components lie within kGrayTolerance of each
// other; an entry is gray only when its components are equal. A gray colour takes
// the nearest gray entry only when that entry lies within kGrayTolerance of it on
// every component; otherwise it takes the nearest entry of all.
#pragma once

#include <cstdint>

namespace qv::color {

inline constexpr int32_t kGrayTolerance = 4;

inline bool WithinTolerance(int32_t a, int32_t c) {
    return a - c <= kGrayTolerance && c - a <= kGrayTolerance;
}

// (r, g, b) counts as gray.
inline bool IsGrayColour(int32_t r, int32_t g, int32_t b) {
    return WithinTolerance(r, g) && WithinTolerance(g, b) && WithinTolerance(r, b);
}

// The entry (3 bytes red, green, blue) lies within the tolerance of (r, g, b) on
// every component.
inline bool WithinGrayTolerance(int32_t r, int32_t g, int32_t b, const uint8_t* entry) {
    return WithinTolerance(r, entry[0]) && WithinTolerance(g, entry[1]) &&
           WithinTolerance(b, entry[2]);
}

} // namespace qv::color
