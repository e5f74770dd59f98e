// meta_play_draw.cpp: playback of the drawing records: lines, polygons, boxes,
// arcs, pixels and flood fills, regions, text and bitmaps.
//
// Point counts come from the record and are checked against its size: a count
// larger than the points present uses the points present. Bitmap records carry
// a DIB whose header is checked against the record's remaining bytes; the form
// of DIBBITBLT and DIBSTRETCHBLT without a bitmap (a pattern or destination
// operation) is told by the record size, as the record's function word gives
// the size of the form without the bitmap. The old META_BITBLT and
// META_STRETCHBLT records carry a 16-bit device bitmap, played when it is
// monochrome or 24 bits.
#include "gdi/dib.h"
#include "gdi/meta_handlers.h"
#include "gdi/surface.h"

#include <cstring>

namespace w32::gdi {
namespace {

std::vector<POINT> Points(const MetaRec& r, size_t firstWord, size_t count) {
    const size_t avail = r.Words() > firstWord ? (r.Words() - firstWord) / 2 : 0;
    count = std::min(count, avail);
    std::vector<POINT> pts(count);
    for (size_t i = 0; i < count; ++i)
        pts[i] = {r.S(firstWord + 2 * i), r.S(firstWord + 2 * i + 1)};
    return pts;
}

} // namespace

void PlayLine(MetaPlay& m, const MetaRec& r) {
    if (r.fn == META_MOVETO)
        MoveToEx(m.dc, r.S(1), r.S(0), nullptr);
    else
        LineTo(m.dc, r.S(1), r.S(0));
}

void PlayPoly(MetaPlay& m, const MetaRec& r) {
    if (r.fn == META_POLYPOLYGON) {
        const size_t polys = r.U(0);
        if (polys == 0 || 1 + polys > r.Words())
            return;
        std::vector<INT> counts(polys);
        size_t total = 0;
        for (size_t i = 0; i < polys; ++i) {
            counts[i] = static_cast<INT>(r.U(1 + i));
            total += static_cast<size_t>(counts[i]);
        }
        const std::vector<POINT> pts = Points(r, 1 + polys, total);
        if (pts.size() < total) {
            // Keep the polygons that are complete.
            size_t have = 0, keep = 0;
            while (keep < polys && have + static_cast<size_t>(counts[keep]) <= pts.size())
                have += static_cast<size_t>(counts[keep++]);
            counts.resize(keep);
        }
        if (!counts.empty())
            PolyPolygon(m.dc, pts.data(), counts.data(), static_cast<INT>(counts.size()));
        return;
    }
    const std::vector<POINT> pts = Points(r, 1, r.U(0));
    if (r.fn == META_POLYGON)
        Polygon(m.dc, pts.data(), static_cast<INT>(pts.size()));
    else
        Polyline(m.dc, pts.data(), static_cast<INT>(pts.size()));
}

void PlayBox(MetaPlay& m, const MetaRec& r) {
    switch (r.fn) {
    case META_RECTANGLE:
        Rectangle(m.dc, r.S(3), r.S(2), r.S(1), r.S(0));
        break;
    case META_ELLIPSE:
        Ellipse(m.dc, r.S(3), r.S(2), r.S(1), r.S(0));
        break;
    default:
        RoundRect(m.dc, r.S(5), r.S(4), r.S(3), r.S(2), r.S(1), r.S(0));
        break;
    }
}

void PlayArc(MetaPlay& m, const MetaRec& r) {
    auto fn = r.fn == META_ARC ? Arc : r.fn == META_PIE ? Pie : Chord;
    fn(m.dc, r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(2), r.S(1), r.S(0));
}

void PlayPixel(MetaPlay& m, const MetaRec& r) {
    switch (r.fn) {
    case META_SETPIXEL:
        SetPixel(m.dc, r.S(3), r.S(2), r.D(0));
        break;
    case META_FLOODFILL:
        FloodFill(m.dc, r.S(3), r.S(2), r.D(0));
        break;
    default:
        ExtFloodFill(m.dc, r.S(4), r.S(3), r.D(1), r.U(0));
        break;
    }
}

void PlayRegionPaint(MetaPlay& m, const MetaRec& r) {
    const HGDIOBJ rgn = m.At(r.U(0));
    if (KindOf(rgn) != Kind::Region)
        return;
    switch (r.fn) {
    case META_PAINTREGION:
        PaintRgn(m.dc, rgn);
        break;
    case META_INVERTREGION:
        InvertRgn(m.dc, rgn);
        break;
    case META_FILLREGION:
        FillRgn(m.dc, rgn, m.At(r.U(1)));
        break;
    default:
        FrameRgn(m.dc, rgn, m.At(r.U(1)), r.S(3), r.S(2));
        break;
    }
}

void PlayText(MetaPlay& m, const MetaRec& r) {
    if (r.fn == META_TEXTOUT) {
        const size_t n = std::min<size_t>(r.U(0), r.p.size() > 2 ? r.p.size() - 2 : 0);
        const size_t after = 1 + (n + 1) / 2; // word index after the string
        if (after + 2 > r.Words())
            return;
        std::string s(reinterpret_cast<const char*>(r.p.data() + 2), n);
        TextOutA(m.dc, r.S(after + 1), r.S(after), s.data(), static_cast<INT>(n));
        return;
    }
    const int32_t y = r.S(0), x = r.S(1);
    const size_t n = r.U(2);
    const UINT options = r.U(3);
    size_t at = 8; // byte offset of what follows the options
    RECT rc{};
    const RECT* prc = nullptr;
    if ((options & (ETO_OPAQUE | ETO_CLIPPED)) && r.p.size() >= at + 8) {
        rc = {r.S(4), r.S(5), r.S(6), r.S(7)};
        prc = &rc;
        at += 8;
    }
    if (at > r.p.size())
        return;
    const size_t chars = std::min(n, r.p.size() - at);
    std::string s(reinterpret_cast<const char*>(r.p.data() + at), chars);
    at += (chars + 1) & ~size_t{1};
    std::vector<INT> dx;
    if (r.p.size() >= at + chars * 2 && chars > 0) {
        dx.resize(chars);
        for (size_t i = 0; i < chars; ++i)
            dx[i] = static_cast<int16_t>(r.p[at + 2 * i] | r.p[at + 2 * i + 1] << 8);
    }
    ExtTextOutA(m.dc, x, y, options, prc, s.data(), static_cast<UINT>(chars),
                dx.empty() ? nullptr : dx.data());
}

namespace {

// A DIB that starts at byte off of the record: a memory DC-free StretchDIBits.
void PlayDib(MetaPlay& m, const MetaRec& r, size_t off, int32_t x, int32_t y, int32_t w, int32_t h,
             int32_t xs, int32_t ys, int32_t ws, int32_t hs, UINT usage, DWORD rop) {
    const auto dib = r.From(off);
    DibView v;
    size_t header = 0;
    const Dc* dc = Get<Dc>(m.dc);
    if (!ParseDibHeader(dib.data(), dib.size(), usage, dc, v, header))
        return;
    const size_t bitsAvail = dib.size() - header;
    const bool rle = v.compression == 1 || v.compression == 2;
    if (!rle && size_t{RowBytes(v.width, v.bits)} * static_cast<size_t>(v.height) > bitsAvail)
        return; // the header claims more rows than the record holds
    // StretchDIBits reads a compressed DIB's size from biSizeImage: give it what is there.
    std::vector<uint8_t> copy;
    const uint8_t* info = dib.data();
    if (rle) {
        copy.assign(dib.begin(), dib.begin() + static_cast<std::ptrdiff_t>(header));
        if (copy.size() >= 24) {
            const auto n = static_cast<uint32_t>(bitsAvail);
            std::memcpy(copy.data() + 20, &n, 4);
        }
        info = copy.data();
    }
    StretchDIBits(m.dc, x, y, w, h, xs, ys, ws, hs, dib.data() + header,
                  reinterpret_cast<const BITMAPINFO*>(info), usage, rop);
}

// The old records' 16-bit bitmap: type, width, height, bytes per row, planes and
// bits per pixel (bytes), a 4-byte pointer, then the rows, top first.
void PlayBitmap16(MetaPlay& m, const MetaRec& r, size_t off, int32_t x, int32_t y, int32_t w,
                  int32_t h, int32_t xs, int32_t ys, int32_t ws, int32_t hs, DWORD rop) {
    const auto b = r.From(off);
    if (b.size() < 14)
        return;
    const int32_t bw = static_cast<int16_t>(b[2] | b[3] << 8),
                  bh = static_cast<int16_t>(b[4] | b[5] << 8);
    const int32_t rowBytes = static_cast<int16_t>(b[6] | b[7] << 8);
    const int bits = b[8] * b[9];
    if (bw <= 0 || bh <= 0 || (bits != 1 && bits != 24) || rowBytes < (bw * bits + 7) / 8 ||
        b.size() - 14 < size_t(rowBytes) * size_t(bh))
        return;
    // As a top-down DIB.
    std::vector<uint8_t> info(40 + 8, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(info.data() + at, &v, 4); };
    put32(0, 40);
    put32(4, static_cast<uint32_t>(bw));
    put32(8, static_cast<uint32_t>(-bh));
    info[12] = 1;
    info[14] = static_cast<uint8_t>(bits);
    if (bits == 1) {
        put32(32, 2);
        put32(44, 0xFFFFFF);
    }
    const uint32_t stride = RowBytes(bw, bits);
    std::vector<uint8_t> rows(size_t{stride} * size_t(bh), 0);
    for (int32_t j = 0; j < bh; ++j)
        std::memcpy(rows.data() + size_t(j) * stride, b.data() + 14 + size_t(j) * size_t(rowBytes),
                    std::min<size_t>(stride, size_t(rowBytes)));
    StretchDIBits(m.dc, x, y, w, h, xs, bh - ys - hs, ws, hs, rows.data(),
                  reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS, rop);
}

} // namespace

void PlayBitmap(MetaPlay& m, const MetaRec& r) {
    const size_t classic = r.fn >> 8; // words of the form without a bitmap
    const bool noBitmap = r.Words() <= classic;
    switch (r.fn) {
    case META_PATBLT:
        PatBlt(m.dc, r.S(5), r.S(4), r.S(3), r.S(2), r.D(0));
        break;
    case META_DIBBITBLT:
        if (noBitmap)
            PatBlt(m.dc, r.S(7), r.S(6), r.S(5), r.S(4), r.D(0));
        else
            PlayDib(m, r, 16, r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(2), r.S(5), r.S(4),
                    DIB_RGB_COLORS, r.D(0));
        break;
    case META_DIBSTRETCHBLT:
        if (noBitmap)
            PatBlt(m.dc, r.S(10), r.S(9), r.S(8), r.S(7), r.D(0));
        else
            PlayDib(m, r, 20, r.S(9), r.S(8), r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(2),
                    DIB_RGB_COLORS, r.D(0));
        break;
    case META_STRETCHDIB:
        PlayDib(m, r, 22, r.S(10), r.S(9), r.S(8), r.S(7), r.S(6), r.S(5), r.S(4), r.S(3),
                r.U(2) == DIB_PAL_COLORS ? DIB_PAL_COLORS : DIB_RGB_COLORS, r.D(0));
        break;
    case META_SETDIBTODEV: {
        // usage, scan count, start scan, y and x in the DIB, height, width, y and x.
        const auto dib = r.From(18);
        DibView v;
        size_t header = 0;
        const UINT usage = r.U(0) == DIB_PAL_COLORS ? DIB_PAL_COLORS : DIB_RGB_COLORS;
        if (!ParseDibHeader(dib.data(), dib.size(), usage, Get<Dc>(m.dc), v, header))
            break;
        const size_t lines = std::min<size_t>(r.U(1), static_cast<size_t>(v.height));
        if (v.compression != BI_RGB && v.compression != 3)
            break;
        if (size_t{RowBytes(v.width, v.bits)} * lines > dib.size() - header)
            break;
        SetDIBitsToDevice(m.dc, r.S(8), r.S(7), static_cast<DWORD>(std::max(r.S(6), 0)),
                          static_cast<DWORD>(std::max(r.S(5), 0)), r.S(4), r.S(3), r.U(2),
                          static_cast<UINT>(lines), dib.data() + header,
                          reinterpret_cast<const BITMAPINFO*>(dib.data()), usage);
        break;
    }
    case META_BITBLT:
        if (noBitmap)
            PatBlt(m.dc, r.S(7), r.S(6), r.S(5), r.S(4), r.D(0));
        else
            PlayBitmap16(m, r, 16, r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(2), r.S(5), r.S(4),
                         r.D(0));
        break;
    case META_STRETCHBLT:
        if (noBitmap)
            PatBlt(m.dc, r.S(10), r.S(9), r.S(8), r.S(7), r.D(0));
        else
            PlayBitmap16(m, r, 20, r.S(9), r.S(8), r.S(7), r.S(6), r.S(5), r.S(4), r.S(3), r.S(2),
                         r.D(0));
        break;
    default:
        break;
    }
}

} // namespace w32::gdi
