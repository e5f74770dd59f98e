// objects.cpp: creating, selecting and deleting pens, brushes, fonts and
// palettes; SelectObject and DeleteObject for every kind; GetObjectA for the
// kinds callers read back.
//
// Deleting an object that a DC still has selected is allowed for pens, brushes,
// fonts and palettes: the DC then draws with the stock default of that kind.
// A bitmap selected into a DC cannot be deleted (FALSE), as in Win32. Stock
// objects ignore DeleteObject and report success. Selecting into a recording
// metafile DC records the object (meta_record.cpp).
#include "gdi/dib.h"
#include "gdi/meta.h"
#include "gdi/paint.h"
#include "gdi/region.h"
#include "gdi/surface.h"

#include <cstring>

namespace w32::gdi {

// A deleted pen leaves its old handle in dc.a.pen. The slot's generation has moved on, so Get
// returns nullptr and the static black pen stands in. BrushOf and FontOf resolve stale handles the
// same way.
const Pen& PenOf(const Dc& dc) {
    static const Pen black{PS_SOLID, 0, 0};
    const Pen* p = Get<Pen>(dc.a.pen);
    return p ? *p : black;
}

const Brush& BrushOf(const Dc& dc) {
    static const Brush white{BS_SOLID, 0xFFFFFF, 0, 0, 0, false, {}};
    const Brush* b = Get<Brush>(dc.a.brush);
    return b ? *b : white;
}

const LOGFONTA& FontOf(const Dc& dc) {
    const Font* f = Get<Font>(dc.a.font);
    // The stock font's slot is never freed, so this second lookup gives f something to point at
    // before it is dereferenced below.
    if (!f)
        f = Get<Font>(StockObject(SYSTEM_FONT));
    return f->lf;
}

namespace {

// Shared by the bitmap and packed-DIB creators. The pixels are copied into the brush, so it does
// not depend on the source bitmap staying alive.
HBRUSH NewPatternBrush(const DibImage& img) {
    Brush b;
    b.style = BS_PATTERN;
    b.patWidth = img.width;
    b.patHeight = img.height;
    b.patMono = img.mono;
    b.pattern = img.mono ? img.index : img.rgb;
    // Colour entries are kept as 0x00RRGGBB, so the top byte is cleared: 0xFF102030 becomes
    // 0x00102030. Mono entries are 0 or 1 and stay as they are.
    for (uint32_t& v : b.pattern)
        if (!img.mono)
            v &= 0xFFFFFFu;
    return Insert(std::move(b));
}

} // namespace
} // namespace w32::gdi

using namespace w32::gdi;

