// mapping.cpp: mapping modes, window and viewport origins and extents, and the
// logical-to-device transform.
//
// device = (logical - windowOrg) * viewportExt / windowExt + viewportOrg, each
// axis rounded half away from zero. The fixed modes take their scale from the
// device's pixels per inch (MM_LOMETRIC: 254 units are logical-pixels-per-inch
// pixels, y up), so they are exact for the configured resolution. Extents are
// changed only in MM_ISOTROPIC and MM_ANISOTROPIC; MM_ISOTROPIC then shrinks
// the viewport extent on the axis whose units are larger, so that a logical
// unit has the same physical size on both axes (the signs are kept). A window
// extent of 0 is refused. On a metafile DC the calls are recorded, not applied.
#include "gdi/mapping.h"

#include "gdi/meta.h"

#include <algorithm>
#include <cstdlib>

namespace w32::gdi {

// Works on magnitudes and puts the sign back at the end, because integer division truncates
// towards zero. Adding half the divisor first rounds halves outward: -5 * 1 / 2 becomes (5 + 1) /
// 2 = 3, then -3.
int32_t MulDivRound(int64_t a, int64_t b, int64_t c) {
    if (c == 0)
        return 0;
    const int64_t n = a * b;
    const bool neg = (n < 0) != (c < 0);
    const int64_t an = n < 0 ? -n : n, ac = c < 0 ? -c : c;
    int64_t q = (an + ac / 2) / ac;
    if (neg)
        q = -q;
    // Clamping rather than narrowing keeps a far-off coordinate on its own side of the origin.
    if (q > INT32_MAX)
        return INT32_MAX;
    if (q < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(q);
}

// MM_TEXT skips the scaling, since SetMapMode gives it extents of 1:1. Otherwise the window origin
// comes off before scaling and the viewport origin, already in pixels, goes on after it. With
// MM_LOMETRIC at 96 pixels per inch and origins of 0, x = 254 gives 254 * 96 / 254 = 96.
int32_t ToDeviceX(const DcAttrs& a, int32_t x) {
    if (a.mapMode == MM_TEXT)
        return static_cast<int32_t>(
            std::clamp<int64_t>(int64_t{x} - a.winOrg.x + a.vpOrg.x, INT32_MIN, INT32_MAX));
    // The scaled value may already sit at a 32-bit limit, so the origin is added in 64 bits and
    // the sum clamped again.
    return static_cast<int32_t>(std::clamp<int64_t>(
        int64_t{MulDivRound(int64_t{x} - a.winOrg.x, a.vpExt.x, a.winExt.x)} + a.vpOrg.x, INT32_MIN,
        INT32_MAX));
}

int32_t ToDeviceY(const DcAttrs& a, int32_t y) {
    if (a.mapMode == MM_TEXT)
        return static_cast<int32_t>(
            std::clamp<int64_t>(int64_t{y} - a.winOrg.y + a.vpOrg.y, INT32_MIN, INT32_MAX));
    return static_cast<int32_t>(std::clamp<int64_t>(
        int64_t{MulDivRound(int64_t{y} - a.winOrg.y, a.vpExt.y, a.winExt.y)} + a.vpOrg.y, INT32_MIN,
        INT32_MAX));
}

Point ToDevice(const DcAttrs& a, Point p) {
    return {ToDeviceX(a, p.x), ToDeviceY(a, p.y)};
}

// Origins play no part in a distance. A small one can round to 0: 1 unit of MM_LOMETRIC at 96
// pixels per inch is 96 / 254 of a pixel.
int32_t ScaleX(const DcAttrs& a, int32_t d) {
    const int32_t v = a.mapMode == MM_TEXT ? d : MulDivRound(d, a.vpExt.x, a.winExt.x);
    return v < 0 ? -v : v;
}

// The fixed modes have a negative y extent, so the sign is dropped here for a height to come out
// positive.
int32_t ScaleY(const DcAttrs& a, int32_t d) {
    const int32_t v = a.mapMode == MM_TEXT ? d : MulDivRound(d, a.vpExt.y, a.winExt.y);
    return v < 0 ? -v : v;
}

// Runs the transform backwards, with the two extents changing places. Rounding makes the round
// trip inexact: in MM_LOMETRIC at 96 pixels per inch, logical 1 goes to pixel 0, which comes back
// as 0.
Point ToLogical(const DcAttrs& a, Point p) {
    if (a.mapMode == MM_TEXT)
        return {p.x - a.vpOrg.x + a.winOrg.x, p.y - a.vpOrg.y + a.winOrg.y};
    return {MulDivRound(int64_t{p.x} - a.vpOrg.x, a.winExt.x, a.vpExt.x) + a.winOrg.x,
            MulDivRound(int64_t{p.y} - a.vpOrg.y, a.winExt.y, a.vpExt.y) + a.winOrg.y};
}

Rect ToDeviceRect(const DcAttrs& a, Rect r) {
    const Point p = ToDevice(a, {r.left, r.top}), q = ToDevice(a, {r.right, r.bottom});
    // An axis with extents of opposite signs swaps its edges, so the corners are sorted after the
    // transform, not before.
    return {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

namespace {

void FixedExtents(const Dc& dc, DcAttrs& a) {
    int32_t units = 0;
    switch (a.mapMode) {
    case MM_LOMETRIC:
        units = 254;
        break;
    case MM_HIMETRIC:
        units = 2540;
        break;
    case MM_LOENGLISH:
        units = 100;
        break;
    case MM_HIENGLISH:
        units = 1000;
        break;
    case MM_TWIPS:
        units = 1440;
        break;
    // MM_ISOTROPIC and MM_ANISOTROPIC start from the extents already in force.
    default:
        return;
    }
    // Both extents span one inch, in logical units and in pixels. In MM_TWIPS at 96 pixels per
    // inch, 15 units make 15 * 96 / 1440 = 1 pixel.
    a.winExt = {units, units};
    // The lower bound of 1 keeps the viewport extent usable as the divisor in ToLogical.
    a.vpExt = {std::max(dc.cfg.logPixelsX, 1), -std::max(dc.cfg.logPixelsY, 1)};
}

// Must run after every change of mode or extent. The reduced viewport extent replaces the one
// asked for, so a later window extent is fitted to the reduced one. With a window of 100 by 100, a
// viewport of 200 by 100 and equal resolutions, x is twice as large as y and the viewport becomes
// 100 by 100.
void Isotropic(const Dc& dc, DcAttrs& a) {
    if (a.mapMode != MM_ISOTROPIC || a.winExt.x == 0 || a.winExt.y == 0 || a.vpExt.x == 0 ||
        a.vpExt.y == 0)
        return;
    const int64_t dpx = std::max(dc.cfg.logPixelsX, 1), dpy = std::max(dc.cfg.logPixelsY, 1);
    const int64_t wx = std::llabs(a.winExt.x), wy = std::llabs(a.winExt.y);
    const int64_t vx = std::llabs(a.vpExt.x), vy = std::llabs(a.vpExt.y);
    // inches per logical unit: x = vx / (wx * dpx), y = vy / (wy * dpy); compare
    // crosswise.
    const int64_t xs = vx * wy * dpy, ys = vy * wx * dpx;
    if (xs > ys) {
        // A very uneven window could round the extent to 0, which the setters refuse and ToLogical
        // divides by, so at least one pixel is kept.
        const int32_t nx = std::max(MulDivRound(vy * dpx, wx, wy * dpy), 1);
        a.vpExt.x = a.vpExt.x < 0 ? -nx : nx;
    } else if (ys > xs) {
        const int32_t ny = std::max(MulDivRound(vx * dpy, wy, wx * dpx), 1);
        a.vpExt.y = a.vpExt.y < 0 ? -ny : ny;
    }
}

bool Scalable(const DcAttrs& a) {
    return a.mapMode == MM_ISOTROPIC || a.mapMode == MM_ANISOTROPIC;
}

void Put(POINT* out, Point p) {
    if (out) {
        out->x = p.x;
        out->y = p.y;
    }
}

void PutSize(SIZE* out, Point p) {
    if (out) {
        out->cx = p.x;
        out->cy = p.y;
    }
}

// Metafile parameter words are 16 bits wide, so only the low half of the value is recorded.
int16_t W(int32_t v) {
    return static_cast<int16_t>(v);
}

} // namespace
} // namespace w32::gdi

using namespace w32::gdi;

extern "C" {

// Returns the previous mode, or 0 on failure; while recording, success is reported as 1 instead.
// The origins are left alone.
W32_EXPORT INT WINAPI SetMapMode(HDC dc, INT mode) {
    Dc* d = GetDc(dc);
    if (!d)
        return 0;
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (d->rec)
        return MetaRecord(*d, META_SETMAPMODE, {W(mode)}) ? 1 : 0;
    const int32_t old = d->a.mapMode;
    // The mode is stored first because both helpers below read it to decide whether they apply.
    d->a.mapMode = mode;
    if (mode == MM_TEXT) {
        d->a.winExt = d->a.vpExt = {1, 1};
    } else {
        FixedExtents(*d, d->a);
        Isotropic(*d, d->a);
    }
    return old;
}

// No mapping mode has the value 0, so 0 can stand for a bad handle.
W32_EXPORT INT WINAPI GetMapMode(HDC dc) {
    Dc* d = GetDc(dc);
    return d ? d->a.mapMode : 0;
}

W32_EXPORT BOOL WINAPI SetWindowOrgEx(HDC dc, INT x, INT y, POINT* old) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    // Metafile records hold their parameters last to first, hence y before x. A recorded call
    // leaves old unwritten.
    if (d->rec)
        return MetaRecord(*d, META_SETWINDOWORG, {W(y), W(x)});
    Put(old, d->a.winOrg);
    d->a.winOrg = {x, y};
    return TRUE;
}

W32_EXPORT BOOL WINAPI SetViewportOrgEx(HDC dc, INT x, INT y, POINT* old) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    if (d->rec)
        return MetaRecord(*d, META_SETVIEWPORTORG, {W(y), W(x)});
    Put(old, d->a.vpOrg);
    d->a.vpOrg = {x, y};
    return TRUE;
}

W32_EXPORT BOOL WINAPI OffsetWindowOrgEx(HDC dc, INT x, INT y, POINT* old) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    if (d->rec)
        return MetaRecord(*d, META_OFFSETWINDOWORG, {W(y), W(x)});
    Put(old, d->a.winOrg);
    // The window origin moves in logical units; OffsetViewportOrgEx moves its origin in pixels.
    d->a.winOrg = {d->a.winOrg.x + x, d->a.winOrg.y + y};
    return TRUE;
}

W32_EXPORT BOOL WINAPI OffsetViewportOrgEx(HDC dc, INT x, INT y, POINT* old) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    if (d->rec)
        return MetaRecord(*d, META_OFFSETVIEWPORTORG, {W(y), W(x)});
    Put(old, d->a.vpOrg);
    d->a.vpOrg = {d->a.vpOrg.x + x, d->a.vpOrg.y + y};
    return TRUE;
}

