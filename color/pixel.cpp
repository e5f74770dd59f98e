// pixel.cpp: row sizes and single-pixel access in the image row layout.
//
// The byte of pixel x is at trunc(bits / 8 * x) in its row, computed in floating
// point as the plain form of the layout; the bit position is (bits * x) mod 8.
#include "color/pixel.h"

#include <cmath>

#include "base/size_math.h"
#include "color/palette_map.h"

// Sizes rows and whole images through the checked helpers in qv, and reads or writes a single
// pixel inside a packed row. GetPixelValue and PutPixelValue both find the byte with PixelOffset
// and derive the bit position the same way, so they address the same bits. Neither checks the
// coordinates.
bool ImageRowBytes(uint32_t width, uint32_t bits, uint32_t* out) {
    return qv::RowBytes(width, bits, out);
}

bool ImageBytes(uint32_t width, uint32_t height, uint32_t bits, size_t* out) {
    *out = 0;
    uint32_t rowBytes = 0;
    uint64_t total = 0;
    // The row size must succeed before it is multiplied by the height; either failure leaves *out
    // at the 0 set above.
    if (!qv::RowBytes(width, bits, &rowBytes) || !qv::ImageBytes(rowBytes, height, &total)) {
        return false;
    }
    *out = static_cast<size_t>(total);
    return true;
}

namespace {

// Address of the byte that holds pixel (x, y).
size_t PixelOffset(uint32_t rowBytes, uint32_t x, uint32_t y, uint32_t bits) {
    // At depths 1, 4, 8 and 24 the factor is 0.125, 0.5, 1 or 3, exact in a double, so truncation
    // gives the true byte: 4 bits, x = 5 gives 2.5, byte 2.
    const double inRow = std::trunc(static_cast<double>(bits) / 8.0 * static_cast<double>(x));
    return size_t{y} * rowBytes + static_cast<size_t>(inRow);
}

} // namespace

uint32_t GetPixelValue(const uint8_t* image, uint32_t rowBytes, uint32_t x, uint32_t y,
                       uint32_t bits) {
    const uint8_t* p = image + PixelOffset(rowBytes, x, y, bits);
    const uint32_t bit = static_cast<uint32_t>((uint64_t{bits} * x) % 8);
    switch (bits) {
    case 1:
        // Bit 0 is the leftmost pixel: x = 10 lies in byte 1 at bit 2, so the shift is 5.
        return (p[0] >> (7 - bit)) & 1u;
    case 4:
        return bit == 0 ? uint32_t{p[0]} >> 4 : uint32_t{p[0]} & 15u;
    case 8:
        return p[0];
    case 24:
        return PackColor(p[0], p[1], p[2]);
    default:
        return 0;
    }
}

void PutPixelValue(uint8_t* image, uint32_t rowBytes, uint32_t x, uint32_t y, uint32_t bits,
                   uint32_t value, const uint32_t* map, const uint8_t* palette, uint32_t count) {
    uint32_t v = value;
    if (map != nullptr) {
        // A map takes precedence over the palette, and value must be a valid index into it.
        v = map[value];
    } else if (palette != nullptr && bits < 24) {
        v = NearestPaletteIndex(static_cast<int32_t>(value >> 24),
                                static_cast<int32_t>((value >> 16) & 255u),
                                static_cast<int32_t>((value >> 8) & 255u), palette, count);
    }
    uint8_t* p = image + PixelOffset(rowBytes, x, y, bits);
    const uint32_t bit = static_cast<uint32_t>((uint64_t{bits} * x) % 8);
    switch (bits) {
    case 1: {
        const uint32_t mask = 1u << (7 - bit);
        // Clears only this pixel's bit before setting it, so the seven neighbours survive.
        p[0] = static_cast<uint8_t>((p[0] & ~mask) | ((v & 1u) << (7 - bit)));
        break;
    }
    case 4:
        if (bit == 0) {
            p[0] = static_cast<uint8_t>((p[0] & 0x0Fu) | ((v & 15u) << 4));
        } else {
            p[0] = static_cast<uint8_t>((p[0] & 0xF0u) | (v & 15u));
        }
        break;
    case 8:
        p[0] = static_cast<uint8_t>(v & 255u);
        break;
    case 24:
        p[0] = static_cast<uint8_t>(v >> 24);
        p[1] = static_cast<uint8_t>((v >> 16) & 255u);
        p[2] = static_cast<uint8_t>((v >> 8) & 255u);
        break;
    default:
        break;
    }
}
