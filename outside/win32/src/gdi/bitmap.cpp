// bitmap.cpp: device-dependent bitmaps: CreateBitmap, CreateCompatibleBitmap,
// CreateDIBitmap, SetDIBits and GetDIBits.
//
// A bitmap compatible with a DC has the format of the DC's device (memory DCs:
// of their selected bitmap): 1, 4 or 8 bits with a colour table, 24 bits for 15,
// 16 and 24-bit devices, 32 bits for 32-bit devices. An indexed bitmap made by
// CreateDIBitmap from a DIB of the same depth with RGB colours takes the DIB's
// colour table, so that its indices keep their colours (and GetDIBits returns
// that table); otherwise indexed bitmaps get the device's default table (1 bit:
// black, white; 4 bits: the 16 VGA colours; 8 bits: the DC's palette, then a
// 6 x 6 x 6 cube). Converting between formats maps each colour to the nearest
// table entry; equal tables and depths copy indices unchanged.
// GetDIBits fills the colour table of 1, 4 and 8-bit requests: the bitmap's own
// table at its own depth, else black/white, the VGA colours or the default
// 256-colour table.
#include "gdi/dib.h"
#include "gdi/paint.h"

#include <algorithm>
#include <cstring>

namespace w32::gdi {
namespace {

HBITMAP NewBitmap(Bitmap&& bm) {
    const HBITMAP h = Insert(std::move(bm));
    if (!h)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

bool SameTable(const Bitmap& bm, const DibView& v) {
    if (v.bits != bm.bits || v.bits > 8 || v.table.size() > bm.colors.size() || !v.expanded.empty())
        return false;
    for (size_t i = 0; i < v.table.size(); ++i) {
        const RGBQUAD& q = bm.colors[i];
        if (RGB(q.rgbRed, q.rgbGreen, q.rgbBlue) != v.table[i])
            return false;
    }
    return true;
}

// Copies DIB rows [start, start + lines) (counted from the DIB's bottom) into bm.
int SetRows(Bitmap& bm, const DibView& v, int64_t start, int64_t lines) {
    if (start < 0 || lines <= 0 || start >= bm.height)
        return 0;
    lines = std::min({lines, int64_t{bm.height} - start, int64_t{v.height}});
    const bool direct = SameTable(bm, v);
    const int32_t w = std::min(bm.width, v.width);
    // a small cache of the last colour mapped
    COLORREF lastColor = CLR_INVALID;
    uint32_t lastPixel = 0;
    for (int64_t i = 0; i < lines; ++i) {
        const auto dibRow = static_cast<int32_t>(v.height - 1 - i);
        const int32_t bmRow = static_cast<int32_t>(bm.height - 1 - (start + i));
        for (int32_t x = 0; x < w; ++x) {
            uint32_t px;
            if (direct) {
                const uint8_t* r =
                    v.data +
                    static_cast<size_t>(v.topDown ? dibRow : v.height - 1 - dibRow) * v.stride;
                px = v.bits == 8 ? r[x]
                     : v.bits == 4
                         ? ((x & 1) ? r[x >> 1] & 15u : static_cast<uint32_t>(r[x >> 1] >> 4))
                         : (r[x >> 3] >> (7 - (x & 7))) & 1u;
            } else {
                const COLORREF c = DibPixel(v, x, dibRow);
                if (c != lastColor) {
                    lastColor = c;
                    lastPixel = PixelOf(bm, c);
                }
                px = lastPixel;
            }
            WritePixel(bm, x, bmRow, px);
        }
    }
    return static_cast<int>(lines);
}

bool ReadInfo(const BITMAPINFO* info, UINT usage, const Dc* dc, DibView& v) {
    size_t header = 0;
    return ParseDibHeader(reinterpret_cast<const uint8_t*>(info), kUnknownDibSize, usage, dc, v,
                          header);
}

} // namespace
} // namespace w32::gdi

using namespace w32::gdi;

extern "C" {

// bits: rows of width x planes x bitsPixel bits, each padded to 16 bits, top row first.
W32_EXPORT HBITMAP WINAPI CreateBitmap(INT width, INT height, UINT planes, UINT bitsPixel,
                                       LPCVOID bits) {
    const UINT depth = planes * bitsPixel;
    if (depth != 1 && depth != 4 && depth != 8 && depth != 24 && depth != 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Bitmap bm;
    if (!MakeBitmap(width, height, static_cast<uint16_t>(depth), bm)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (depth == 4 || depth == 8) {
        Dc none;
        none.cfg.bitsPixel = static_cast<int32_t>(depth);
        bm.colors = DefaultColors(none, static_cast<uint16_t>(depth));
    }
    if (bits) {
        const size_t src = (static_cast<size_t>(width) * depth + 15) / 16 * 2;
        const size_t n = std::min<size_t>(src, bm.stride);
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(bm.pixels.data() + static_cast<size_t>(y) * bm.stride,
                        static_cast<const uint8_t*>(bits) + static_cast<size_t>(y) * src, n);
    }
    return NewBitmap(std::move(bm));
}

// width or height 0: a 1 x 1 monochrome bitmap, as in Win32.
W32_EXPORT HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, INT width, INT height) {
    Dc* d = GetDc(dc);
    if (!d)
        return 0;
    if (width == 0 || height == 0)
        return CreateBitmap(1, 1, 1, 1, nullptr);
    const uint16_t bits = CompatibleBits(*d);
    Bitmap bm;
    if (!MakeBitmap(width, height, bits, bm)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (bits > 1 && bits <= 8) {
        const Bitmap* sel = d->device == Device::Memory ? Get<Bitmap>(d->a.bitmap) : nullptr;
        bm.colors = (sel && sel->bits == bits) ? sel->colors : DefaultColors(*d, bits);
    }
    return NewBitmap(std::move(bm));
}

W32_EXPORT HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init,
                                         LPCVOID bits, const BITMAPINFO* info, UINT usage) {
    Dc* d = dc ? GetDc(dc) : nullptr;
    if ((dc && !d) || !header) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DibView hv;
    if (!ReadInfo(reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, nullptr, hv) &&
        header->biSize != 12) {
        // A header without a usable colour table still gives the size.
        if (header->biWidth <= 0 || header->biHeight == 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
    }
    const int32_t width = header->biWidth;
    const int32_t height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    const uint16_t depth = d ? CompatibleBits(*d) : 1;
    Bitmap bm;
    if (!MakeBitmap(width, height, depth, bm)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DibView v;
    const bool haveInfo = info && ReadInfo(info, usage, d, v);
    if (depth > 1 && depth <= 8) {
        if (haveInfo && v.bits == depth && usage == DIB_RGB_COLORS && !v.table.empty()) {
            bm.colors.clear();
            for (COLORREF c : v.table)
                bm.colors.push_back({GetBValue(c), GetGValue(c), GetRValue(c), 0});
            bm.colors.resize(size_t{1} << depth, RGBQUAD{0, 0, 0, 0});
        } else {
            bm.colors = DefaultColors(*d, depth);
        }
    }
    if ((init & CBM_INIT) && bits && haveInfo &&
        AttachDibBits(v, static_cast<const uint8_t*>(bits), kUnknownDibSize))
        SetRows(bm, v, 0, v.height);
    return NewBitmap(std::move(bm));
}

// Sets scan lines [start, start + lines) of the bitmap, counted from its bottom row.
W32_EXPORT INT WINAPI SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPCVOID bits,
                                const BITMAPINFO* info, UINT usage) {
    Dc* d = dc ? GetDc(dc) : nullptr;
    Bitmap* bm = Get<Bitmap>(bitmap);
    DibView v;
    if (!bm || !bits || !info || !ReadInfo(info, usage, d, v) ||
        !AttachDibBits(v, static_cast<const uint8_t*>(bits), kUnknownDibSize)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return SetRows(*bm, v, start, std::min<int64_t>(lines, v.height));
}

// Reads scan lines [start, start + lines) (from the bottom) into bits in the format
// of info's header. bits 0: fills the header (biBitCount 0: the bitmap's own
// format) and the colour table only.
W32_EXPORT INT WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits,
                                BITMAPINFO* info, UINT usage) {
    Dc* d = GetDc(dc);
    Bitmap* bm = Get<Bitmap>(bitmap);
    if (!d || !bm || !info || info->bmiHeader.biSize < 40) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount == 0) {
        h.biWidth = bm->width;
        h.biHeight = bm->height;
        h.biPlanes = 1;
        h.biBitCount = bm->bits;
        h.biCompression = BI_RGB;
        h.biSizeImage = RowBytes(bm->width, bm->bits) * static_cast<uint32_t>(bm->height);
        if (!bits)
            return 1;
    }
    const uint16_t out = h.biBitCount;
    if ((out != 1 && out != 4 && out != 8 && out != 16 && out != 24 && out != 32) ||
        h.biCompression != BI_RGB) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::vector<RGBQUAD> table;
    if (out <= 8) {
        table = (bm->bits == out && !bm->colors.empty()) ? bm->colors : DefaultColors(*d, out);
        table.resize(size_t{1} << out, RGBQUAD{0, 0, 0, 0});
        for (size_t i = 0; i < table.size(); ++i) {
            if (usage == DIB_PAL_COLORS) {
                const WORD idx = static_cast<WORD>(i);
                std::memcpy(reinterpret_cast<uint8_t*>(info->bmiColors) + i * 2, &idx, 2);
            } else {
                info->bmiColors[i] = table[i];
            }
        }
    }
    const int32_t width = bm->width;
    const uint32_t stride = RowBytes(width, out);
    h.biSizeImage = stride * static_cast<uint32_t>(bm->height);
    if (!bits)
        return static_cast<INT>(std::max<int32_t>(bm->height, 1));
    if (start >= static_cast<UINT>(bm->height))
        return 0;
    const int64_t n = std::min<int64_t>(lines, int64_t{bm->height} - start);
    const bool topDown = h.biHeight < 0;
    Bitmap probe; // the output format, for mapping colours to its table
    probe.bits = out;
    probe.colors = table;
    const bool direct = bm->bits == out && out <= 8;
    for (int64_t i = 0; i < n; ++i) {
        const int32_t srcRow = static_cast<int32_t>(bm->height - 1 - (start + i));
        const int64_t dstRow = topDown ? (int64_t{bm->height} - 1 - (start + i)) : i;
        uint8_t* row = static_cast<uint8_t*>(bits) + static_cast<size_t>(dstRow) * stride;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t px = ReadPixel(*bm, x, srcRow);
            const auto ux = static_cast<size_t>(x);
            if (out >= 16) {
                const COLORREF c = ColorOf(*bm, px);
                if (out == 16) {
                    const auto v = static_cast<uint16_t>(
                        (GetRValue(c) >> 3) << 10 | (GetGValue(c) >> 3) << 5 | GetBValue(c) >> 3);
                    row[ux * 2] = static_cast<uint8_t>(v);
                    row[ux * 2 + 1] = static_cast<uint8_t>(v >> 8);
                } else {
                    uint8_t* p = row + ux * (out / 8u);
                    p[0] = GetBValue(c);
                    p[1] = GetGValue(c);
                    p[2] = GetRValue(c);
                    if (out == 32)
                        p[3] = 0;
                }
                continue;
            }
            const uint32_t idx = direct ? px : PixelOf(probe, ColorOf(*bm, px));
            if (out == 8) {
                row[ux] = static_cast<uint8_t>(idx);
            } else if (out == 4) {
                row[ux >> 1] = static_cast<uint8_t>((ux & 1) ? (row[ux >> 1] & 0xF0u) | idx
                                                             : (row[ux >> 1] & 0x0Fu) | idx << 4);
            } else {
                const auto bit = static_cast<uint8_t>(0x80u >> (ux & 7));
                row[ux >> 3] = static_cast<uint8_t>(idx ? row[ux >> 3] | bit : row[ux >> 3] & ~bit);
            }
        }
    }
    return static_cast<INT>(n);
}

} // extern "C"
