// draw_shapes.cpp: filled shapes: Polygon, PolyPolygon, Rectangle, RoundRect,
// Ellipse, Arc, Pie and Chord.
//
// Pixel rules. A bounding box (l, t, r, b) covers pixels l .. r-1 and t .. b-1:
// right and bottom edges are excluded. The outline runs through the centres of
// the outermost pixels; a pen of width w covers w pixels centred on it (the extra
// pixel of an even width goes outward), PS_INSIDEFRAME keeps the pen inside the
// box. The brush fills what the pen leaves inside; with the null pen the filled
// area is one pixel smaller on the right and bottom, as in GDI. Curves are
// polygons whose chords stay within a tenth of a pixel of the curve. Arcs run
// counterclockwise on the page from the start radial to the end radial (the
// same point twice: the whole ellipse); a mapping that mirrors one axis mirrors
// the direction with it.
#include "gdi/draw.h"

#include "gdi/mapping.h"
#include "gdi/meta.h"

#include <algorithm>
#include <cmath>

namespace w32::gdi {
namespace {

int16_t W(int32_t v) {
    return static_cast<int16_t>(v);
}

void FillContours(Dc& dc, Target& t, const std::vector<std::vector<PointD>>& c, bool winding) {
    if (!t.bm)
        return;
    const Paint p = BrushPaint(dc, *t.bm);
    if (p.none)
        return;
    const Rect lim = RowsOf(c, Limit(t));
    Spans s = NewSpans(lim);
    PolygonSpans(c, winding, lim, s);
    if (c.size() > 1)
        s.Normalise();
    PaintSpans(t, s, p);
}

// A box shape: the path through the outer pixel centres, offset by d (outward > 0).
using Contour = std::vector<PointD> (*)(const Rect& box, double d, double rx, double ry);

std::vector<PointD> RectContour(const Rect& b, double d, double, double) {
    // Pixel samples: x from l to r-1 are the centres; half a pixel out is the edge.
    const double l = b.left - d, t = b.top - d, r = b.right - 1 + d, bt = b.bottom - 1 + d;
    return {{l, t}, {r, t}, {r, bt}, {l, bt}};
}

std::vector<PointD> EllipseShape(const Rect& b, double d, double, double) {
    const double cx = (b.left + b.right - 1) / 2.0, cy = (b.top + b.bottom - 1) / 2.0;
    const double rx = (b.right - b.left - 1) / 2.0 + d, ry = (b.bottom - b.top - 1) / 2.0 + d;
    if (rx <= 0 || ry <= 0)
        return {};
    return EllipseContour(cx, cy, rx, ry);
}

std::vector<PointD> RoundContour(const Rect& b, double d, double erx, double ery) {
    const double l = b.left - d, t = b.top - d, r = b.right - 1 + d, bt = b.bottom - 1 + d;
    if (r < l || bt < t)
        return {};
    const double rx = std::clamp(erx + d, 0.0, (r - l) / 2),
                 ry = std::clamp(ery + d, 0.0, (bt - t) / 2);
    if (rx <= 0 || ry <= 0)
        return RectContour(b, d, 0, 0);
    const std::vector<PointD> e = EllipseContour(0, 0, rx, ry);
    std::vector<PointD> out;
    const size_t n = e.size();
    // Quarters of the ellipse around the four corner centres (angles 0..90 at the
    // bottom right, then bottom left, top left, top right, as the contour runs).
    const PointD centres[4] = {
        {r - rx, bt - ry}, {l + rx, bt - ry}, {l + rx, t + ry}, {r - rx, t + ry}};
    for (size_t q = 0; q < 4; ++q)
        for (size_t i = q * n / 4; i <= (q + 1) * n / 4; ++i) {
            const PointD p = e[i % n];
            out.push_back({centres[q].x + p.x, centres[q].y + p.y});
        }
    return out;
}

// Fill and outline of a box shape.
void BoxShape(HDC h, Dc& dc, Rect box, Contour shape, double erx, double ery) {
    Target t = TargetOf(h, dc);
    if (!t.bm || box.Empty())
        return;
    if (PenNull(dc)) {
        const Rect smaller{box.left, box.top, box.right - 1, box.bottom - 1};
        if (!smaller.Empty())
            FillContours(dc, t, {shape(smaller, 0.5, erx - 0.5, ery - 0.5)}, false);
        return;
    }
    const int32_t w = PenWidth(dc);
    const bool inside = (PenOf(dc).style & PS_STYLE_MASK) == PS_INSIDEFRAME && w > 1;
    // Offsets avoid landing on pixel samples, so that an even width adds its
    // extra pixel outward on every side.
    const double outer = inside ? 0.5 : w / 2.0 + (w % 2 ? 0.0 : 0.25);
    const double inner = outer - w;
    // The fill: inside the pen's inner edge.
    const std::vector<PointD> in = shape(box, inner, erx - 0.5 + inner, ery - 0.5 + inner);
    if (!in.empty())
        FillContours(dc, t, {in}, false);
    const uint32_t style = PenOf(dc).style & PS_STYLE_MASK;
    if (w == 1 && style != PS_SOLID && style != PS_INSIDEFRAME) {
        // Dashed outline: a stroked path through the pixel centres.
        StrokePath(h, dc, t, shape(box, 0, erx - 0.5, ery - 0.5), true);
        return;
    }
    const std::vector<PointD> out = shape(box, outer, erx - 0.5 + outer, ery - 0.5 + outer);
    const Rect lim = RowsOf({out}, Limit(t));
    Spans ring = NewSpans(lim), hole = NewSpans(lim);
    PolygonSpans({out}, false, lim, ring);
    if (!in.empty())
        PolygonSpans({in}, false, lim, hole);
    ring.Subtract(hole);
    Paint p;
    p.value = DevicePixel(dc, *t.bm, PenOf(dc).color);
    PaintSpans(t, ring, p);
}

bool Mirrored(const DcAttrs& a) {
    if (a.mapMode == MM_TEXT)
        return false;
    const bool fx = (a.vpExt.x < 0) != (a.winExt.x < 0);
    const bool fy = (a.vpExt.y < 0) != (a.winExt.y < 0);
    return fx != fy;
}

enum class ArcKind { Arc, Pie, Chord };

void ArcShape(HDC h, Dc& dc, Rect box, Point s, Point e, ArcKind kind) {
    Target t = TargetOf(h, dc);
    if (!t.bm || box.Empty())
        return;
    if (Mirrored(dc.a))
        std::swap(s, e);
    const double cx = (box.left + box.right - 1) / 2.0, cy = (box.top + box.bottom - 1) / 2.0;
    const double rx = std::max((box.right - box.left - 1) / 2.0, 0.0);
    const double ry = std::max((box.bottom - box.top - 1) / 2.0, 0.0);
    // Angles on the page (y up), counterclockwise from the start radial.
    const double as = std::atan2(cy - s.y, s.x - cx), ae0 = std::atan2(cy - e.y, e.x - cx);
    double ae = ae0;
    while (ae <= as)
        ae += 2 * M_PI;
    const double span = ae - as;
    const double r = std::max(rx, ry);
    const int n = std::clamp(static_cast<int>(std::ceil(span * std::max(r, 1.0) / 1.5)), 2, 8192);
    std::vector<PointD> arc;
    arc.reserve(static_cast<size_t>(n) + 2);
    for (int i = 0; i <= n; ++i) {
        // The parameter angle of the ellipse point on each radial.
        const double a = as + span * i / n;
        const double px = std::cos(a) * ry, py = std::sin(a) * rx;
        const double k = (rx > 0 && ry > 0) ? rx * ry / std::hypot(px, py) : 0;
        arc.push_back({cx + k * std::cos(a), cy - k * std::sin(a)});
    }
    if (kind == ArcKind::Arc) {
        StrokePath(h, dc, t, arc, false);
        return;
    }
    std::vector<PointD> poly = arc;
    if (kind == ArcKind::Pie)
        poly.push_back({cx, cy});
    FillContours(dc, t, {poly}, false);
    StrokePath(h, dc, t, poly, true);
}

} // namespace
} // namespace w32::gdi

