// palette.cpp: logical palettes: SelectPalette, RealizePalette,
// SetPaletteEntries, GetPaletteEntries, ResizePalette, GetNearestPaletteIndex.
//
// PALETTEINDEX colour values name an entry of the DC's selected palette
// (surface.cpp). Realizing a palette in a memory DC whose bitmap has 8 bits
// gives the bitmap's colour table the palette's entries (the rest keep their
// colours), so that drawing and GetDIBits use exactly those colours; on other
// surfaces there is nothing to realize and the count is 0. Palettes hold at most
// 1024 entries.
#include "gdi/meta.h"

#include <algorithm>

namespace w32::gdi {
namespace {
constexpr UINT kMaxEntries = 1024;
} // namespace
} // namespace w32::gdi

using namespace w32::gdi;

extern "C" {

W32_EXPORT HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE pal, BOOL) {
    Dc* d = GetDc(dc);
    if (!d || KindOf(pal) != Kind::Palette) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (d->rec)
        return MetaSelect(dc, *d, pal) ? StockObject(DEFAULT_PALETTE) : 0;
    const HPALETTE old = d->a.palette;
    d->a.palette = pal;
    return old;
}

W32_EXPORT UINT WINAPI RealizePalette(HDC dc) {
    Dc* d = GetDc(dc);
    if (!d)
        return GDI_ERROR;
    if (d->rec)
        return MetaRecord(*d, META_REALIZEPALETTE, {}) ? 0 : GDI_ERROR;
    const Palette* p = Get<Palette>(d->a.palette);
    Bitmap* bm = d->device == Device::Memory ? Get<Bitmap>(d->a.bitmap) : nullptr;
    if (!p || !bm || bm->bits != 8 || IsStock(d->a.bitmap))
        return 0;
    const size_t n = std::min<size_t>(p->entries.size(), 256);
    bm->colors.resize(256, RGBQUAD{0, 0, 0, 0});
    for (size_t i = 0; i < n; ++i)
        bm->colors[i] = {p->entries[i].peBlue, p->entries[i].peGreen, p->entries[i].peRed, 0};
    return static_cast<UINT>(n);
}

W32_EXPORT UINT WINAPI SetPaletteEntries(HPALETTE pal, UINT start, UINT count,
                                         const PALETTEENTRY* entries) {
    Palette* p = Get<Palette>(pal);
    if (!p || !entries || IsStock(pal) || start >= p->entries.size())
        return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size()) - start);
    std::copy(entries, entries + n, p->entries.begin() + start);
    return n;
}

W32_EXPORT UINT WINAPI GetPaletteEntries(HPALETTE pal, UINT start, UINT count,
                                         PALETTEENTRY* entries) {
    const Palette* p = Get<Palette>(pal);
    if (!p)
        return 0;
    if (!entries)
        return static_cast<UINT>(p->entries.size());
    if (start >= p->entries.size())
        return 0;
    const UINT n = std::min<UINT>(count, static_cast<UINT>(p->entries.size()) - start);
    std::copy(p->entries.begin() + start, p->entries.begin() + start + n, entries);
    return n;
}

W32_EXPORT BOOL WINAPI ResizePalette(HPALETTE pal, UINT count) {
    Palette* p = Get<Palette>(pal);
    if (!p || IsStock(pal) || count == 0 || count > kMaxEntries)
        return FALSE;
    p->entries.resize(count, PALETTEENTRY{0, 0, 0, 0});
    return TRUE;
}

W32_EXPORT UINT WINAPI GetNearestPaletteIndex(HPALETTE pal, COLORREF c) {
    const Palette* p = Get<Palette>(pal);
    if (!p)
        return CLR_INVALID;
    UINT best = 0;
    int64_t bestDist = INT64_MAX;
    for (size_t i = 0; i < p->entries.size(); ++i) {
        const PALETTEENTRY& e = p->entries[i];
        const int dr = GetRValue(c) - e.peRed, dg = GetGValue(c) - e.peGreen,
                  db = GetBValue(c) - e.peBlue;
        const int64_t dist = dr * dr + dg * dg + db * db;
        if (dist < bestDist) {
            bestDist = dist;
            best = static_cast<UINT>(i);
        }
    }
    return best;
}

} // extern "C"