W32_EXPORT BOOL WINAPI SetWindowExtEx(HDC dc, INT x, INT y, SIZE* old) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    if (d->rec)
        return MetaRecord(*d, META_SETWINDOWEXT, {W(y), W(x)});
    // The current extent is reported before any check, so old is filled even when the call then
    // changes nothing or fails.
    PutSize(old, d->a.winExt);
    // In the other modes the extents belong to the mode, and the call succeeds without effect.
    if (!Scalable(d->a))
        return TRUE;
    if (x == 0 || y == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    d->a.winExt = {x, y};
    Isotropic(*d, d->a);
    return TRUE;
}

W32_EXPORT BOOL WINAPI SetViewportExtEx(HDC dc, INT x, INT y, SIZE* old) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    if (d->rec)
        return MetaRecord(*d, META_SETVIEWPORTEXT, {W(y), W(x)});
    PutSize(old, d->a.vpExt);
    if (!Scalable(d->a))
        return TRUE;
    if (x == 0 || y == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    d->a.vpExt = {x, y};
    // In MM_ISOTROPIC the extent read back afterwards may therefore be smaller than x and y.
    Isotropic(*d, d->a);
    return TRUE;
}

// The new extent is extent * num / den per axis; a denominator of 0 fails.
W32_EXPORT BOOL WINAPI ScaleWindowExtEx(HDC dc, INT xn, INT xd, INT yn, INT yd, SIZE* old) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    if (d->rec)
        return MetaRecord(*d, META_SCALEWINDOWEXT, {W(yd), W(yn), W(xd), W(xn)});
    PutSize(old, d->a.winExt);
    if (!Scalable(d->a))
        return TRUE;
    if (xd == 0 || yd == 0)
        return FALSE;
    // Computed aside so that a refused result leaves the DC unchanged: an extent of 3 scaled by 1
    // / 10 rounds to 0 and fails.
    const Point e{MulDivRound(d->a.winExt.x, xn, xd), MulDivRound(d->a.winExt.y, yn, yd)};
    if (e.x == 0 || e.y == 0)
        return FALSE;
    d->a.winExt = e;
    Isotropic(*d, d->a);
    return TRUE;
}

