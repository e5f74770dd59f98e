// raster_edges.h: the edges of polygon scan conversion, shared by the plain fill
// (raster_fill.cpp, the one that sorts every row's crossings) and the sweep fill
// (raster_sweep.cpp, the one that follows each edge's column from row to row).
// Both read a crossing through EdgeX and Column, so they see the same numbers.
#pragma once

#include "gdi/raster.h"

#include <algorithm>
#include <cmath>

namespace w32::gdi {

struct Edge {
    double x0, y0, x1, y1; // y0 < y1
    int dir;
    int32_t first, last; // rows crossed, inside the limit
};

// The edges of the contours that cross rows of limit, in contour order (edges is
// cleared first).
void CollectEdges(const std::vector<std::vector<PointD>>& contours, const Rect& limit,
                  std::vector<Edge>& edges);

// Where edge e crosses row y.
inline double EdgeX(const Edge& e, int32_t y) {
    return e.x0 + (e.x1 - e.x0) * (y - e.y0) / (e.y1 - e.y0);
}

// The first pixel at or right of a crossing at x, clamped to [left, right].
inline int32_t Column(double x, const Rect& limit) {
    return static_cast<int32_t>(std::clamp(std::ceil(x), double(limit.left), double(limit.right)));
}

// The two fills (PolygonSpans chooses between them; the results are equal), and
// the choice W32SetPolygonFill made: 0 the cheaper, 1 always plain, 2 always sweep.
uint32_t FillChoice();
void PolygonSpansPlain(std::vector<Edge>& edges, bool winding, const Rect& limit, Spans& out);
void PolygonSpansSweep(const std::vector<Edge>& edges, bool winding, const Rect& limit, Spans& out);

} // namespace w32::gdi
