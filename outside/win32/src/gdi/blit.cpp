// blit.cpp: block transfers: PatBlt, BitBlt, StretchBlt, StretchDIBits and
// SetDIBitsToDevice, with the ternary raster operations.
//
// A raster operation's index ((rop >> 16) & 0xFF) is a truth table over pattern,
// source and destination bits (bit 4P + 2S + D), applied to pixel values; for
// indexed bitmaps BLACKNESS and WHITENESS give the table's nearest black and
// white instead of the indices 0 and all-ones. Stretching takes the nearest
// source pixel (the centre of each destination pixel mapped back) in every
// stretch mode; opposite signs of the source and destination extents mirror.
// Colour conversion follows GDI: a monochrome source bitmap paints 0 bits in the
// destination's text colour and 1 bits in its background colour; a colour source
// on a monochrome destination gives white where the source has the source DC's
// background colour and black elsewhere. DIB sources use their colour tables.
// On a metafile DC the transfers are recorded as DIB records.
#include "gdi/dib.h"
#include "gdi/mapping.h"
#include "gdi/meta.h"
#include "gdi/paint.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace w32::gdi {
namespace {

constexpr DWORD kSrcCopy = 0x00CC0020;
constexpr DWORD kBlackness = 0x00000042;
constexpr DWORD kWhiteness = 0x00FF0062;

bool UsesSource(DWORD rop) {
    const uint32_t i = (rop >> 16) & 0xFF;
    return ((i >> 2) & 0x33) != (i & 0x33);
}
bool UsesPattern(DWORD rop) {
    const uint32_t i = (rop >> 16) & 0xFF;
    return ((i >> 4) & 0x0F) != (i & 0x0F);
}

uint32_t ApplyRop3(uint32_t index, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t r = 0;
    for (uint32_t k = 0; k < 8; ++k) {
        if (!((index >> k) & 1u))
            continue;
        r |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
    }
    return r;
}

bool SameColors(const Bitmap& a, const Bitmap& b) {
    return a.colors.size() == b.colors.size() &&
           (a.colors.empty() ||
            std::memcmp(a.colors.data(), b.colors.data(), a.colors.size() * sizeof(RGBQUAD)) == 0);
}

// Where source pixels come from: a DC's bitmap or a DIB.
struct Source {
    const Bitmap* bm = nullptr;
    const Dc* dc = nullptr;
    const DibView* dib = nullptr;       // y counted from the top, as DibPixel takes it
    int32_t x = 0, y = 0, w = 0, h = 0; // source rectangle, top-down pixels; w, h may be negative
};

// dst: destination rectangle in device pixels (its width and height may be negative).
void Transfer(HDC h, Dc& dc, Point d0, Point d1, const Source* src, DWORD rop) {
    Target t = TargetOf(h, dc);
    if (!t.bm)
        return;
    Bitmap& bm = *t.bm;
    const uint32_t index = (rop >> 16) & 0xFF;
    const uint32_t mask = PixelMask(bm);
    const bool flipX = src && ((d1.x < d0.x) != (src->w < 0));
    const bool flipY = src && ((d1.y < d0.y) != (src->h < 0));
    const Rect dr{std::min(d0.x, d1.x), std::min(d0.y, d1.y), std::max(d0.x, d1.x),
                  std::max(d0.y, d1.y)};
    if (dr.Empty())
        return;
    const int64_t dw = int64_t{dr.right} - dr.left, dh = int64_t{dr.bottom} - dr.top;
    Paint pat;
    if (UsesPattern(rop))
        pat = BrushPaint(dc, bm);
    const uint32_t black = PixelOf(bm, 0), white = PixelOf(bm, 0xFFFFFF);
    const int32_t sx0 = src ? std::min(src->x, src->x + src->w) : 0;
    const int32_t sy0 = src ? std::min(src->y, src->y + src->h) : 0;
    const int64_t sw = src ? std::llabs(src->w) : 0, sh = src ? std::llabs(src->h) : 0;
    const bool monoSrc = src && src->bm && src->bm->bits == 1;
    const uint32_t fore = DevicePixel(dc, bm, dc.a.textColor);
    const uint32_t back = DevicePixel(dc, bm, dc.a.bkColor);
    const COLORREF srcBack = src && src->dc ? ResolveColor(*src->dc, src->dc->a.bkColor) : 0xFFFFFF;
    for (const Rect& c : t.clip) {
        const Rect r{std::max(dr.left, c.left), std::max(dr.top, c.top),
                     std::min(dr.right, c.right), std::min(dr.bottom, c.bottom)};
        if (r.Empty())
            continue;
        for (int32_t y = r.top; y < r.bottom; ++y) {
            int32_t sy = 0;
            if (src) {
                const int64_t i = flipY ? dh - 1 - (y - dr.top) : y - dr.top;
                sy = static_cast<int32_t>(sy0 + ((2 * i + 1) * sh) / (2 * dh));
            }
            for (int32_t x = r.left; x < r.right; ++x) {
                uint32_t s = 0;
                if (src) {
                    const int64_t i = flipX ? dw - 1 - (x - dr.left) : x - dr.left;
                    const auto sx = static_cast<int32_t>(sx0 + ((2 * i + 1) * sw) / (2 * dw));
                    if (src->bm) {
                        if (sx < 0 || sy < 0 || sx >= src->bm->width || sy >= src->bm->height)
                            continue;
                        const uint32_t sp = ReadPixel(*src->bm, sx, sy);
                        if (monoSrc)
                            s = bm.bits == 1 ? sp : (sp ? back : fore);
                        else if (bm.bits == 1)
                            s = ColorOf(*src->bm, sp) == srcBack ? 1u : 0u;
                        else
                            s = src->bm->bits == bm.bits && SameColors(bm, *src->bm)
                                    ? sp
                                    : PixelOf(bm, ColorOf(*src->bm, sp));
                    } else {
                        if (sx < 0 || sy < 0 || sx >= src->dib->width || sy >= src->dib->height)
                            continue;
                        s = PixelOf(bm, DibPixel(*src->dib, sx, sy));
                    }
                }
                uint32_t v;
                if (rop == kSrcCopy) {
                    v = s;
                } else if (rop == kBlackness) {
                    v = black;
                } else if (rop == kWhiteness) {
                    v = white;
                } else {
                    uint32_t p = pat.value;
                    if (!pat.mask.empty())
                        p = pat.mask[static_cast<size_t>((y & 7) * 8 + (x & 7))] ? pat.value
                                                                                 : pat.back;
                    else if (!pat.pattern.empty())
                        p = pat.pattern[static_cast<size_t>((y % pat.patH) * pat.patW +
                                                            x % pat.patW)];
                    v = ApplyRop3(index, p, s, ReadPixel(bm, x, y));
                }
                WritePixel(bm, x, y, v & mask);
            }
        }
    }
}

int16_t W(int32_t v) {
    return static_cast<int16_t>(v);
}

void PutWords(std::vector<uint8_t>& v, std::initializer_list<int32_t> words) {
    for (int32_t w : words) {
        v.push_back(static_cast<uint8_t>(w));
        v.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> 8));
    }
}

