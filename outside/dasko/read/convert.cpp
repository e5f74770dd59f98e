// convert.cpp: the pixel conversions of convert.h, one loop per conversion.
#include "convert.h"

namespace dasko {

// Converts one row per call into the gray, RGB or one-byte-per-sample form, with the per-channel
// arithmetic taken from the inline helpers in convert.h. Alpha is composited over white and
// dropped, so the output holds fewer bytes per pixel than the input. Callers provide buffers for
// the full width, as no bounds are checked.
void RgbaToRgb(const uint8_t* rgba, uint8_t* rgb, size_t width, bool premultiplied) {
    for (size_t x = 0; x < width; ++x, rgba += 4, rgb += 3) {
        uint8_t a = rgba[3];
        for (int c = 0; c < 3; ++c) {
            rgb[c] = premultiplied ? PremultipliedOverWhite(rgba[c], a) : OverWhite(rgba[c], a);
        }
    }
}

void GrayAlphaToGray(const uint8_t* ga, uint8_t* gray, size_t width, bool premultiplied) {
    for (size_t x = 0; x < width; ++x, ga += 2) {
        gray[x] = premultiplied ? PremultipliedOverWhite(ga[0], ga[1]) : OverWhite(ga[0], ga[1]);
    }
}

void CmykToRgb(const uint8_t* cmyk, uint8_t* rgb, size_t width, bool inverted) {
    // XOR with 0xFF equals 255 - v, so a stored 255 becomes ink 0.
    const uint8_t flip = inverted ? 0xFF : 0x00;
    for (size_t x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        uint8_t k = static_cast<uint8_t>(cmyk[3] ^ flip);
        rgb[0] = InkToColor(static_cast<uint8_t>(cmyk[0] ^ flip), k);
        rgb[1] = InkToColor(static_cast<uint8_t>(cmyk[1] ^ flip), k);
        rgb[2] = InkToColor(static_cast<uint8_t>(cmyk[2] ^ flip), k);
    }
}

void UnpackSamples(const uint8_t* packed, uint8_t* out, size_t width, uint32_t bits) {
    if (bits >= 8) {
        for (size_t x = 0; x < width; ++x) {
            out[x] = packed[x];
        }
        return;
    }
    const uint32_t perByte = 8 / bits;
    const uint32_t mask = (1u << bits) - 1u;
    for (size_t x = 0; x < width; ++x) {
        uint32_t byte = packed[x / perByte];
        // The leftmost sample sits in the highest bits: with 2 bits, x = 5 reads byte 1 with shift
        // 8 - 2 * 2 = 4.
        uint32_t shift = 8 - bits * static_cast<uint32_t>(x % perByte + 1);
        out[x] = static_cast<uint8_t>((byte >> shift) & mask);
    }
}

} // namespace dasko
