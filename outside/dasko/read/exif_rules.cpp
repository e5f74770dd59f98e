// exif_rules.cpp: the rules on an EXIF block's values (ExifFactsFrom,
// ApplyExifFacts; see exif.h), whichever parser read the block.
//
// Decisions:
//  - Orientation: a whole value 1..8; anything else states none.
//  - Resolution: XResolution must be positive; YResolution defaults to it when it is
//    absent or not positive; the unit is inches (2, also when absent) or
//    centimetres (3); any other unit states none.
#include "exif.h"

#include <cmath>

namespace dasko {
namespace {

constexpr uint16_t kTagOrientation = 274;
constexpr uint16_t kTagXResolution = 282;
constexpr uint16_t kTagYResolution = 283;
constexpr uint16_t kTagResolutionUnit = 296;
constexpr double kUnitInch = 2;
constexpr double kUnitCentimetre = 3;

} // namespace

void ExifFactsFrom(ExifValue value, void* ctx, ExifFacts* facts) {
    double v = 0;
    if (value(ctx, kTagOrientation, &v) && v >= 1 && v <= 8 && v == std::floor(v)) {
        facts->orientation = static_cast<uint32_t>(v);
    }
    double x = 0, y = 0, unit = kUnitInch;
    if (!value(ctx, kTagXResolution, &x) || !(x > 0)) {
        return;
    }
    if (!value(ctx, kTagYResolution, &y) || !(y > 0)) {
        y = x;
    }
    if (!value(ctx, kTagResolutionUnit, &unit)) {
        unit = kUnitInch;
    }
    const double scale = unit == kUnitInch ? 1.0 : unit == kUnitCentimetre ? 2.54 : 0.0;
    if (scale > 0) {
        facts->hasResolution = 1;
        facts->xDpi = x * scale;
        facts->yDpi = y * scale;
    }
}

void ApplyExifFacts(const ExifFacts& facts, DaskoPictureInfo& info) {
    info.orientation = facts.orientation;
    if (info.hasResolution == 0 && facts.hasResolution != 0) {
        info.hasResolution = 1;
        info.xDpi = facts.xDpi;
        info.yDpi = facts.yDpi;
    }
}

} // namespace dasko