extern "C" {

W32_EXPORT HPEN WINAPI CreatePen(INT style, INT width, COLORREF color) {
    Pen p;
    p.style = static_cast<uint32_t>(style);
    // The width is stored as a magnitude: -3 becomes 3.
    p.width = width < 0 ? -width : width;
    p.color = color;
    // Only the style bits are compared, so other flags survive with a valid style. A style beyond
    // PS_INSIDEFRAME (6), such as 7, is replaced whole by PS_SOLID, flags included.
    if ((p.style & PS_STYLE_MASK) > PS_INSIDEFRAME)
        p.style = PS_SOLID;
    return Insert(p);
}

W32_EXPORT HPEN WINAPI CreatePenIndirect(const LOGPEN* lp) {
    if (!lp) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Only the x member of lopnWidth carries the pen width; y is ignored.
    return CreatePen(static_cast<INT>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

W32_EXPORT HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    Brush b;
    b.style = BS_SOLID;
    b.color = color;
    return Insert(std::move(b));
}

W32_EXPORT HBRUSH WINAPI CreateHatchBrush(INT hatch, COLORREF color) {
    // An out-of-range hatch is rejected here, not clamped; metafile playback clamps its value
    // before calling.
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Brush b;
    b.style = BS_HATCHED;
    b.color = color;
    b.hatch = hatch;
    return Insert(std::move(b));
}

W32_EXPORT HBRUSH WINAPI CreatePatternBrush(HBITMAP bitmap) {
    const Bitmap* bm = Get<Bitmap>(bitmap);
    if (!bm) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return NewPatternBrush(ImageOfBitmap(*bm));
}

W32_EXPORT HBRUSH WINAPI CreateDIBPatternBrushPt(LPCVOID packedDib, UINT usage) {
    DibImage img;
    // The caller passes a bare pointer, so no real length is available to the decoder, and no DC
    // is supplied either.
    if (!packedDib || !DecodePackedDib(static_cast<const uint8_t*>(packedDib), kUnknownDibSize,
                                       usage, nullptr, img)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return NewPatternBrush(img);
}

W32_EXPORT HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    switch (lb->lbStyle) {
    case BS_SOLID:
        return CreateSolidBrush(lb->lbColor);
    case BS_NULL:
        // This is the shared stock brush, not a new object, so a later DeleteObject on it succeeds
        // without freeing anything.
        return GetStockObject(NULL_BRUSH);
    case BS_HATCHED:
        return CreateHatchBrush(static_cast<INT>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN:
        // For this style lbHatch carries a bitmap handle instead of a hatch index.
        return CreatePatternBrush(static_cast<HBITMAP>(lb->lbHatch));
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
}

W32_EXPORT HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lf) {
    if (!lf) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Font f;
    f.lf = *lf;
    // Forces termination, since the caller's face name may fill the whole array.
    f.lf.lfFaceName[LF_FACESIZE - 1] = '\0';
    return Insert(f);
}

W32_EXPORT HPALETTE WINAPI CreatePalette(const LOGPALETTE* lp) {
    if (!lp || lp->palVersion != 0x300 || lp->palNumEntries == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Palette p;
    p.entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    return Insert(std::move(p));
}

// Pens, brushes and fonts share the exchange at the end through slot. Regions and bitmaps return
// from their own cases, and whatever leaves slot null, palettes included, fails with
// ERROR_INVALID_HANDLE.
W32_EXPORT HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ obj) {
    Dc* d = GetDc(dc);
    if (!d)
        return 0;
    const Kind kind = KindOf(obj);
    HGDIOBJ* slot = nullptr;
    switch (kind) {
    case Kind::Pen:
        slot = &d->a.pen;
        break;
    case Kind::Brush:
        slot = &d->a.brush;
        break;
    case Kind::Font:
        slot = &d->a.font;
        break;
    case Kind::Region:
        // The result here is SelectClipRgn's return code cast to a handle, not a previous object.
        return static_cast<HGDIOBJ>(SelectClipRgn(dc, obj));
    case Kind::Bitmap: {
        if (d->device != Device::Memory)
            break;
        Bitmap* bm = Get<Bitmap>(obj);
        // A bitmap belongs to at most one DC at a time; selecting it again into the same DC is
        // allowed.
        if (bm->selectedInto != 0 && bm->selectedInto != dc)
            break;
        const HGDIOBJ old = d->a.bitmap;
        // The old bitmap is released before the new one is claimed. When both are the same bitmap,
        // the reverse order would leave it marked as unselected.
        if (Bitmap* prev = Get<Bitmap>(old); prev && prev->selectedInto == dc)
            prev->selectedInto = 0;
        // Stock bitmaps are never marked, so several DCs can hold one at once.
        if (!IsStock(obj))
            bm->selectedInto = dc;
        d->a.bitmap = obj; // the clip region stays; drawing clips it to the new surface
        return old;
    }
    default:
        break;
    }
    if (!slot) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Recording comes before the exchange, so a failed record leaves the DC's current object
    // unchanged.
    if (d->rec && !MetaSelect(dc, *d, obj))
        return 0;
    const HGDIOBJ old = *slot;
    *slot = obj;
    // An empty slot is reported as the stock default, giving the caller a handle it can select
    // back later.
    return old ? old
               : StockObject(kind == Kind::Pen     ? BLACK_PEN
                             : kind == Kind::Brush ? WHITE_BRUSH
                                                   : SYSTEM_FONT);
}

W32_EXPORT BOOL WINAPI DeleteObject(HGDIOBJ obj) {
    const Kind kind = KindOf(obj);
    if (kind == Kind::None || kind == Kind::Dc || kind == Kind::Metafile) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Returning before MetaForget means a stock object keeps its slot in any recording's object
    // table.
    if (IsStock(obj))
        return TRUE;
    if (kind == Kind::Bitmap && Get<Bitmap>(obj)->selectedInto != 0)
        return FALSE;
    // Must precede Remove: the use count is looked up through the handle, which has to be live for
    // recordings to get their delete record and free their slot.
    MetaForget(obj);
    return Remove(obj) ? TRUE : FALSE;
}

W32_EXPORT INT WINAPI GetObjectA(HGDIOBJ obj, INT size, LPVOID out) {
    Object* o = Lookup(obj);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // With no buffer, give returns the size needed. A short buffer fails without a partial copy; a
    // larger one is accepted, and the count returned is n.
    auto give = [&](const void* data, size_t n) -> INT {
        if (!out)
            return static_cast<INT>(n);
        if (size < 0 || static_cast<size_t>(size) < n) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(out, data, n);
        return static_cast<INT>(n);
    };
    if (const Bitmap* bm = std::get_if<Bitmap>(o)) {
        BITMAP b{0, bm->width, bm->height, static_cast<LONG>(bm->stride), 1, bm->bits, nullptr};
        return give(&b, sizeof b);
    }
    if (const Pen* p = std::get_if<Pen>(o)) {
        LOGPEN lp{p->style, {p->width, 0}, p->color};
        return give(&lp, sizeof lp);
    }
    if (const Brush* b = std::get_if<Brush>(o)) {
        LOGBRUSH lb{b->style, b->color, static_cast<uintptr_t>(b->hatch)};
        return give(&lb, sizeof lb);
    }
    if (const Font* f = std::get_if<Font>(o))
        return give(&f->lf, sizeof f->lf);
    if (const Palette* p = std::get_if<Palette>(o)) {
        // A palette reports only its entry count, as one WORD, so the caller gets 2 bytes and not
        // the colours.
        const WORD n = static_cast<WORD>(p->entries.size());
        return give(&n, sizeof n);
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

} // extern "C"
