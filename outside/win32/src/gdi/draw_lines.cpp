// draw_lines.cpp: strokes with the DC's pen, LineTo, Polyline and PolyPolyline.
//
// A pen of width 0 or 1 (after mapping) draws thin lines with its dash style; a
// wider pen draws solid lines with round ends and joins (dash styles of wide pens
// draw solid). PS_NULL draws nothing. A polyline excludes its last point, so
// consecutive LineTo calls set each pixel once.
#include "gdi/draw.h"

#include "gdi/mapping.h"
#include "gdi/meta.h"

#include <algorithm>
#include <cmath>

namespace w32::gdi {

int32_t PenWidth(const Dc& dc) {
    const Pen& p = PenOf(dc);
    // A pen wider than any surface paints the same as one of 65536 pixels.
    return std::clamp(ScaleX(dc.a, p.width), 1, 65536);
}

bool PenNull(const Dc& dc) {
    return (PenOf(dc).style & PS_STYLE_MASK) == PS_NULL;
}

namespace {

LineStyle StyleOf(const Dc& dc, const Bitmap& bm) {
    const Pen& p = PenOf(dc);
    LineStyle ls;
    ls.style = PenWidth(dc) > 1 ? PS_SOLID : p.style & PS_STYLE_MASK;
    if (ls.style == PS_INSIDEFRAME)
        ls.style = PS_SOLID;
    ls.value = DevicePixel(dc, bm, p.color);
    ls.gap = DevicePixel(dc, bm, dc.a.bkColor);
    ls.gapNone = dc.a.bkMode == TRANSPARENT;
    return ls;
}

} // namespace

namespace {

// A wide pen: the polyline's spans painted once in the pen's colour.
void StrokeWide(Dc& dc, Target& t, const std::vector<PointD>& pts, bool closed) {
    const int32_t w = PenWidth(dc);
    const Rect lim = RowsOf({pts}, Limit(t), w);
    Spans s = NewSpans(lim);
    WidePolylineSpans(pts, closed, w, lim, s);
    s.Normalise();
    Paint p;
    p.value = DevicePixel(dc, *t.bm, PenOf(dc).color);
    PaintSpans(t, s, p);
}

} // namespace

void StrokePoints(HDC, Dc& dc, Target& t, const std::vector<Point>& pts, bool closed) {
    if (!t.bm || PenNull(dc) || pts.empty())
        return;
    const size_t n = pts.size();
    if (PenWidth(dc) <= 1) {
        LineStyle ls = StyleOf(dc, *t.bm);
        const size_t segs = closed ? n : n - 1;
        for (size_t i = 0; i < segs; ++i)
            ThinLine(t, pts[i], pts[(i + 1) % n], ls);
        return;
    }
    std::vector<PointD> all(n);
    for (size_t i = 0; i < n; ++i)
        all[i] = {double(pts[i].x), double(pts[i].y)};
    StrokeWide(dc, t, all, closed);
}

void StrokePath(HDC h, Dc& dc, Target& t, const std::vector<PointD>& pts, bool closed) {
    if (!t.bm || PenNull(dc) || pts.empty())
        return;
    if (PenWidth(dc) > 1) {
        // Wide pens follow the curve itself, unrounded, so that its joins stay smooth.
        StrokeWide(dc, t, pts, closed);
        return;
    }
    std::vector<Point> ip;
    ip.reserve(pts.size());
    for (const PointD& p : pts) {
        const Point q{static_cast<int32_t>(std::lround(std::clamp(p.x, -1e9, 1e9))),
                      static_cast<int32_t>(std::lround(std::clamp(p.y, -1e9, 1e9)))};
        if (ip.empty() || ip.back().x != q.x || ip.back().y != q.y)
            ip.push_back(q);
    }
    if (closed && ip.size() > 1 && ip.front().x == ip.back().x && ip.front().y == ip.back().y)
        ip.pop_back();
    StrokePoints(h, dc, t, ip, closed);
}

std::vector<Point> DevicePoints(const DcAttrs& a, const POINT* pts, size_t n) {
    std::vector<Point> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = ToDevice(a, {pts[i].x, pts[i].y});
    return out;
}

bool RecordPoints(Dc& dc, uint16_t fn, const POINT* pts, size_t n) {
    if (n > 0x7FFF)
        return false;
    std::vector<uint8_t> v;
    auto put = [&](int32_t x) {
        v.push_back(static_cast<uint8_t>(x));
        v.push_back(static_cast<uint8_t>(static_cast<uint32_t>(x) >> 8));
    };
    put(static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i) {
        put(pts[i].x);
        put(pts[i].y);
    }
    return MetaRecordBytes(dc, fn, v);
}

} // namespace w32::gdi

using namespace w32::gdi;

extern "C" {

W32_EXPORT BOOL WINAPI LineTo(HDC dc, INT x, INT y) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    if (d->rec)
        return MetaRecord(*d, META_LINETO, {static_cast<int16_t>(y), static_cast<int16_t>(x)});
    Target t = TargetOf(dc, *d);
    StrokePoints(dc, *d, t, {ToDevice(d->a, d->a.cur), ToDevice(d->a, {x, y})}, false);
    d->a.cur = {x, y};
    return TRUE;
}

W32_EXPORT BOOL WINAPI Polyline(HDC dc, const POINT* pts, INT n) {
    Dc* d = GetDc(dc);
    if (!d || !pts || n < 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (d->rec)
        return RecordPoints(*d, META_POLYLINE, pts, static_cast<size_t>(n));
    Target t = TargetOf(dc, *d);
    StrokePoints(dc, *d, t, DevicePoints(d->a, pts, static_cast<size_t>(n)), false);
    return TRUE;
}

W32_EXPORT BOOL WINAPI PolyPolyline(HDC dc, const POINT* pts, const DWORD* counts, DWORD polys) {
    Dc* d = GetDc(dc);
    if (!d || !pts || !counts)
        return FALSE;
    size_t at = 0;
    for (DWORD i = 0; i < polys; ++i) {
        if (!Polyline(dc, pts + at, static_cast<INT>(counts[i])))
            return FALSE;
        at += counts[i];
    }
    return TRUE;
}

} // extern "C"
