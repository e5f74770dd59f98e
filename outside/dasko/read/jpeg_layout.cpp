// jpeg_layout.cpp: the decoder-independent JPEG decisions of jpeg_layout.h.
#include "jpeg_layout.h"

namespace dasko {
namespace {

uint64_t RoundUp(uint64_t v, uint64_t step) {
    // A step of 0 returns v unchanged, which keeps a zero sampling factor from dividing by zero.
    return step == 0 ? v : (v + step - 1) / step * step;
}

uint64_t DivRoundUp(uint64_t a, uint64_t b) {
    return b == 0 ? 0 : (a + b - 1) / b;
}

} // namespace

uint64_t JpegCoefficientBytes(uint32_t width, uint32_t height, const JpegComponent* comps,
                              uint32_t count) {
    // Starting at 1 keeps the divisors below above zero.
    uint32_t maxH = 1, maxV = 1;
    for (uint32_t i = 0; i < count; ++i) {
        maxH = comps[i].h > maxH ? comps[i].h : maxH;
        maxV = comps[i].v > maxV ? comps[i].v : maxV;
    }
    uint64_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // For width 100 and a largest factor of 2, a component with h 2 needs 200 / 16, so 13
        // blocks, padded to 14 below; one with h 1 needs 7.
        const uint64_t across = DivRoundUp(uint64_t{width} * comps[i].h, uint64_t{maxH} * 8);
        const uint64_t down = DivRoundUp(uint64_t{height} * comps[i].v, uint64_t{maxV} * 8);
        total += RoundUp(across, comps[i].h) * RoundUp(down, comps[i].v) * 64 * 2;
    }
    return total;
}

void SetJfifResolution(DaskoPictureInfo& info, uint32_t unit, uint32_t xDensity,
                       uint32_t yDensity) {
    const double scale = unit == 1 ? 1.0 : unit == 2 ? 2.54 : 0.0;
    // A density that states nothing leaves info's earlier resolution fields untouched.
    if (xDensity != 0 && yDensity != 0 && scale > 0) {
        info.hasResolution = 1;
        info.xDpi = xDensity * scale;
        info.yDpi = yDensity * scale;
    }
}

} // namespace dasko
