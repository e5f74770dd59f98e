// geometry.h: the output geometry: how many pixels wide and high the written
// picture is, at which resolution and depth, from the BmpJob and the source's size
// and resolution.
//
// Whole pixels: every truncation to a whole number here and in the callers counts
// a value that lies less than 1e-6 below a whole number as that number, so that
// products such as 100 x (29 / 100) give 29, not 28. Genuinely fractional values
// truncate toward zero (75.5 gives 75).
//
// Offers: WholeTrunc, ToWholePixels, FitToBox, ComputeOutputGeometry.
#pragma once

#include <cstdint>

#include "bmp/bmp_job.h"

namespace qv {

inline constexpr double kWholeTolerance = 1e-6;

// v truncated toward zero, a value within kWholeTolerance of the next whole number
// (away from zero) counting as that number. NaN and infinities pass through.
double WholeTrunc(double v);

// WholeTrunc(v) as a pixel count. False (and *out 0) when it is negative, not a
// number, or above 0xFFFFFFFF.
bool ToWholePixels(double v, uint32_t* out);

// Fits the source's aspect ratio into the job's width x height inches at its
// resolution, shrinking one side by whole pixels.
//   sourceWidth, sourceHeight: in, any unit (only their ratio counts);
//   boxWidth, boxHeight: out, inches.
void FitToBox(const BmpJob& job, double sourceWidth, double sourceHeight, double* boxWidth,
              double* boxHeight);

// width, height: in, the source size (inches when a source resolution is given, else
//   pixels); out, the output size in pixels (not yet whole).
// bits: in/out, the depth; becomes the color format's depth (1, 4, 8, 24), unchanged
//   for an unknown format.
// resolution: in/out, may be null; in, the source's pels per inch (0: none); out, the
//   output's horizontal pels per inch when the record has one.
// job: in/out; its width, height, xResolution and yResolution are updated, its
//   displayMetrics asked at most once.
void ComputeOutputGeometry(BmpJob* job, double* width, double* height, uint16_t* bits,
                           uint32_t* resolution);

} // namespace qv