using namespace w32::gdi;

extern "C" {

W32_EXPORT BOOL WINAPI Polygon(HDC dc, const POINT* pts, INT n) {
    Dc* d = GetDc(dc);
    if (!d || !pts || n < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (d->rec)
        return RecordPoints(*d, META_POLYGON, pts, static_cast<size_t>(n));
    Target t = TargetOf(dc, *d);
    const std::vector<Point> dp = DevicePoints(d->a, pts, static_cast<size_t>(n));
    std::vector<PointD> c(dp.size());
    for (size_t i = 0; i < dp.size(); ++i)
        c[i] = {double(dp[i].x), double(dp[i].y)};
    FillContours(*d, t, {c}, d->a.polyFillMode == WINDING);
    StrokePoints(dc, *d, t, dp, true);
    return TRUE;
}

W32_EXPORT BOOL WINAPI PolyPolygon(HDC dc, const POINT* pts, const INT* counts, INT polys) {
    Dc* d = GetDc(dc);
    if (!d || !pts || !counts || polys <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t total = 0;
    for (INT i = 0; i < polys; ++i) {
        if (counts[i] < 0)
            return FALSE;
        total += static_cast<size_t>(counts[i]);
    }
    if (d->rec) {
        if (total > 0x7FFF || polys > 0x7FFF)
            return FALSE;
        std::vector<uint8_t> v;
        auto put = [&](int32_t x) {
            v.push_back(static_cast<uint8_t>(x));
            v.push_back(static_cast<uint8_t>(static_cast<uint32_t>(x) >> 8));
        };
        put(polys);
        for (INT i = 0; i < polys; ++i)
            put(counts[i]);
        for (size_t i = 0; i < total; ++i) {
            put(pts[i].x);
            put(pts[i].y);
        }
        return MetaRecordBytes(*d, META_POLYPOLYGON, v);
    }
    Target t = TargetOf(dc, *d);
    std::vector<std::vector<PointD>> contours;
    std::vector<std::vector<Point>> outlines;
    size_t at = 0;
    for (INT i = 0; i < polys; ++i) {
        const auto n = static_cast<size_t>(counts[i]);
        outlines.push_back(DevicePoints(d->a, pts + at, n));
        std::vector<PointD> c;
        for (const Point& p : outlines.back())
            c.push_back({double(p.x), double(p.y)});
        contours.push_back(std::move(c));
        at += n;
    }
    FillContours(*d, t, contours, d->a.polyFillMode == WINDING);
    for (const auto& o : outlines)
        StrokePoints(dc, *d, t, o, true);
    return TRUE;
}

W32_EXPORT BOOL WINAPI Rectangle(HDC dc, INT l, INT t, INT r, INT b) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    if (d->rec)
        return MetaRecord(*d, META_RECTANGLE, {W(b), W(r), W(t), W(l)});
    BoxShape(dc, *d, ToDeviceRect(d->a, {l, t, r, b}), RectContour, 0, 0);
    return TRUE;
}

W32_EXPORT BOOL WINAPI RoundRect(HDC dc, INT l, INT t, INT r, INT b, INT ew, INT eh) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    if (d->rec)
        return MetaRecord(*d, META_ROUNDRECT, {W(eh), W(ew), W(b), W(r), W(t), W(l)});
    const double rx = ScaleX(d->a, ew) / 2.0, ry = ScaleY(d->a, eh) / 2.0;
    BoxShape(dc, *d, ToDeviceRect(d->a, {l, t, r, b}), RoundContour, rx, ry);
    return TRUE;
}

W32_EXPORT BOOL WINAPI Ellipse(HDC dc, INT l, INT t, INT r, INT b) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    if (d->rec)
        return MetaRecord(*d, META_ELLIPSE, {W(b), W(r), W(t), W(l)});
    BoxShape(dc, *d, ToDeviceRect(d->a, {l, t, r, b}), EllipseShape, 0, 0);
    return TRUE;
}

