// size_math.h: the encoder's checked size arithmetic. Row strides, image sizes
// and file sizes are computed in 64 bits and refused when they leave the range a
// BMP file can describe (its size fields are 32 bits), so no size ever wraps.
//
// Offers: RowStride, RowBytes, ImageBytes, FileBytes, kMaxFileBytes.
#pragma once

#include <cstdint>

namespace qv {

// The largest file (and so the largest image, header or block) a BMP can describe.
inline constexpr uint64_t kMaxFileBytes = 0xFFFFFFFFu;

// Stored bytes of one row, in 64 bits and not yet held to a file's limits: bits x
// width rounded up to whole bytes, then to a multiple of 4. 0 when bits x width
// passes 2^63 - 1 (never for a 32-bit width and depth).
constexpr uint64_t RowStride(uint64_t width, uint64_t bits) {
    if (bits != 0 && width > (UINT64_MAX >> 1) / bits) {
        return 0;
    }
    return ((bits * width + 7) / 8 + 3) & ~uint64_t{3};
}

// Stored bytes of one row (RowStride) as a BMP holds it. width: any; bits: 1 to 32.
// False (and *out 0) when out of range.
constexpr bool RowBytes(uint32_t width, uint32_t bits, uint32_t* out) {
    *out = 0;
    if (bits == 0 || bits > 32) {
        return false;
    }
    const uint64_t bytes = RowStride(width, bits);
    if (bytes > kMaxFileBytes) {
        return false;
    }
    *out = static_cast<uint32_t>(bytes);
    return true;
}

// rowBytes x rows, refused above kMaxFileBytes.
constexpr bool ImageBytes(uint32_t rowBytes, uint32_t rows, uint64_t* out) {
    const uint64_t bytes = uint64_t{rowBytes} * rows;
    *out = bytes <= kMaxFileBytes ? bytes : 0;
    return bytes <= kMaxFileBytes;
}

// headerBytes + imageBytes, refused above kMaxFileBytes.
constexpr bool FileBytes(uint64_t headerBytes, uint64_t imageBytes, uint32_t* out) {
    const bool ok = headerBytes <= kMaxFileBytes && imageBytes <= kMaxFileBytes &&
                    headerBytes + imageBytes <= kMaxFileBytes;
    *out = ok ? static_cast<uint32_t>(headerBytes + imageBytes) : 0;
    return ok;
}

} // namespace qv
