// draw_misc.cpp: single pixels (SetPixel, GetPixel), flood fills (FloodFill,
// ExtFloodFill) and painting regions (PaintRgn, FillRgn, FrameRgn, InvertRgn).
//
// Flood fills compare pixel values: FLOODFILLBORDER fills the 4-connected area
// around the start that does not have the border colour's pixel value;
// FLOODFILLSURFACE the area that has the surface colour's value. The fill
// visits each pixel once (a bitmap of visited pixels bounded by the bitmap's
// size) and paints the area with the brush in spans. Regions are given in
// logical units; each rectangle is mapped to device pixels.
#include "gdi/draw.h"

#include "gdi/mapping.h"
#include "gdi/meta.h"
#include "gdi/region.h"

namespace w32::gdi {
namespace {

int16_t W(int32_t v) {
    return static_cast<int16_t>(v);
}
int16_t Lo(uint32_t v) {
    return static_cast<int16_t>(v & 0xFFFFu);
}
int16_t Hi(uint32_t v) {
    return static_cast<int16_t>(v >> 16);
}

Region DeviceRegion(const Dc& dc, const Region& g) {
    Region out;
    for (const Rect& r : g.rects) {
        const Rect d = ToDeviceRect(dc.a, r);
        if (!d.Empty())
            out.rects.push_back(d);
    }
    return out;
}

void PaintRegion(HDC h, Dc& dc, const Region& g, const Brush& b) {
    Target t = TargetOf(h, dc);
    if (!t.bm)
        return;
    const Paint p = BrushPaintOf(dc, *t.bm, b);
    for (const Rect& r : DeviceRegion(dc, g).rects)
        for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, t.bm->height); ++y)
            FillSpan(t, y, r.left, r.right, p);
}

bool RecordSlots(HDC h, Dc& dc, uint16_t fn, std::initializer_list<HGDIOBJ> objs,
                 std::initializer_list<int16_t> tail) {
    std::vector<int16_t> words;
    for (HGDIOBJ o : objs) {
        const int slot = MetaSlot(*dc.rec, o);
        if (slot < 0)
            return false;
        words.push_back(static_cast<int16_t>(slot));
    }
    (void)h;
    std::vector<uint8_t> v;
    for (int16_t w : words) {
        v.push_back(static_cast<uint8_t>(w));
        v.push_back(static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8));
    }
    std::vector<uint8_t> t2;
    for (int16_t w : tail) {
        t2.push_back(static_cast<uint8_t>(w));
        t2.push_back(static_cast<uint8_t>(static_cast<uint16_t>(w) >> 8));
    }
    // The object slots come first in the record, then the other words.
    v.insert(v.end(), t2.begin(), t2.end());
    return MetaRecordBytes(dc, fn, v);
}

} // namespace
} // namespace w32::gdi

using namespace w32::gdi;

extern "C" {

W32_EXPORT COLORREF WINAPI SetPixel(HDC dc, INT x, INT y, COLORREF color) {
    Dc* d = GetDc(dc);
    if (!d)
        return CLR_INVALID;
    if (d->rec)
        return MetaRecord(*d, META_SETPIXEL, {Lo(color), Hi(color), W(y), W(x)}) ? color
                                                                                 : CLR_INVALID;
    Target t = TargetOf(dc, *d);
    if (!t.bm)
        return CLR_INVALID;
    const Point p = ToDevice(d->a, {x, y});
    const uint32_t v = DevicePixel(*d, *t.bm, color);
    t.rop2 = R2_COPYPEN;
    if (!Inside(t, p.x, p.y))
        return CLR_INVALID;
    PlotPixel(t, p.x, p.y, v);
    return ColorOf(*t.bm, v);
}

W32_EXPORT COLORREF WINAPI GetPixel(HDC dc, INT x, INT y) {
    Dc* d = GetDc(dc);
    if (!d)
        return CLR_INVALID;
    Target t = TargetOf(dc, *d);
    const Point p = ToDevice(d->a, {x, y});
    if (!t.bm || !Inside(t, p.x, p.y))
        return CLR_INVALID;
    return ColorOf(*t.bm, ReadPixel(*t.bm, p.x, p.y));
}

W32_EXPORT BOOL WINAPI ExtFloodFill(HDC dc, INT x, INT y, COLORREF color, UINT type) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    if (d->rec)
        return MetaRecord(*d, META_EXTFLOODFILL,
                          {W(static_cast<int32_t>(type)), Lo(color), Hi(color), W(y), W(x)});
    Target t = TargetOf(dc, *d);
    const Point s = ToDevice(d->a, {x, y});
    if (!t.bm || !Inside(t, s.x, s.y))
        return FALSE;
    Bitmap& bm = *t.bm;
    const uint32_t key = DevicePixel(*d, bm, color);
    const bool surface = type == FLOODFILLSURFACE;
    auto fillable = [&](int32_t px, int32_t py) {
        if (!Inside(t, px, py))
            return false;
        const uint32_t v = ReadPixel(bm, px, py);
        return surface ? v == key : v != key;
    };
    if (!fillable(s.x, s.y))
        return FALSE;
    const size_t w = static_cast<size_t>(bm.width);
    std::vector<bool> seen(w * static_cast<size_t>(bm.height), false); // bounded by the bitmap
    std::vector<Point> stack{s};
    Spans spans = NewSpans({0, 0, bm.width, bm.height});
    while (!stack.empty()) {
        const Point p = stack.back();
        stack.pop_back();
        const size_t at = static_cast<size_t>(p.y) * w;
        if (seen[at + static_cast<size_t>(p.x)])
            continue;
        int32_t l = p.x, r = p.x;
        while (l > 0 && !seen[at + static_cast<size_t>(l - 1)] && fillable(l - 1, p.y))
            --l;
        while (r + 1 < bm.width && !seen[at + static_cast<size_t>(r + 1)] && fillable(r + 1, p.y))
            ++r;
        for (int32_t i = l; i <= r; ++i)
            seen[at + static_cast<size_t>(i)] = true;
        spans.Add(p.y, l, r + 1);
        for (int32_t ny : {p.y - 1, p.y + 1}) {
            if (ny < 0 || ny >= bm.height)
                continue;
            const size_t nat = static_cast<size_t>(ny) * w;
            for (int32_t i = l; i <= r; ++i)
                if (!seen[nat + static_cast<size_t>(i)] && fillable(i, ny) &&
                    (i == l || seen[nat + static_cast<size_t>(i - 1)] || !fillable(i - 1, ny)))
                    stack.push_back({i, ny});
        }
    }
    spans.Normalise();
    PaintSpans(t, spans, BrushPaint(*d, bm));
    return TRUE;
}

