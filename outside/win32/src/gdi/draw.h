// draw.h: what the drawing functions share (draw_lines.cpp).
#pragma once

#include "gdi/paint.h"
#include "gdi/raster.h"

namespace w32::gdi {

// The pen's width in device pixels (at least 1) and whether it draws at all.
int32_t PenWidth(const Dc& dc);
bool PenNull(const Dc& dc);
// Strokes device points with the DC's pen; closed joins the last point to the first.
void StrokePoints(HDC h, Dc& dc, Target& t, const std::vector<Point>& pts, bool closed);
// Strokes a path given in sub-pixel device coordinates (arcs, ellipses).
void StrokePath(HDC h, Dc& dc, Target& t, const std::vector<PointD>& pts, bool closed);
// Device points of logical points.
std::vector<Point> DevicePoints(const DcAttrs& a, const POINT* pts, size_t n);
// Records a point list: count, then x, y pairs.
bool RecordPoints(Dc& dc, uint16_t fn, const POINT* pts, size_t n);

} // namespace w32::gdi
