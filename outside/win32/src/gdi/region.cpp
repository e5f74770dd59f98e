// region.cpp: regions as lists of disjoint rectangles, their operations, the
// metafile region record, the region functions and the DC's clip region
// (SelectClipRgn, IntersectClipRect, ExcludeClipRect, OffsetClipRgn,
// GetClipBox).
//
// Subtraction splits each overlapped rectangle into at most four pieces (above,
// below, left, right of the hole), so the list stays disjoint without a sweep.
// A DC's clip region is kept in device coordinates; IntersectClipRect and
// ExcludeClipRect take logical coordinates and, without a clip region, start from
// the whole surface. The metafile record stores the region as scan bands (each
// band a y range and its x intervals), built here with a sweep over the edges.
#include "gdi/region.h"

#include "gdi/mapping.h"
#include "gdi/meta.h"

#include <algorithm>

namespace w32::gdi {

// An empty rectangle gives a region with no entries, not one with an empty entry. RegionType and
// RegionBounds test for an empty list, so they rely on this.
Region RectRegion(Rect r) {
    Region g;
    if (!r.Empty())
        g.rects.push_back(r);
    return g;
}

// Clips each entry to r and drops what comes out empty. Pieces of disjoint rectangles stay
// disjoint and the list cannot grow, so there is no limit to check and the result is true in each
// case.
bool IntersectRect(Region& g, Rect r) {
    std::vector<Rect> out;
    for (const Rect& a : g.rects) {
        const Rect c{std::max(a.left, r.left), std::max(a.top, r.top), std::min(a.right, r.right),
                     std::min(a.bottom, r.bottom)};
        if (!c.Empty())
            out.push_back(c);
    }
    g.rects = std::move(out);
    return true;
}

// Cuts r out of each entry and builds the result in a separate list, so a false return leaves g as
// it was. UnionRegion, CombineRgn and ExcludeClipRect rely on that.
bool SubtractRect(Region& g, Rect r) {
    // Without this exit an empty r such as {5,5,5,5} inside {0,0,10,10} would pass the overlap
    // test below and split the entry for nothing, adding empty pieces to the list.
    if (r.Empty())
        return true;
    std::vector<Rect> out;
    out.reserve(g.rects.size() + 4);
    for (const Rect& a : g.rects) {
        // Edges are half open, so rectangles that only touch (a.right == r.left) do not overlap
        // and the entry is kept whole.
        if (a.right <= r.left || a.left >= r.right || a.bottom <= r.top || a.top >= r.bottom) {
            out.push_back(a);
            continue;
        }
        // The pieces above and below take the full width of a; the left and right pieces are held
        // to the shared rows top..bottom so that they do not overlap those two. For example
        // {0,0,10,10} minus {3,3,6,6} gives {0,0,10,3}, {0,6,10,10}, {0,3,3,6} and {6,3,10,6}.
        const int32_t top = std::max(a.top, r.top), bottom = std::min(a.bottom, r.bottom);
        if (a.top < r.top)
            out.push_back({a.left, a.top, a.right, r.top});
        if (a.bottom > r.bottom)
            out.push_back({a.left, r.bottom, a.right, a.bottom});
        if (a.left < r.left)
            out.push_back({a.left, top, r.left, bottom});
        if (a.right > r.right)
            out.push_back({r.right, top, a.right, bottom});
        // Tested once per entry, after its pieces are added, so the list can pass the limit by a
        // few entries at most before the operation gives up.
        if (out.size() > kMaxRegionRects)
            return false;
    }
    g.rects = std::move(out);
    return true;
}

// Cuts the rectangles of other out of a copy of g and then appends them whole, which keeps the
// joined list disjoint. The work is done on the copy because a later step can still fail after
// earlier cuts have succeeded.
bool UnionRegion(Region& g, const Region& other) {
    Region copy = g;
    for (const Rect& r : other.rects)
        if (!SubtractRect(copy, r))
            return false;
    if (copy.rects.size() + other.rects.size() > kMaxRegionRects)
        return false;
    copy.rects.insert(copy.rects.end(), other.rects.begin(), other.rects.end());
    g = std::move(copy);
    return true;
}

// Clips all of g to each rectangle of other and collects the pieces. They cannot overlap, since
// the entries within g and those within other are disjoint. If either region is empty the result
// is empty, and that counts as success.
bool IntersectRegion(Region& g, const Region& other) {
    Region out;
    for (const Rect& r : other.rects) {
        Region piece = g;
        IntersectRect(piece, r);
        out.rects.insert(out.rects.end(), piece.rects.begin(), piece.rects.end());
        if (out.rects.size() > kMaxRegionRects)
            return false;
    }
    g = std::move(out);
    return true;
}

void OffsetRegion(Region& g, int32_t dx, int32_t dy) {
    for (Rect& r : g.rects)
        r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Starts from the first entry and grows to cover the rest. Starting from a zero rectangle would
// wrongly pull the origin into the bounds. An empty region gives a default Rect.
Rect RegionBounds(const Region& g) {
    if (g.rects.empty())
        return {};
    Rect b = g.rects[0];
    for (const Rect& r : g.rects)
        b = {std::min(b.left, r.left), std::min(b.top, r.top), std::max(b.right, r.right),
             std::max(b.bottom, r.bottom)};
    return b;
}

// The type follows from the number of entries as the list stands; no attempt is made here to join
// neighbours into one rectangle.
int RegionType(const Region& g) {
    if (g.rects.empty())
        return NULLREGION_;
    return g.rects.size() == 1 ? SIMPLEREGION_ : COMPLEXREGION_;
}

namespace {

// Appends the low 16 bits, low byte first. Negative values go out in two's complement, and Get16s
// restores the sign: -2 is stored as FE FF and read back as -2.
void Put16(std::vector<uint8_t>& v, int32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(static_cast<uint32_t>(x) >> 8));
}
int32_t Get16s(const uint8_t* p) {
    return static_cast<int16_t>(p[0] | p[1] << 8);
}

// A y range, top inclusive and bottom exclusive, in which the covered x intervals are the same on
// each row. xs holds left, right, left, right and so on in rising order, so its size is even.
struct Band {
    int32_t top, bottom;
    std::vector<int32_t> xs; // interval ends, pairs
};

// Turns the unordered rectangle list into bands sorted from top to bottom. The distinct top and
// bottom edges cut the plane into strips, and no rectangle starts or ends inside a strip. So
// {0,0,10,10} with {0,10,5,20} gives edges 0, 10, 20 and two bands: 0..10 with xs {0,10} and
// 10..20 with xs {0,5}.
std::vector<Band> Bands(const Region& g) {
    std::vector<int32_t> ys;
    for (const Rect& r : g.rects) {
        ys.push_back(r.top);
        ys.push_back(r.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<Band> out;
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        std::vector<std::pair<int32_t, int32_t>> iv;
        for (const Rect& r : g.rects)
            if (r.top <= ys[i] && r.bottom >= ys[i + 1])
                iv.push_back({r.left, r.right});
        // A vertical gap between rectangles yields no band, so consecutive bands need not touch.
        if (iv.empty())
            continue;
        std::sort(iv.begin(), iv.end());
        Band b{ys[i], ys[i + 1], {}};
        for (const auto& [l, rr] : iv) {
            // Intervals are sorted by left end, so comparing with the last right end is enough.
            // Touching ones are joined too: {0,5} and {5,10} become {0,10}.
            if (!b.xs.empty() && l <= b.xs.back())
                b.xs.back() = std::max(b.xs.back(), rr);
            else {
                b.xs.push_back(l);
                b.xs.push_back(rr);
            }
        }
        // Joins a strip to the band above when they touch and cover the same intervals, which
        // undoes splits caused by an edge elsewhere in the region.
        if (!out.empty() && out.back().bottom == b.top && out.back().xs == b.xs)
            out.back().bottom = b.bottom;
        else
            out.push_back(std::move(b));
    }
    return out;
}

} // namespace

// Scans are built first because the header, which precedes them, needs their total size, the band
// count and the largest interval count. DecodeRegion reads the same layout.
std::vector<uint8_t> EncodeRegion(const Region& g) {
    const std::vector<Band> bands = Bands(g);
    std::vector<uint8_t> scans;
    size_t maxScan = 0;
    for (const Band& b : bands) {
        // The count is of x values, two per interval, and is written again after the values. A
        // scan therefore takes 6 + 2 * count + 2 bytes, the step DecodeRegion uses.
        Put16(scans, static_cast<int32_t>(b.xs.size()));
        Put16(scans, b.top);
        Put16(scans, b.bottom);
        for (int32_t x : b.xs)
            Put16(scans, x);
        Put16(scans, static_cast<int32_t>(b.xs.size()));
        maxScan = std::max(maxScan, b.xs.size() / 2);
    }
    const Rect bounds = RegionBounds(g);
    std::vector<uint8_t> v;
    Put16(v, 0); // next in chain
    Put16(v, 6); // object type
    Put16(v, 0); // object count (32 bits)
    Put16(v, 0);
    // The header is 22 bytes: seven 16-bit fields and the four bounds that follow.
    Put16(v, static_cast<int32_t>(22 + scans.size()));
    Put16(v, static_cast<int32_t>(bands.size()));
    Put16(v, static_cast<int32_t>(maxScan));
    for (int32_t c : {bounds.left, bounds.top, bounds.right, bounds.bottom})
        Put16(v, c);
    v.insert(v.end(), scans.begin(), scans.end());
    return v;
}

// Rebuilds the region by uniting one rectangle per interval, so overlapping input still ends as a
// disjoint list. out is cleared first and filled as scans are read; after a false return it may
// hold only part of the region.
bool DecodeRegion(std::span<const uint8_t> p, Region& out) {
    out = Region{};
    if (p.size() < 22)
        return false;
    const auto scanCount = static_cast<uint32_t>(p[10] | p[11] << 8);
    size_t at = 22;
    for (uint32_t s = 0; s < scanCount; ++s) {
        if (at + 6 > p.size())
            return false;
        const auto count = static_cast<size_t>(p[at] | p[at + 1] << 8);
        const int32_t top = Get16s(&p[at + 2]), bottom = Get16s(&p[at + 4]);
        // An odd count would leave a left end without its right end. The size test covers the x
        // values and the repeated count, so the reads in the loop below stay inside p.
        if ((count & 1) || at + 6 + count * 2 + 2 > p.size())
            return false;
        for (size_t i = 0; i < count; i += 2) {
            const int32_t l = Get16s(&p[at + 6 + i * 2]), r = Get16s(&p[at + 8 + i * 2]);
            Region piece = RectRegion({l, top, r, bottom});
            if (!UnionRegion(out, piece))
                return false;
        }
        at += 6 + count * 2 + 2;
    }
    if (scanCount == 0) {
        // Some writers give only the bounds.
        const Rect b{Get16s(&p[14]), Get16s(&p[16]), Get16s(&p[18]), Get16s(&p[20])};
        out = RectRegion(b);
    }
    return true;
}

// A memory DC draws on its bitmap, so the bitmap's size counts. Other DCs, and a memory DC whose
// bitmap handle does not resolve, use the configured device resolution.
Rect SurfaceRect(const Dc& dc) {
    if (dc.device == Device::Memory) {
        if (const Bitmap* bm = Get<Bitmap>(dc.a.bitmap))
            return {0, 0, bm->width, bm->height};
    }
    return {0, 0, dc.cfg.horzRes, dc.cfg.vertRes};
}

} // namespace w32::gdi

using namespace w32::gdi;

namespace {

// Puts the corners in order, so callers may pass them either way round; {10,10,0,0} becomes
// {0,0,10,10} instead of an empty region.
Rect Normal(INT l, INT t, INT r, INT b) {
    return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

int16_t W(int32_t v) {
    return static_cast<int16_t>(v);
}

} // namespace

extern "C" {

W32_EXPORT HRGN WINAPI CreateRectRgn(INT l, INT t, INT r, INT b) {
    return Insert(RectRegion(Normal(l, t, r, b)));
}

W32_EXPORT HRGN WINAPI CreateRectRgnIndirect(const RECT* r) {
    if (!r) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return CreateRectRgn(r->left, r->top, r->right, r->bottom);
}

W32_EXPORT BOOL WINAPI SetRectRgn(HRGN rgn, INT l, INT t, INT r, INT b) {
    Region* g = Get<Region>(rgn);
    if (!g)
        return FALSE;
    *g = RectRegion(Normal(l, t, r, b));
    return TRUE;
}

// Returns the type of the result, or 0 for a bad handle, an unknown mode or too many rectangles;
// dst is then unchanged. b is looked at only when the mode is not RGN_COPY.
W32_EXPORT INT WINAPI CombineRgn(HRGN dst, HRGN a, HRGN b, INT mode) {
    Region* d = Get<Region>(dst);
    const Region* ra = Get<Region>(a);
    const Region* rb = Get<Region>(b);
    if (!d || !ra || (mode != RGN_COPY && !rb))
        return 0;
    // The result is built in a local because dst may be the same handle as a or b, and those are
    // still read while it is being built.
    Region out = *ra;
    bool ok = true;
    switch (mode) {
    case RGN_AND:
        ok = IntersectRegion(out, *rb);
        break;
    case RGN_OR:
        ok = UnionRegion(out, *rb);
        break;
    case RGN_DIFF:
        for (const Rect& r : rb->rects)
            ok = ok && SubtractRect(out, r);
        break;
    // Unites what is only in b with what is only in a. For x ranges 0..10 and 5..15 on the same
    // rows, other is left with 10..15 and out with 0..5.
    case RGN_XOR: {
        Region other = *rb;
        for (const Rect& r : ra->rects)
            ok = ok && SubtractRect(other, r);
        for (const Rect& r : rb->rects)
            ok = ok && SubtractRect(out, r);
        ok = ok && UnionRegion(out, other);
        break;
    }
    case RGN_COPY:
        break;
    default:
        return 0;
    }
    if (!ok)
        return 0;
    *d = std::move(out);
    return RegionType(*d);
}

W32_EXPORT INT WINAPI OffsetRgn(HRGN rgn, INT dx, INT dy) {
    Region* g = Get<Region>(rgn);
    if (!g)
        return 0;
    OffsetRegion(*g, dx, dy);
    return RegionType(*g);
}

W32_EXPORT INT WINAPI GetRgnBox(HRGN rgn, RECT* out) {
    const Region* g = Get<Region>(rgn);
    if (!g || !out)
        return 0;
    const Rect b = RegionBounds(*g);
    *out = {b.left, b.top, b.right, b.bottom};
    return RegionType(*g);
}

W32_EXPORT BOOL WINAPI PtInRegion(HRGN rgn, INT x, INT y) {
    const Region* g = Get<Region>(rgn);
    if (!g)
        return FALSE;
    for (const Rect& r : g->rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            return TRUE;
    return FALSE;
}

// rgn 0 removes the clip region; else the DC clips to a copy of rgn (device units).
W32_EXPORT INT WINAPI SelectClipRgn(HDC dc, HRGN rgn) {
    Dc* d = GetDc(dc);
    if (!d)
        return 0;
    const Region* g = Get<Region>(rgn);
    // A handle that is not zero but names no region is an error; it must not fall through to the
    // branch that removes the clip.
    if (rgn && !g)
        return 0;
    // A recording DC only stores the call; its own clip attribute is not touched here.
    if (d->rec) {
        if (!rgn)
            return MetaRecord(*d, META_SELECTCLIPREGION, {0}) ? NULLREGION_ : 0;
        return MetaSelect(dc, *d, rgn) ? RegionType(*g) : 0;
    }
    if (!g) {
        d->a.clip.reset();
        return SIMPLEREGION_;
    }
    // The DC keeps its own copy, so later changes to rgn do not alter the clip.
    d->a.clip = *g;
    return RegionType(*g);
}

W32_EXPORT INT WINAPI IntersectClipRect(HDC dc, INT l, INT t, INT r, INT b) {
    Dc* d = GetDc(dc);
    if (!d)
        return 0;
    // The record takes the parameters in reverse order, bottom first, as 16-bit logical values. No
    // region is computed while recording, so the return value is just a fixed success code.
    if (d->rec)
        return MetaRecord(*d, META_INTERSECTCLIPRECT, {W(b), W(r), W(t), W(l)}) ? SIMPLEREGION_ : 0;
    Region g = d->a.clip ? *d->a.clip : RectRegion(SurfaceRect(*d));
    IntersectRect(g, ToDeviceRect(d->a, {l, t, r, b}));
    d->a.clip = std::move(g);
    return RegionType(*d->a.clip);
}

W32_EXPORT INT WINAPI ExcludeClipRect(HDC dc, INT l, INT t, INT r, INT b) {
    Dc* d = GetDc(dc);
    if (!d)
        return 0;
    if (d->rec)
        return MetaRecord(*d, META_EXCLUDECLIPRECT, {W(b), W(r), W(t), W(l)}) ? SIMPLEREGION_ : 0;
    Region g = d->a.clip ? *d->a.clip : RectRegion(SurfaceRect(*d));
    // On failure the local copy is dropped and the DC keeps its former clip.
    if (!SubtractRect(g, ToDeviceRect(d->a, {l, t, r, b})))
        return 0;
    d->a.clip = std::move(g);
    return RegionType(*d->a.clip);
}

W32_EXPORT INT WINAPI OffsetClipRgn(HDC dc, INT dx, INT dy) {
    Dc* d = GetDc(dc);
    if (!d)
        return 0;
    if (d->rec)
        return MetaRecord(*d, META_OFFSETCLIPRGN, {W(dy), W(dx)}) ? SIMPLEREGION_ : 0;
    // Without a clip region there is nothing to move, and none is created.
    if (!d->a.clip)
        return SIMPLEREGION_;
    // dx and dy are logical distances while the clip is in device units, so they are scaled by
    // viewport over window extent. The origins play no part, since a distance does not depend on
    // them.
    const int32_t sx = d->a.mapMode == MM_TEXT ? dx : MulDivRound(dx, d->a.vpExt.x, d->a.winExt.x);
    const int32_t sy = d->a.mapMode == MM_TEXT ? dy : MulDivRound(dy, d->a.vpExt.y, d->a.winExt.y);
    OffsetRegion(*d->a.clip, sx, sy);
    return RegionType(*d->a.clip);
}

// The clip region's bounds (or the surface's) in logical coordinates.
W32_EXPORT INT WINAPI GetClipBox(HDC dc, RECT* out) {
    Dc* d = GetDc(dc);
    if (!d || !out)
        return 0;
    Rect b = SurfaceRect(*d);
    int type = SIMPLEREGION_;
    if (d->a.clip) {
        Region g = *d->a.clip;
        // A selected region may reach past the surface, so it is cut to the surface before its
        // bounds and type are taken. This works on a copy; the DC's clip stays as it is.
        IntersectRect(g, b);
        b = RegionBounds(g);
        type = RegionType(g);
    }
    // A mapping with a flipped axis can swap the corners, hence the min and max below.
    const Point p = ToLogical(d->a, {b.left, b.top}), q = ToLogical(d->a, {b.right, b.bottom});
    *out = {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    return type;
}

} // extern "C"
