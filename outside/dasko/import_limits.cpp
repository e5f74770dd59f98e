// import_limits.cpp: LargestOutput and ImportLimits (see import_limits.h).
#include "import_limits.h"

#include <cmath>

#include "vornex32/vornex32.h"

namespace dasko {
namespace {

constexpr int32_t kQueryResolution = 16; // x and y pixels per inch, 0 and 0 for the source's
constexpr int32_t kQuerySize = 17;       // width and height in inches, zeros for the source's

uint32_t Pixels(double inches, int32_t ppi) {
    const double px = std::ceil(inches * ppi);
    return px >= 1 && px <= 4294967295.0 ? static_cast<uint32_t>(px) : 0;
}

} // namespace

void LargestOutput(HGLOBAL setup, uint32_t* width, uint32_t* height) {
    *width = *height = 0;
    int32_t res[2] = {0, 0};
    double size[2] = {0, 0};
    if (setup == 0 || VxSetupQuery(setup, kQueryResolution, 0, nullptr, res, 0) != 0 ||
        VxSetupQuery(setup, kQuerySize, 0, nullptr, size, 0) != 0) {
        return;
    }
    if (res[0] <= 0 || res[1] <= 0 || !(size[0] > 0) || !(size[1] > 0)) {
        return;
    }
    const uint32_t w = Pixels(size[0], res[0]), h = Pixels(size[1], res[1]);
    if (w != 0 && h != 0) {
        *width = w;
        *height = h;
    }
}

DaskoLimits ImportLimits(HGLOBAL setup, uint32_t maxSide) {
    DaskoLimits limits{};
    limits.maxSide = maxSide;
    limits.maxBytes = VxMemoryLimit();
    LargestOutput(setup, &limits.minWidth, &limits.minHeight);
    return limits;
}

} // namespace dasko
