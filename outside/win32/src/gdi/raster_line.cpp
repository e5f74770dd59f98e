// raster_line.cpp: lines of width 1 (with dash styles) and wide lines.
//
// A thin line steps along its major axis from the first point up to, not
// including, the last; the minor coordinate of step k is the exact line's value
// rounded to the nearest pixel, a tie going back towards the first point, as
// Bresenham's algorithm gives it (offset floor((2 k |d| + n - 1) / 2n)).
// Only the steps that can land inside the clip bounds are visited, so a line with
// coordinates near the 32-bit limits costs no more than its visible part. Dash
// patterns (in pixels: dash 18/6, dot 3/3, dash-dot 9/6/3/6, dash-dot-dot
// 9/3/3/3/3/3) run on from one segment to the next of a polyline; gaps are
// painted in the background colour in OPAQUE mode. Wide lines are each
// segment's rectangle, with round caps at the two ends of an open line and round
// joins; a join whose round part stays within a quarter pixel of its bevel is
// drawn as the bevel, so that a finely divided curve does not cost a disc per
// vertex.
#include "gdi/raster.h"

#include <algorithm>
#include <cmath>

namespace w32::gdi {
namespace {

struct DashPattern {
    const uint8_t* runs;
    uint32_t count;
    uint32_t period;
};

constexpr uint8_t kDash[] = {18, 6};
constexpr uint8_t kDot[] = {3, 3};
constexpr uint8_t kDashDot[] = {9, 6, 3, 6};
constexpr uint8_t kDashDotDot[] = {9, 3, 3, 3, 3, 3};

DashPattern PatternOf(uint32_t style) {
    switch (style & PS_STYLE_MASK) {
    case PS_DASH:
        return {kDash, 2, 24};
    case PS_DOT:
        return {kDot, 2, 6};
    case PS_DASHDOT:
        return {kDashDot, 4, 24};
    case PS_DASHDOTDOT:
        return {kDashDotDot, 6, 24};
    default:
        return {nullptr, 0, 0};
    }
}

bool DashOn(const DashPattern& p, uint32_t pos) {
    uint32_t at = pos % p.period;
    for (uint32_t i = 0; i < p.count; ++i) {
        if (at < p.runs[i])
            return (i & 1) == 0;
        at -= p.runs[i];
    }
    return true;
}

int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

void ThinLine(Target& t, Point a, Point b, LineStyle& ls) {
    const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const int64_t n = xMajor ? std::llabs(dx) : std::llabs(dy);
    const DashPattern pat = PatternOf(ls.style);
    const uint32_t startPhase = ls.phase;
    ls.phase = static_cast<uint32_t>((ls.phase + static_cast<uint64_t>(n)) %
                                     (pat.period ? pat.period : 1));
    if (n == 0 || !t.bm)
        return;
    const Rect lim = Limit(t);
    if (lim.Empty())
        return;
    const int64_t major0 = xMajor ? a.x : a.y, minor0 = xMajor ? a.y : a.x;
    const int64_t dMajor = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
    const int64_t s = dMajor > 0 ? 1 : -1;
    const int64_t lo = xMajor ? lim.left : lim.top, hi = xMajor ? lim.right : lim.bottom;
    const int64_t mlo = xMajor ? lim.top : lim.left, mhi = xMajor ? lim.bottom : lim.right;
    // steps whose major coordinate is inside [lo, hi)
    int64_t k0 = 0, k1 = n; // [k0, k1)
    if (s > 0) {
        k0 = std::max(k0, lo - major0);
        k1 = std::min(k1, hi - major0);
    } else {
        k0 = std::max(k0, major0 - (hi - 1));
        k1 = std::min(k1, major0 - lo + 1);
    }
    // and whose minor coordinate can be inside, with a step of margin
    if (dMinor != 0) {
        const double ka = static_cast<double>(mlo - 1 - minor0) * static_cast<double>(n) /
                          static_cast<double>(dMinor);
        const double kb = static_cast<double>(mhi + 1 - minor0) * static_cast<double>(n) /
                          static_cast<double>(dMinor);
        const double kmin = std::min(ka, kb) - 2, kmax = std::max(ka, kb) + 2;
        if (kmin > static_cast<double>(k0))
            k0 = static_cast<int64_t>(std::min(kmin, static_cast<double>(k1)));
        if (kmax < static_cast<double>(k1))
            k1 = static_cast<int64_t>(std::max(kmax, static_cast<double>(k0)));
    } else if (minor0 < mlo || minor0 >= mhi) {
        return;
    }
    for (int64_t k = k0; k < k1; ++k) {
        const int64_t major = major0 + s * k;
        const int64_t mag = FloorDiv(2 * k * std::llabs(dMinor) + n - 1, 2 * n);
        const int64_t minor = minor0 + (dMinor < 0 ? -mag : mag);
        uint32_t v = ls.value;
        if (pat.runs && !DashOn(pat, static_cast<uint32_t>((startPhase + static_cast<uint64_t>(k)) %
                                                           pat.period))) {
            if (ls.gapNone)
                continue;
            v = ls.gap;
        }
        const auto px = static_cast<int32_t>(xMajor ? major : minor);
        const auto py = static_cast<int32_t>(xMajor ? minor : major);
        PlotPixel(t, px, py, v);
    }
}

void WidePolylineSpans(const std::vector<PointD>& pts, bool closed, int32_t w, const Rect& limit,
                       Spans& out) {
    const double r = w / 2.0;
    const size_t n = pts.size();
    if (n == 0)
        return;
    const size_t segs = closed ? n : n - 1;
    // Unit normals of the segments (zero for a segment of no length).
    std::vector<PointD> normal(segs);
    for (size_t i = 0; i < segs; ++i) {
        const PointD a = pts[i], b = pts[(i + 1) % n];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len = std::hypot(dx, dy);
        normal[i] = len > 0 ? PointD{-dy / len, dx / len} : PointD{0, 0};
        if (len > 0) {
            const double nx = normal[i].x * r, ny = normal[i].y * r;
            PolygonSpans({{{a.x + nx, a.y + ny},
                           {b.x + nx, b.y + ny},
                           {b.x - nx, b.y - ny},
                           {a.x - nx, a.y - ny}}},
                         true, limit, out);
        }
    }
    auto disc = [&](PointD p) { PolygonSpans({EllipseContour(p.x, p.y, r, r)}, true, limit, out); };
    // Joins: the bevel between the two segments' corners on both sides; where the
    // turn is sharp enough for the round part to show, the whole disc.
    for (size_t v = closed ? 0 : 1; v < (closed ? n : n - 1); ++v) {
        const PointD a = normal[(v + segs - 1) % segs], b = normal[v % segs];
        const PointD p = pts[v];
        for (double side : {1.0, -1.0})
            PolygonSpans({{{p.x, p.y},
                           {p.x + side * a.x * r, p.y + side * a.y * r},
                           {p.x + side * b.x * r, p.y + side * b.y * r}}},
                         true, limit, out);
        const double turn = std::acos(std::clamp(a.x * b.x + a.y * b.y, -1.0, 1.0));
        if (r * turn * turn / 8 > 0.25)
            disc(p);
    }
    if (!closed || n == 1) {
        disc(pts.front());
        disc(pts.back());
    }
}

} // namespace w32::gdi
