// raster.h: the aliased rasterizer: span sets, polygon scan conversion, lines
// (raster_fill.cpp, raster_line.cpp).
//
// Coordinates are device pixels; a pixel (x, y) is sampled at the point (x, y),
// so a shape's edge through integer coordinates decides pixels exactly. A pixel
// on a left or top edge is inside, on a right or bottom edge outside.
#pragma once

#include "gdi/surface.h"

#include <utility>

namespace w32::gdi {

struct PointD {
    double x = 0, y = 0;
};

// Spans of a shape: for each row from top, x intervals [x0, x1), sorted and
// disjoint after Normalise().
struct Spans {
    int32_t top = 0;
    std::vector<std::vector<std::pair<int32_t, int32_t>>> rows;
    void Add(int32_t y, int32_t x0, int32_t x1);
    void Normalise();
    void Subtract(const Spans& other);
    void Merge(const Spans& other);
};

// Rows [clip.top, clip.bottom) limit every span set (the surface's bounds).
Spans NewSpans(const Rect& limit);
// The limit narrowed to the rows the points can reach (grown by margin pixels),
// so that a small shape on a large surface keeps a small span set.
Rect RowsOf(const std::vector<std::vector<PointD>>& contours, const Rect& limit, double margin = 1);
// Adds the contours' inside (fill mode ALTERNATE or WINDING) to out; several
// shapes added to one set overlap until Normalise() merges them.
void PolygonSpans(const std::vector<std::vector<PointD>>& contours, bool winding, const Rect& limit,
                  Spans& out);
// An ellipse centred at (cx, cy) with radii rx, ry as a closed contour.
std::vector<PointD> EllipseContour(double cx, double cy, double rx, double ry);
void PaintSpans(Target& t, const Spans& s, const Paint& p);
// The bounds in which drawing can have an effect: the target's clip bounds.
Rect Limit(const Target& t);

// A line of width 1 from a to b (the last pixel excluded), with the pen's dash
// style; phase carries the dash position from one segment to the next. Dash gaps
// are painted with gap (unless gapNone).
struct LineStyle {
    uint32_t style = PS_SOLID;
    uint32_t value = 0, gap = 0;
    bool gapNone = true;
    uint32_t phase = 0;
};
void ThinLine(Target& t, Point a, Point b, LineStyle& ls);
// A polyline of width w with round ends and joins, added to out (not normalised).
void WidePolylineSpans(const std::vector<PointD>& pts, bool closed, int32_t w, const Rect& limit,
                       Spans& out);

} // namespace w32::gdi