W32_EXPORT BOOL WINAPI Arc(HDC dc, INT l, INT t, INT r, INT b, INT xs, INT ys, INT xe, INT ye) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    if (d->rec)
        return MetaRecord(*d, META_ARC, {W(ye), W(xe), W(ys), W(xs), W(b), W(r), W(t), W(l)});
    ArcShape(dc, *d, ToDeviceRect(d->a, {l, t, r, b}), ToDevice(d->a, {xs, ys}),
             ToDevice(d->a, {xe, ye}), ArcKind::Arc);
    return TRUE;
}

W32_EXPORT BOOL WINAPI Pie(HDC dc, INT l, INT t, INT r, INT b, INT xs, INT ys, INT xe, INT ye) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    if (d->rec)
        return MetaRecord(*d, META_PIE, {W(ye), W(xe), W(ys), W(xs), W(b), W(r), W(t), W(l)});
    ArcShape(dc, *d, ToDeviceRect(d->a, {l, t, r, b}), ToDevice(d->a, {xs, ys}),
             ToDevice(d->a, {xe, ye}), ArcKind::Pie);
    return TRUE;
}

W32_EXPORT BOOL WINAPI Chord(HDC dc, INT l, INT t, INT r, INT b, INT xs, INT ys, INT xe, INT ye) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    if (d->rec)
        return MetaRecord(*d, META_CHORD, {W(ye), W(xe), W(ys), W(xs), W(b), W(r), W(t), W(l)});
    ArcShape(dc, *d, ToDeviceRect(d->a, {l, t, r, b}), ToDevice(d->a, {xs, ys}),
             ToDevice(d->a, {xe, ye}), ArcKind::Chord);
    return TRUE;
}

} // extern "C"