W32_EXPORT BOOL WINAPI ScaleViewportExtEx(HDC dc, INT xn, INT xd, INT yn, INT yd, SIZE* old) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    if (d->rec)
        return MetaRecord(*d, META_SCALEVIEWPORTEXT, {W(yd), W(yn), W(xd), W(xn)});
    PutSize(old, d->a.vpExt);
    if (!Scalable(d->a))
        return TRUE;
    if (xd == 0 || yd == 0)
        return FALSE;
    const Point e{MulDivRound(d->a.vpExt.x, xn, xd), MulDivRound(d->a.vpExt.y, yn, yd)};
    if (e.x == 0 || e.y == 0)
        return FALSE;
    d->a.vpExt = e;
    // Scaling a single axis in MM_ISOTROPIC can thus alter the other one as well.
    Isotropic(*d, d->a);
    return TRUE;
}

W32_EXPORT BOOL WINAPI GetWindowOrgEx(HDC dc, POINT* out) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    Put(out, d->a.winOrg);
    return TRUE;
}

W32_EXPORT BOOL WINAPI GetViewportOrgEx(HDC dc, POINT* out) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    Put(out, d->a.vpOrg);
    return TRUE;
}

W32_EXPORT BOOL WINAPI GetWindowExtEx(HDC dc, SIZE* out) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    PutSize(out, d->a.winExt);
    return TRUE;
}

W32_EXPORT BOOL WINAPI GetViewportExtEx(HDC dc, SIZE* out) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    PutSize(out, d->a.vpExt);
    return TRUE;
}

// Converts the points in place. A count of 0 or less succeeds without touching pts, which may then
// be null.
W32_EXPORT BOOL WINAPI LPtoDP(HDC dc, POINT* pts, INT n) {
    Dc* d = GetDc(dc);
    if (!d || (n > 0 && !pts))
        return FALSE;
    for (INT i = 0; i < n; ++i) {
        const Point p = ToDevice(d->a, {pts[i].x, pts[i].y});
        pts[i] = {p.x, p.y};
    }
    return TRUE;
}

W32_EXPORT BOOL WINAPI DPtoLP(HDC dc, POINT* pts, INT n) {
    Dc* d = GetDc(dc);
    if (!d || (n > 0 && !pts))
        return FALSE;
    for (INT i = 0; i < n; ++i) {
        const Point p = ToLogical(d->a, {pts[i].x, pts[i].y});
        pts[i] = {p.x, p.y};
    }
    return TRUE;
}

} // extern "C"