// The bytes of a caller's DIB: header, table and pixel data.
size_t DibBytes(const BITMAPINFO* info, UINT usage, const DibView& v) {
    size_t header = 0;
    DibView tmp;
    ParseDibHeader(reinterpret_cast<const uint8_t*>(info), kUnknownDibSize, usage, nullptr, tmp,
                   header);
    const size_t bits = (v.compression == 1 || v.compression == 2)
                            ? info->bmiHeader.biSizeImage
                            : size_t{RowBytes(v.width, v.bits)} * static_cast<size_t>(v.height);
    return header + bits;
}

bool RecordWithDib(Dc& dc, uint16_t fn, std::initializer_list<int32_t> words,
                   const BITMAPINFO* info, const void* bits, UINT usage, const DibView& v) {
    std::vector<uint8_t> p;
    PutWords(p, words);
    size_t header = 0;
    DibView tmp;
    ParseDibHeader(reinterpret_cast<const uint8_t*>(info), kUnknownDibSize, usage, nullptr, tmp,
                   header);
    const size_t total = DibBytes(info, usage, v);
    if (total > (size_t{64} << 20))
        return false;
    const auto* hb = reinterpret_cast<const uint8_t*>(info);
    p.insert(p.end(), hb, hb + header);
    p.insert(p.end(), static_cast<const uint8_t*>(bits),
             static_cast<const uint8_t*>(bits) + (total - header));
    return MetaRecordBytes(dc, fn, p);
}

} // namespace
} // namespace w32::gdi

