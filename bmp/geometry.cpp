// geometry.cpp: ComputeOutputGeometry, FitToBox and the whole-pixel rule (see
// geometry.h).
//
// Decisions: the source's own size counts only with sizeMode "Source" and a known
// source resolution; the source resolution counts only with resolutionMode
// "Source" and is capped at 400; the display metrics are read at most once per
// call. A zero resolution leaves the size as it came; a zero box gives a zero size.
#include "bmp/geometry.h"

#include <cmath>

#include "bmp/bmp_header.h"

namespace qv {
namespace {

constexpr uint32_t kMaxSourceResolution = 400;

// Asks the callback at most once, since both the size and the resolution step may need its
// figures. Without a callback the zeros stay, and a zero xPpi is what both steps read as no
// display.
struct DisplayMetrics {
    DisplayMetricsProc proc = nullptr;
    bool fetched = false;
    double width = 0, height = 0;
    uint16_t xPpi = 0, yPpi = 0;

    void Fetch() {
        if (!fetched) {
            if (proc != nullptr) {
                proc(&width, &height, &xPpi, &yPpi);
            }
            fetched = true;
        }
    }
};

// Clamps before narrowing, because a plain cast would turn 40000 into -25536; here it becomes
// 32767.
int16_t Resolution16(uint32_t v) {
    return static_cast<int16_t>(v > 0x7FFF ? 0x7FFF : v);
}

} // namespace

double WholeTrunc(double v) {
    if (!std::isfinite(v)) {
        return v;
    }
    const double magnitude = std::fabs(v);
    double whole = std::floor(magnitude);
    // Works on the magnitude so both signs behave alike: -2.9999999 has floor 2, lies 1e-7 below
    // 3, and comes out as -3.
    if (whole + 1.0 - magnitude < kWholeTolerance) {
        whole += 1.0;
    }
    return v < 0 ? -whole : whole;
}

bool ToWholePixels(double v, uint32_t* out) {
    *out = 0;
    const double whole = WholeTrunc(v);
    // Written as a negated range test because NaN fails both comparisons and so is refused along
    // with the infinities. It also keeps the cast below within range. A value such as -0.5
    // truncates to negative zero, passes, and gives 0.
    if (!(whole >= 0.0 && whole <= 4294967295.0)) {
        return false;
    }
    *out = static_cast<uint32_t>(whole);
    return true;
}

void FitToBox(const BmpJob& job, double sourceWidth, double sourceHeight, double* boxWidth,
              double* boxHeight) {
    const BmpJob& r = job;
    const double xRes = r.xResolution;
    const double yRes = r.yResolution;
    double bw = WholeTrunc(xRes * r.width);
    double bh = WholeTrunc(yRes * r.height);
    const double boxRatio = bw / bh;
    const double sourceRatio = sourceWidth / sourceHeight;
    if (sourceRatio < boxRatio) {
        // Only the excess is truncated, so the side stays whole. An 8 x 6 inch box at 100 per inch
        // is 800 x 600; a square source removes 200 from the width, giving 6 x 6 inches. A fitted
        // width of 599.5 has an excess of 200.5, removes 200, and leaves 600.
        bw -= WholeTrunc(bw - sourceRatio * bh);
    } else if (sourceRatio > boxRatio) {
        bh -= WholeTrunc(bh - bw / sourceRatio);
    }
    *boxWidth = bw / xRes;
    *boxHeight = bh / yRes;
}

void ComputeOutputGeometry(BmpJob* job, double* width, double* height, uint16_t* bits,
                           uint32_t* resolution) {
    BmpJob& r = *job;
    const uint32_t sourceRes = resolution != nullptr ? *resolution : 0;
    // Without a source resolution the incoming size is in pixels, so it cannot replace a box held
    // in inches; the job's own box then stays in use.
    const bool sourceSize = r.sizeMode == kSizeSource && sourceRes != 0;
    DisplayMetrics display;
    display.proc = r.displayMetrics;

    if (sourceSize) {
        r.width = *width;
        r.height = *height;
    } else if (r.sizeMode == kSizeScreen) {
        display.Fetch();
        if (display.xPpi != 0) {
            r.width = display.width;
            r.height = display.height;
        }
    }

    if (r.resolutionMode == kResSource && sourceRes != 0) {
        const int16_t res =
            Resolution16(sourceRes < kMaxSourceResolution ? sourceRes : kMaxSourceResolution);
        r.xResolution = res;
        r.yResolution = res;
    } else if (r.resolutionMode == kResScreen) {
        display.Fetch();
        if (display.xPpi != 0) {
            r.xResolution = Resolution16(display.xPpi);
            r.yResolution = Resolution16(display.xPpi);
        }
    }

    double boxWidth = r.width;
    double boxHeight = r.height;
    // Runs after both choices above because FitToBox reads the updated box and resolution from the
    // job. The source's own size already has the right ratio and needs no fitting.
    if (!sourceSize) {
        FitToBox(r, *width, *height, &boxWidth, &boxHeight);
    }

    // With a zero xResolution the fitted width is 0 / 0, so this test keeps that NaN out of the
    // results.
    if (r.xResolution != 0) {
        *width = r.xResolution * boxWidth;
        *height = r.yResolution * boxHeight;
        if (resolution != nullptr) {
            *resolution = static_cast<uint32_t>(static_cast<int32_t>(r.xResolution));
        }
    }

    uint16_t formatBits = 0;
    uint32_t paletteCount = 0;
    if (LookupColorFormat(r.colorFormat, &formatBits, &paletteCount)) {
        *bits = formatBits;
    }
}

} // namespace qv
