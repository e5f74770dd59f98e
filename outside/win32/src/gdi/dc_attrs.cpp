// dc_attrs.cpp: the drawing attributes of a DC: raster operation, background
// mode and colour, text colour and alignment, character extra, polygon fill
// mode, stretch mode and the current position. Each setter returns the previous
// value (0 on failure); on a metafile DC the call is recorded and the previous
// value is not known, so the default of that attribute is returned.
#include "gdi/mapping.h"
#include "gdi/meta.h"

namespace w32::gdi {
namespace {

// Metafile parameters are 16-bit words, so just the low half of the value survives: 40000 would be
// recorded as -25536.
int16_t W(int32_t v) {
    return static_cast<int16_t>(v);
}
// A 32-bit value is recorded as two words, low half first: colour 0x00C08040 becomes 0x8040 from
// Lo and 0x00C0 from Hi.
int16_t Lo(uint32_t v) {
    return static_cast<int16_t>(v & 0xFFFFu);
}
int16_t Hi(uint32_t v) {
    return static_cast<int16_t>(v >> 16);
}

// Sets an integer attribute within [low, high]; records fn on metafile DCs.
INT SetInt(HDC dc, int32_t DcAttrs::*field, INT value, INT low, INT high, uint16_t fn, INT deflt) {
    Dc* d = GetDc(dc);
    if (!d)
        return 0;
    // The range test precedes recording, so a rejected value reaches neither the attribute nor the
    // metafile. The ranges passed in this file all fit 16 bits, so W loses nothing below.
    if (value < low || value > high) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (d->rec)
        return MetaRecord(*d, fn, {W(value)}) ? deflt : 0;
    const INT old = d->a.*field;
    d->a.*field = value;
    return old;
}

// For the modes whose range starts at 1, a result of 0 can mean just a bad handle; for the
// character extra, 0 is also an ordinary value.
INT GetInt(HDC dc, int32_t DcAttrs::*field) {
    Dc* d = GetDc(dc);
    return d ? d->a.*field : 0;
}

// Takes any colour without a range check. Failure is CLR_INVALID rather than 0, because 0 is
// black.
COLORREF SetColor(HDC dc, COLORREF DcAttrs::*field, COLORREF c, uint16_t fn, COLORREF deflt) {
    Dc* d = GetDc(dc);
    if (!d)
        return CLR_INVALID;
    if (d->rec)
        return MetaRecord(*d, fn, {Lo(c), Hi(c)}) ? deflt : CLR_INVALID;
    // Reached on non-recording DCs; recording leaves the attribute block untouched.
    const COLORREF old = d->a.*field;
    d->a.*field = c;
    return old;
}

} // namespace
} // namespace w32::gdi

using namespace w32::gdi;

extern "C" {

W32_EXPORT INT WINAPI SetROP2(HDC dc, INT rop) {
    return SetInt(dc, &DcAttrs::rop2, rop, R2_BLACK, R2_WHITE, META_SETROP2, R2_COPYPEN);
}
W32_EXPORT INT WINAPI GetROP2(HDC dc) {
    return GetInt(dc, &DcAttrs::rop2);
}

W32_EXPORT INT WINAPI SetBkMode(HDC dc, INT mode) {
    return SetInt(dc, &DcAttrs::bkMode, mode, TRANSPARENT, OPAQUE, META_SETBKMODE, OPAQUE);
}
W32_EXPORT INT WINAPI GetBkMode(HDC dc) {
    return GetInt(dc, &DcAttrs::bkMode);
}

W32_EXPORT INT WINAPI SetPolyFillMode(HDC dc, INT mode) {
    return SetInt(dc, &DcAttrs::polyFillMode, mode, ALTERNATE, WINDING, META_SETPOLYFILLMODE,
                  ALTERNATE);
}
W32_EXPORT INT WINAPI GetPolyFillMode(HDC dc) {
    return GetInt(dc, &DcAttrs::polyFillMode);
}

W32_EXPORT INT WINAPI SetStretchBltMode(HDC dc, INT mode) {
    return SetInt(dc, &DcAttrs::stretchMode, mode, BLACKONWHITE, HALFTONE, META_SETSTRETCHBLTMODE,
                  BLACKONWHITE);
}
W32_EXPORT INT WINAPI GetStretchBltMode(HDC dc) {
    return GetInt(dc, &DcAttrs::stretchMode);
}

// The limits are those of a signed 16-bit word, the most a record parameter can hold. A return of
// 0 may be the previous extra or a failure.
W32_EXPORT INT WINAPI SetTextCharacterExtra(HDC dc, INT extra) {
    return SetInt(dc, &DcAttrs::charExtra, extra, -32768, 32767, META_SETTEXTCHAREXTRA, 0);
}
W32_EXPORT INT WINAPI GetTextCharacterExtra(HDC dc) {
    return GetInt(dc, &DcAttrs::charExtra);
}

// Does not go through SetInt: 0 is a valid alignment (left, top, no position update), so failure
// needs GDI_ERROR, and the flags are stored without a range check.
W32_EXPORT UINT WINAPI SetTextAlign(HDC dc, UINT align) {
    Dc* d = GetDc(dc);
    if (!d)
        return GDI_ERROR;
    if (d->rec)
        return MetaRecord(*d, META_SETTEXTALIGN, {Lo(align), Hi(align)}) ? 0 : GDI_ERROR;
    const UINT old = d->a.textAlign;
    d->a.textAlign = align;
    return old;
}
W32_EXPORT UINT WINAPI GetTextAlign(HDC dc) {
    Dc* d = GetDc(dc);
    return d ? d->a.textAlign : GDI_ERROR;
}

W32_EXPORT COLORREF WINAPI SetBkColor(HDC dc, COLORREF c) {
    return SetColor(dc, &DcAttrs::bkColor, c, META_SETBKCOLOR, 0xFFFFFF);
}
W32_EXPORT COLORREF WINAPI GetBkColor(HDC dc) {
    Dc* d = GetDc(dc);
    return d ? d->a.bkColor : CLR_INVALID;
}

W32_EXPORT COLORREF WINAPI SetTextColor(HDC dc, COLORREF c) {
    return SetColor(dc, &DcAttrs::textColor, c, META_SETTEXTCOLOR, 0);
}
W32_EXPORT COLORREF WINAPI GetTextColor(HDC dc) {
    Dc* d = GetDc(dc);
    return d ? d->a.textColor : CLR_INVALID;
}

// While recording, neither the position nor *old is written.
W32_EXPORT BOOL WINAPI MoveToEx(HDC dc, INT x, INT y, POINT* old) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    // Metafile records hold the parameters in reverse call order, hence y before x.
    if (d->rec)
        return MetaRecord(*d, META_MOVETO, {W(y), W(x)});
    if (old)
        *old = {d->a.cur.x, d->a.cur.y};
    // Stored in logical units exactly as passed; no mapping is applied here.
    d->a.cur = {x, y};
    return TRUE;
}

W32_EXPORT BOOL WINAPI GetCurrentPositionEx(HDC dc, POINT* out) {
    Dc* d = GetDc(dc);
    if (!d || !out)
        return FALSE;
    *out = {d->a.cur.x, d->a.cur.y};
    return TRUE;
}

} // extern "C"