using namespace w32::gdi;

extern "C" {

W32_EXPORT BOOL WINAPI PatBlt(HDC dc, INT x, INT y, INT w, INT h, DWORD rop) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    if (d->rec)
        return MetaRecord(*d, META_PATBLT,
                          {W(static_cast<int32_t>(rop & 0xFFFF)),
                           W(static_cast<int32_t>(rop >> 16)), W(h), W(w), W(y), W(x)});
    if (UsesSource(rop)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Transfer(dc, *d, ToDevice(d->a, {x, y}), ToDevice(d->a, {x + w, y + h}), nullptr, rop);
    return TRUE;
}

W32_EXPORT BOOL WINAPI StretchBlt(HDC dst, INT x, INT y, INT w, INT h, HDC srcDc, INT sx, INT sy,
                                  INT sw, INT sh, DWORD rop) {
    Dc* d = GetDc(dst);
    if (!d)
        return FALSE;
    Dc* s = UsesSource(rop) ? GetDc(srcDc) : nullptr;
    if (UsesSource(rop) && !s)
        return FALSE;
    Source src;
    if (s) {
        if (s->device != Device::Memory)
            return FALSE;
        src.bm = Get<Bitmap>(s->a.bitmap);
        src.dc = s;
        if (!src.bm)
            return FALSE;
        const Point p = ToDevice(s->a, {sx, sy}), q = ToDevice(s->a, {sx + sw, sy + sh});
        src.x = p.x;
        src.y = p.y;
        src.w = q.x - p.x;
        src.h = q.y - p.y;
    }
    if (d->rec) {
        if (!s)
            return MetaRecord(*d, META_DIBSTRETCHBLT,
                              {W(static_cast<int32_t>(rop & 0xFFFF)),
                               W(static_cast<int32_t>(rop >> 16)), W(sh), W(sw), W(sy), W(sx), 0,
                               W(h), W(w), W(y), W(x)});
        // The source rectangle becomes a DIB of its own.
        DibImage img;
        const int32_t iw = std::abs(src.w), ih = std::abs(src.h);
        if (iw == 0 || ih == 0 || int64_t{iw} * ih > kMaxPixels)
            return FALSE;
        img.width = iw;
        img.height = ih;
        img.rgb.resize(static_cast<size_t>(iw) * static_cast<size_t>(ih)); // bounded by kMaxPixels
        const int32_t x0 = std::min(src.x, src.x + src.w), y0 = std::min(src.y, src.y + src.h);
        for (int32_t j = 0; j < ih; ++j)
            for (int32_t i = 0; i < iw; ++i) {
                const int32_t px = x0 + i, py = y0 + j;
                COLORREF c = 0xFFFFFF;
                if (px >= 0 && py >= 0 && px < src.bm->width && py < src.bm->height)
                    c = ColorOf(*src.bm, ReadPixel(*src.bm, px, py));
                img.rgb[static_cast<size_t>(j) * static_cast<size_t>(iw) + static_cast<size_t>(i)] =
                    c;
            }
        std::vector<uint8_t> p;
        PutWords(p, {static_cast<int32_t>(rop & 0xFFFF), static_cast<int32_t>(rop >> 16), ih, iw, 0,
                     0, h, w, y, x});
        const std::vector<uint8_t> dib = EncodePackedDib(img);
        p.insert(p.end(), dib.begin(), dib.end());
        return MetaRecordBytes(*d, META_DIBSTRETCHBLT, p);
    }
    Transfer(dst, *d, ToDevice(d->a, {x, y}), ToDevice(d->a, {x + w, y + h}), s ? &src : nullptr,
             rop);
    return TRUE;
}

W32_EXPORT BOOL WINAPI BitBlt(HDC dst, INT x, INT y, INT w, INT h, HDC src, INT sx, INT sy,
                              DWORD rop) {
    Dc* s = UsesSource(rop) ? GetDc(src) : nullptr;
    if (!s || s->a.mapMode == MM_TEXT)
        return StretchBlt(dst, x, y, w, h, src, sx, sy, w, h, rop);
    // The source extent is the destination's in device pixels, mapped back.
    Dc* d = GetDc(dst);
    if (!d)
        return FALSE;
    const int32_t dw = ScaleX(d->a, w), dh = ScaleY(d->a, h);
    const int32_t lw = MulDivRound(dw, s->a.winExt.x, s->a.vpExt.x);
    const int32_t lh = MulDivRound(dh, s->a.winExt.y, s->a.vpExt.y);
    return StretchBlt(dst, x, y, w, h, src, sx, sy, lw, lh, rop);
}

// The source rectangle (xs, ys, ws, hs) is in DIB pixels with ys counted from
// the bottom row.
W32_EXPORT INT WINAPI StretchDIBits(HDC dc, INT x, INT y, INT w, INT h, INT xs, INT ys, INT ws,
                                    INT hs, LPCVOID bits, const BITMAPINFO* info, UINT usage,
                                    DWORD rop) {
    Dc* d = GetDc(dc);
    if (!d)
        return 0;
    DibView v;
    size_t header = 0;
    if (!info || !bits ||
        !ParseDibHeader(reinterpret_cast<const uint8_t*>(info), kUnknownDibSize, usage, d, v,
                        header)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (d->rec)
        return RecordWithDib(*d, META_STRETCHDIB,
                             {static_cast<int32_t>(rop & 0xFFFF), static_cast<int32_t>(rop >> 16),
                              static_cast<int32_t>(usage), hs, ws, ys, xs, h, w, y, x},
                             info, bits, usage, v)
                   ? h
                   : 0;
    const size_t avail =
        (v.compression == 1 || v.compression == 2) ? info->bmiHeader.biSizeImage : kUnknownDibSize;
    if (!AttachDibBits(v, static_cast<const uint8_t*>(bits), avail))
        return 0;
    Source src;
    src.dib = &v;
    src.x = xs;
    src.y = v.height - ys - hs; // top-down
    src.w = ws;
    src.h = hs;
    if (hs < 0) {
        src.y = v.height - ys;
    }
    Transfer(dc, *d, ToDevice(d->a, {x, y}), ToDevice(d->a, {x + w, y + h}), &src, rop);
    return std::abs(hs);
}

// bits hold lines scan lines beginning at scan line start (counted from the bottom).
W32_EXPORT INT WINAPI SetDIBitsToDevice(HDC dc, INT x, INT y, DWORD w, DWORD h, INT xs, INT ys,
                                        UINT start, UINT lines, LPCVOID bits,
                                        const BITMAPINFO* info, UINT usage) {
    Dc* d = GetDc(dc);
    if (!d)
        return 0;
    DibView v;
    size_t header = 0;
    if (!info || !bits || w > 0x7FFF || h > 0x7FFF ||
        !ParseDibHeader(reinterpret_cast<const uint8_t*>(info), kUnknownDibSize, usage, d, v,
                        header) ||
        v.compression == 1 || v.compression == 2) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto iw = static_cast<int32_t>(w), ih = static_cast<int32_t>(h);
    if (d->rec)
        return RecordWithDib(*d, META_SETDIBTODEV,
                             {static_cast<int32_t>(usage), static_cast<int32_t>(lines),
                              static_cast<int32_t>(start), ys, xs, ih, iw, y, x},
                             info, bits, usage, v)
                   ? static_cast<INT>(lines)
                   : 0;
    // A view of just the scan lines given: start .. start + lines - 1 from the bottom.
    const int32_t full = v.height;
    const int64_t n = std::min<int64_t>(lines, full);
    if (n <= 0)
        return 0;
    v.height = static_cast<int32_t>(n);
    if (!AttachDibBits(v, static_cast<const uint8_t*>(bits), kUnknownDibSize))
        return 0;
    // Source rows ys .. ys + h - 1 from the bottom of the full DIB, in view rows.
    Source src;
    src.dib = &v;
    src.x = xs;
    src.w = iw;
    const int64_t topRow = int64_t{ys} + ih - 1 - start; // view row from the bottom
    src.y = static_cast<int32_t>(v.height - 1 - topRow);
    src.h = ih;
    const Point p = ToDevice(d->a, {x, y});
    Transfer(dc, *d, p, {p.x + iw, p.y + ih}, &src, kSrcCopy);
    return static_cast<INT>(n);
}

} // extern "C"
