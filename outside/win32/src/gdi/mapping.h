// mapping.h: logical to device coordinates of a DC (mapping.cpp).
#pragma once

#include "gdi/internal.h"

namespace w32::gdi {

// a * b / c rounded half away from zero, in 64 bits; c == 0 gives 0. The result
// saturates to the 32-bit range.
int32_t MulDivRound(int64_t a, int64_t b, int64_t c);

Point ToDevice(const DcAttrs& a, Point p);
int32_t ToDeviceX(const DcAttrs& a, int32_t x);
int32_t ToDeviceY(const DcAttrs& a, int32_t y);
// A distance along x or y (pen widths, font heights): scaled, absolute value.
int32_t ScaleX(const DcAttrs& a, int32_t d);
int32_t ScaleY(const DcAttrs& a, int32_t d);
Point ToLogical(const DcAttrs& a, Point p);
// A logical rectangle in device coordinates, normalised (left <= right, top <= bottom).
Rect ToDeviceRect(const DcAttrs& a, Rect r);

} // namespace w32::gdi