W32_EXPORT BOOL WINAPI FloodFill(HDC dc, INT x, INT y, COLORREF border) {
    Dc* d = GetDc(dc);
    if (d && d->rec)
        return MetaRecord(*d, META_FLOODFILL, {Lo(border), Hi(border), W(y), W(x)});
    return ExtFloodFill(dc, x, y, border, FLOODFILLBORDER);
}

W32_EXPORT BOOL WINAPI FillRgn(HDC dc, HRGN rgn, HBRUSH brush) {
    Dc* d = GetDc(dc);
    const Region* g = Get<Region>(rgn);
    const Brush* b = Get<Brush>(brush);
    if (!d || !g || !b)
        return FALSE;
    if (d->rec)
        return RecordSlots(dc, *d, META_FILLREGION, {rgn, brush}, {});
    PaintRegion(dc, *d, *g, *b);
    return TRUE;
}

W32_EXPORT BOOL WINAPI PaintRgn(HDC dc, HRGN rgn) {
    Dc* d = GetDc(dc);
    const Region* g = Get<Region>(rgn);
    if (!d || !g)
        return FALSE;
    if (d->rec)
        return RecordSlots(dc, *d, META_PAINTREGION, {rgn}, {});
    PaintRegion(dc, *d, *g, BrushOf(*d));
    return TRUE;
}

// The frame is the part of the region within w x h (logical) of its outside.
W32_EXPORT BOOL WINAPI FrameRgn(HDC dc, HRGN rgn, HBRUSH brush, INT w, INT h) {
    Dc* d = GetDc(dc);
    const Region* g = Get<Region>(rgn);
    const Brush* b = Get<Brush>(brush);
    if (!d || !g || !b || w < 0 || h < 0)
        return FALSE;
    if (d->rec)
        return RecordSlots(dc, *d, META_FRAMEREGION, {rgn, brush}, {W(h), W(w)});
    // Each rectangle of the region is framed on its own: rectangles that touch
    // also get a frame along the edge they share.
    Region inner;
    for (const Rect& r : g->rects) {
        const Rect s{r.left + w, r.top + h, r.right - w, r.bottom - h};
        if (!s.Empty())
            inner.rects.push_back(s);
    }
    Region frame = *g;
    for (const Rect& r : inner.rects)
        SubtractRect(frame, r);
    PaintRegion(dc, *d, frame, *b);
    return TRUE;
}

W32_EXPORT BOOL WINAPI InvertRgn(HDC dc, HRGN rgn) {
    Dc* d = GetDc(dc);
    const Region* g = Get<Region>(rgn);
    if (!d || !g)
        return FALSE;
    if (d->rec)
        return RecordSlots(dc, *d, META_INVERTREGION, {rgn}, {});
    Target t = TargetOf(dc, *d);
    if (!t.bm)
        return TRUE;
    t.rop2 = R2_NOT;
    Paint p;
    for (const Rect& r : DeviceRegion(*d, *g).rects)
        for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, t.bm->height); ++y)
            FillSpan(t, y, r.left, r.right, p);
    return TRUE;
}

} // extern "C"
