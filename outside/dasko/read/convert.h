// convert.h: pixel conversions shared by the format readers: compositing over
// white, CMYK to RGB, widening packed samples, 16-bit to 8-bit.
//
// Compositing is exact integer arithmetic, (c*a + 255*(255-a) + 127) / 255 per
// channel; CMYK is ((255-C)*(255-K) + 127) / 255 for red (M for green, Y for blue).
// Both are rounded divisions by 255 of an integer in 0..65025.
#ifndef DASKO_READ_CONVERT_H
#define DASKO_READ_CONVERT_H

#include <cstddef>
#include <cstdint>

namespace dasko {

// 0..65025 divided by 255, rounded to nearest.
constexpr uint8_t Div255(uint32_t v) {
    return static_cast<uint8_t>((v + 127u) / 255u);
}

// Channel c with alpha a composited over white.
constexpr uint8_t OverWhite(uint8_t c, uint8_t a) {
    return Div255(uint32_t{c} * a + 255u * (255u - a));
}

// Premultiplied channel c with alpha a over white: c + (255 - a), clamped.
constexpr uint8_t PremultipliedOverWhite(uint8_t c, uint8_t a) {
    uint32_t v = uint32_t{c} + 255u - a;
    return static_cast<uint8_t>(v > 255u ? 255u : v);
}

// A colour from its ink and black amounts.
constexpr uint8_t InkToColor(uint8_t ink, uint8_t black) {
    return Div255((255u - ink) * (255u - black));
}

static_assert(OverWhite(0, 0) == 255 && OverWhite(0, 255) == 0 && OverWhite(100, 128) == 177);
static_assert(InkToColor(0, 0) == 255 && InkToColor(255, 0) == 0 && InkToColor(0, 255) == 0);

// RGBA (8-bit) rows to RGB over white; `premultiplied` when the colour is associated.
void RgbaToRgb(const uint8_t* rgba, uint8_t* rgb, size_t width, bool premultiplied);
// Gray and alpha (8-bit) to gray over white.
void GrayAlphaToGray(const uint8_t* ga, uint8_t* gray, size_t width, bool premultiplied);
// CMYK (8-bit) to RGB; `inverted` when the file stores 255 - ink.
void CmykToRgb(const uint8_t* cmyk, uint8_t* rgb, size_t width, bool inverted);
// Widens `width` packed samples of 1, 2 or 4 bits (most significant first) to bytes
// holding the sample values; bits 8 copies.
void UnpackSamples(const uint8_t* packed, uint8_t* out, size_t width, uint32_t bits);

} // namespace dasko

#endif // DASKO_READ_CONVERT_H
