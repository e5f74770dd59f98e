// paint.h: a DC's pen and brush as paints for a bitmap (paint.cpp).
#pragma once

#include "gdi/surface.h"

namespace w32::gdi {

const Pen& PenOf(const Dc& dc);
const Brush& BrushOf(const Dc& dc);
const LOGFONTA& FontOf(const Dc& dc);

// The pixel value of a colour value on the bitmap.
uint32_t DevicePixel(const Dc& dc, const Bitmap& bm, COLORREF c);
// The DC's brush (or the given brush) as a paint for bm.
Paint BrushPaint(const Dc& dc, const Bitmap& bm);
Paint BrushPaintOf(const Dc& dc, const Bitmap& bm, const Brush& b);
// A solid paint of the colour.
Paint SolidPaint(const Dc& dc, const Bitmap& bm, COLORREF c);

} // namespace w32::gdi
