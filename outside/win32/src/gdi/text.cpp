// text.cpp: TextOutA, ExtTextOutA, GetTextExtentPoint32A and GetTextMetricsA,
// with fonts found through fontconfig and rendered aliased by FreeType.
//
// Font choice (fonts.h): the face name, weight and italic flag go to fontconfig,
// which gives its best match (its aliases map the usual Windows families onto
// installed metric-compatible ones); a face that does not exist falls back to
// fontconfig's default. Size: a negative height is the em height, a positive
// one the cell height (ascent + descent), 0 a default of 16 pixels; a non-zero
// width scales the average character width. Sizes are limited to 2000 pixels.
// Characters are Windows-1252; a symbol-charset font uses its symbol character
// map when it has one, else the Symbol family's face draws the Symbol codes as
// their Unicode characters, a character the face lacks coming from any installed
// face that has it (fonts.h, symbol_map.h). Escapement turns the baseline
// counterclockwise by tenths of a degree. The reference point follows the text
// alignment (left, centre, right; top, baseline, bottom; TA_UPDATECP moves the
// current position). In OPAQUE mode the text cell is filled with the background
// colour first; underline and strike-out are lines of the font's thickness.
// Glyphs are painted with the text colour, ignoring the raster operation, as GDI
// does.
#include "gdi/fonts.h"
#include "gdi/mapping.h"
#include "gdi/meta.h"
#include "gdi/paint.h"
#include "gdi/raster.h"
#include "gdi/symbol_map.h"

#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace w32::gdi {
namespace {

constexpr double kMaxPixels = 2000;

// Windows-1252 code points 0x80..0x9F.
constexpr uint16_t kCp1252[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                  0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// How the bytes of a string name glyphs.
enum class CharMap {
    Ansi,        // Windows-1252, through the face's Unicode map
    SymbolFont,  // the face's own symbol map
    SymbolTable, // Symbol codes as Unicode (symbol_map.h), from any face that has them
};

// One character's glyph: the face it comes from and its index there.
struct Glyph {
    FT_Face face = nullptr;
    FT_UInt index = 0;
};

// A face set up for one string: size, transform, character mapping.
struct Setup {
    FT_Face face = nullptr; // the font's face: its metrics place the text
    CharMap map = CharMap::Ansi;
    LOGFONTA lf{};
    double ascent = 0, descent = 0; // pixels
    double cos = 1, sin = 0;        // baseline direction (y up)
    double underlinePos = 0, underlineThick = 1;
    FT_F26Dot6 width26 = 0, height26 = 0; // the character size, 26.6 pixels
    FT_Matrix rotation{};
    std::vector<FT_Face> sized; // faces set to this size and transform
};

// Sets a face other than the font's own (a face that lends a character) to the
// string's size, transform and Unicode map, once per string.
bool SizeFace(Setup& s, FT_Face face) {
    if (std::find(s.sized.begin(), s.sized.end(), face) != s.sized.end())
        return true;
    if (FT_Set_Char_Size(face, s.width26, s.height26, 72, 72) != 0 ||
        FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
        return false;
    FT_Set_Transform(face, &s.rotation, nullptr);
    s.sized.push_back(face);
    return true;
}

// The face and character map for the logical font. Text of the Symbol character
// set takes the face's own symbol map; a face without one gives way to the face of
// the Symbol family, with its own symbol map or else with the Symbol characters
// as Unicode.
FT_Face ChooseFace(const LOGFONTA& lf, CharMap& map) {
    map = CharMap::Ansi;
    FT_Face face = FaceFor(lf);
    if (lf.lfCharSet != SYMBOL_CHARSET || !face)
        return face;
    if (SelectSymbolMap(face)) {
        map = CharMap::SymbolFont;
        return face;
    }
    if (FT_Face symbol = SymbolFaceFor(lf); symbol != nullptr) {
        face = symbol;
    }
    map = SelectSymbolMap(face) ? CharMap::SymbolFont : CharMap::SymbolTable;
    return face;
}

bool Prepare(const Dc& dc, Setup& s) {
    const LOGFONTA& lf = FontOf(dc);
    s.lf = lf;
    s.face = ChooseFace(lf, s.map);
    if (!s.face)
        return false;
    FT_Face face = s.face;
    const double em = face->units_per_EM ? face->units_per_EM : 2048;
    const double asc = face->ascender, desc = -static_cast<double>(face->descender);
    double h = ScaleY(dc.a, lf.lfHeight);
    double px;
    if (lf.lfHeight < 0)
        px = h;
    else if (lf.lfHeight > 0)
        px = h * em / std::max(asc + desc, 1.0);
    else
        px = 16;
    px = std::clamp(px, 1.0, kMaxPixels);
    double wx = px;
    if (lf.lfWidth != 0) {
        const TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        const double avg = (os2 && os2->xAvgCharWidth > 0) ? os2->xAvgCharWidth / em : 0.5;
        wx = std::clamp(ScaleX(dc.a, lf.lfWidth) / avg, 1.0, kMaxPixels);
    }
    s.width26 = static_cast<FT_F26Dot6>(wx * 64);
    s.height26 = static_cast<FT_F26Dot6>(px * 64);
    if (FT_Set_Char_Size(face, s.width26, s.height26, 72, 72) != 0)
        return false;
    if (s.map != CharMap::SymbolFont)
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    s.ascent = asc * px / em;
    s.descent = desc * px / em;
    s.underlinePos = -face->underline_position * px / em;
    s.underlineThick = std::max(1.0, face->underline_thickness * px / em);
    const double angle = lf.lfEscapement / 10.0 * M_PI / 180.0;
    s.cos = std::cos(angle);
    s.sin = std::sin(angle);
    s.rotation.xx = static_cast<FT_Fixed>(s.cos * 65536);
    s.rotation.xy = static_cast<FT_Fixed>(-s.sin * 65536);
    s.rotation.yx = static_cast<FT_Fixed>(s.sin * 65536);
    s.rotation.yy = static_cast<FT_Fixed>(s.cos * 65536);
    FT_Set_Transform(face, &s.rotation, nullptr);
    s.sized.assign(1, face);
    return true;
}

// A Symbol code's glyph: its character, then the second choice, from the font's
// face, else from any installed face that has it; else the face's missing glyph.
Glyph SymbolGlyph(Setup& s, unsigned char c) {
    const SymbolChar sc = SymbolToUnicode(c);
    const uint32_t choices[2] = {sc.unicode, sc.alternate};
    for (const uint32_t u : choices) {
        if (u == 0)
            continue;
        if (const FT_UInt index = FT_Get_Char_Index(s.face, u); index != 0)
            return {s.face, index};
    }
    for (const uint32_t u : choices) {
        FT_Face lender = u != 0 ? FaceWithChar(u, s.lf) : nullptr;
        if (lender && SizeFace(s, lender))
            if (const FT_UInt index = FT_Get_Char_Index(lender, u); index != 0)
                return {lender, index};
    }
    return {s.face, 0};
}

Glyph GlyphOf(Setup& s, unsigned char c) {
    switch (s.map) {
    case CharMap::SymbolFont:
        if (s.face->charmap && s.face->charmap->encoding == FT_ENCODING_MS_SYMBOL)
            return {s.face, FT_Get_Char_Index(s.face, 0xF000u | c)};
        return {s.face, FT_Get_Char_Index(s.face, c)};
    case CharMap::SymbolTable:
        return SymbolGlyph(s, c);
    case CharMap::Ansi:
        break;
    }
    const FT_ULong u = (c >= 0x80 && c < 0xA0) ? kCp1252[c - 0x80] : c;
    return {s.face, FT_Get_Char_Index(s.face, u)};
}

// The glyphs of a string, one a character.
std::vector<Glyph> GlyphsOf(Setup& s, const char* str, size_t n) {
    std::vector<Glyph> glyphs(n);
    for (size_t i = 0; i < n; ++i)
        glyphs[i] = GlyphOf(s, static_cast<unsigned char>(str[i]));
    return glyphs;
}

// Advances (device pixels along the baseline) of each character.
std::vector<double> Advances(const Dc& dc, const Setup& s, const std::vector<Glyph>& glyphs,
                             const INT* dx) {
    const size_t n = glyphs.size();
    std::vector<double> adv(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (dx) {
            adv[i] = ScaleX(dc.a, dx[i]) * (dx[i] < 0 ? -1 : 1);
            continue;
        }
        double a = 0;
        // The unrotated advance of the glyph.
        FT_Face face = glyphs[i].face;
        FT_Set_Transform(face, nullptr, nullptr);
        if (FT_Load_Glyph(face, glyphs[i].index, FT_LOAD_DEFAULT) == 0)
            a = static_cast<double>(face->glyph->advance.x) / 64.0;
        FT_Matrix m = s.rotation;
        FT_Set_Transform(face, &m, nullptr);
        adv[i] = a + ScaleX(dc.a, dc.a.charExtra);
    }
    return adv;
}

void FillBox(Target& t, const std::vector<PointD>& box, uint32_t value) {
    const Rect lim = RowsOf({box}, Limit(t));
    Spans sp = NewSpans(lim);
    PolygonSpans({box}, false, lim, sp);
    Paint p;
    p.value = value;
    const int32_t rop = t.rop2;
    t.rop2 = R2_COPYPEN;
    PaintSpans(t, sp, p);
    t.rop2 = rop;
}

bool Draw(HDC h, Dc& dc, int32_t x, int32_t y, UINT options, const RECT* rect, const char* str,
          size_t n, const INT* dx) {
    Target t = TargetOf(h, dc);
    const uint32_t align = dc.a.textAlign;
    Point origin = (align & TA_UPDATECP) ? dc.a.cur : Point{x, y};
    if (t.bm && rect && (options & ETO_OPAQUE)) {
        const Rect r = ToDeviceRect(dc.a, {rect->left, rect->top, rect->right, rect->bottom});
        FillBox(t,
                {{double(r.left), double(r.top)},
                 {double(r.right), double(r.top)},
                 {double(r.right), double(r.bottom)},
                 {double(r.left), double(r.bottom)}},
                DevicePixel(dc, *t.bm, dc.a.bkColor));
    }
    if (t.bm && rect && (options & ETO_CLIPPED)) {
        const Rect r = ToDeviceRect(dc.a, {rect->left, rect->top, rect->right, rect->bottom});
        std::vector<Rect> clipped;
        for (const Rect& c : t.clip) {
            const Rect k{std::max(c.left, r.left), std::max(c.top, r.top),
                         std::min(c.right, r.right), std::min(c.bottom, r.bottom)};
            if (!k.Empty())
                clipped.push_back(k);
        }
        t.clip = std::move(clipped);
    }
    Setup s;
    if (n == 0 || !Prepare(dc, s)) {
        return true;
    }
    const std::vector<Glyph> glyphs = GlyphsOf(s, str, n);
    const std::vector<double> adv = Advances(dc, s, glyphs, dx);
    double width = 0;
    for (double a : adv)
        width += a;
    const Point dev = ToDevice(dc.a, origin);
    // Start of the baseline, in device pixels (y down), from the alignment.
    double along = 0, across = 0; // offsets along the baseline and up from it
    switch (align & (TA_CENTER | TA_RIGHT)) {
    case TA_CENTER:
        along = -width / 2;
        break;
    case TA_RIGHT:
        along = -width;
        break;
    default:
        break;
    }
    switch (align & TA_BASELINE) {
    case TA_BASELINE:
        break;
    case TA_BOTTOM:
        across = s.descent;
        break;
    default:
        across = -s.ascent;
        break;
    }
    auto at = [&](double a, double up) {
        return PointD{dev.x + a * s.cos - up * s.sin, dev.y - a * s.sin - up * s.cos};
    };
    const double base = across; // baseline height relative to the reference point
    if (t.bm && dc.a.bkMode == OPAQUE && !(options & ETO_OPAQUE)) {
        FillBox(t,
                {at(along, base + s.ascent), at(along + width, base + s.ascent),
                 at(along + width, base - s.descent), at(along, base - s.descent)},
                DevicePixel(dc, *t.bm, dc.a.bkColor));
    }
    const LOGFONTA& lf = FontOf(dc);
    if (t.bm) {
        const uint32_t ink = DevicePixel(dc, *t.bm, dc.a.textColor);
        const Rect lim = Limit(t);
        const int32_t rop = t.rop2;
        t.rop2 = R2_COPYPEN;
        double pen = along;
        for (size_t i = 0; i < n; ++i) {
            const PointD o2 = at(pen, base);
            // A glyph lies within an em (here: the cell height) of its origin.
            const double reach = (s.ascent + s.descent) * 2 + 2;
            const bool visible = o2.x + reach >= lim.left && o2.x - reach < lim.right &&
                                 o2.y + reach >= lim.top && o2.y - reach < lim.bottom;
            if (visible &&
                FT_Load_Glyph(glyphs[i].face, glyphs[i].index,
                              FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
                const FT_GlyphSlot g = glyphs[i].face->glyph;
                const FT_Bitmap& b = g->bitmap;
                const int32_t gx = static_cast<int32_t>(std::lround(o2.x)) + g->bitmap_left;
                const int32_t gy = static_cast<int32_t>(std::lround(o2.y)) - g->bitmap_top;
                // Only the rows and columns that fall inside the clip bounds.
                const int64_t r0 = std::max<int64_t>(0, int64_t{lim.top} - gy);
                const int64_t r1 = std::min<int64_t>(b.rows, int64_t{lim.bottom} - gy);
                const int64_t c0 = std::max<int64_t>(0, int64_t{lim.left} - gx);
                const int64_t c1 = std::min<int64_t>(b.width, int64_t{lim.right} - gx);
                for (int64_t row = r0; row < r1; ++row) {
                    const unsigned char* src = b.buffer + row * b.pitch;
                    for (int64_t col = c0; col < c1; ++col) {
                        const bool on = b.pixel_mode == FT_PIXEL_MODE_MONO
                                            ? (src[col >> 3] >> (7 - (col & 7))) & 1
                                            : src[col] >= 128;
                        if (on)
                            PlotPixel(t, gx + static_cast<int32_t>(col),
                                      gy + static_cast<int32_t>(row), ink);
                    }
                }
            }
            pen += adv[i];
        }
        auto rule = [&](double up) {
            const double th = s.underlineThick;
            FillBox(t,
                    {at(along, base + up + th / 2), at(along + width, base + up + th / 2),
                     at(along + width, base + up - th / 2), at(along, base + up - th / 2)},
                    ink);
        };
        if (lf.lfUnderline)
            rule(-s.underlinePos);
        if (lf.lfStrikeOut)
            rule(s.ascent * 0.3);
        t.rop2 = rop;
    }
    if (align & TA_UPDATECP) {
        const double lw = dc.a.mapMode == MM_TEXT ? width
                                                  : MulDivRound(static_cast<int64_t>(width),
                                                                dc.a.winExt.x, dc.a.vpExt.x);
        dc.a.cur.x = origin.x + static_cast<int32_t>(std::lround(lw * s.cos));
        dc.a.cur.y = origin.y;
    }
    return true;
}

void Put16(std::vector<uint8_t>& v, int32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(static_cast<uint32_t>(x) >> 8));
}

void PutString(std::vector<uint8_t>& v, const char* s, size_t n) {
    v.insert(v.end(), s, s + n);
    if (n & 1)
        v.push_back(0);
}

} // namespace
} // namespace w32::gdi

using namespace w32::gdi;

extern "C" {

W32_EXPORT BOOL WINAPI TextOutA(HDC dc, INT x, INT y, LPCSTR str, INT n) {
    Dc* d = GetDc(dc);
    if (!d || n < 0 || (n > 0 && !str))
        return FALSE;
    if (d->rec) {
        if (n > 0x7FFF)
            return FALSE;
        std::vector<uint8_t> v;
        Put16(v, n);
        PutString(v, str, static_cast<size_t>(n));
        Put16(v, y);
        Put16(v, x);
        return MetaRecordBytes(*d, META_TEXTOUT, v);
    }
    return Draw(dc, *d, x, y, 0, nullptr, str, static_cast<size_t>(n), nullptr);
}

W32_EXPORT BOOL WINAPI ExtTextOutA(HDC dc, INT x, INT y, UINT options, const RECT* rect, LPCSTR str,
                                   UINT n, const INT* dx) {
    Dc* d = GetDc(dc);
    if (!d || (n > 0 && !str))
        return FALSE;
    if (d->rec) {
        if (n > 0x7FFF)
            return FALSE;
        std::vector<uint8_t> v;
        Put16(v, y);
        Put16(v, x);
        Put16(v, static_cast<int32_t>(n));
        Put16(v, static_cast<int32_t>(options));
        if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED)))
            for (LONG c : {rect->left, rect->top, rect->right, rect->bottom})
                Put16(v, c);
        PutString(v, str, n);
        if (dx)
            for (UINT i = 0; i < n; ++i)
                Put16(v, dx[i]);
        return MetaRecordBytes(*d, META_EXTTEXTOUT, v);
    }
    return Draw(dc, *d, x, y, options, rect, str, n, dx);
}

W32_EXPORT BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR str, INT n, SIZE* out) {
    Dc* d = GetDc(dc);
    if (!d || !out || n < 0 || (n > 0 && !str))
        return FALSE;
    Setup s;
    out->cx = out->cy = 0;
    if (!Prepare(*d, s))
        return TRUE;
    const std::vector<Glyph> glyphs = GlyphsOf(s, str, static_cast<size_t>(n));
    const std::vector<double> adv = Advances(*d, s, glyphs, nullptr);
    double w = 0;
    for (double a : adv)
        w += a;
    const int32_t dw = static_cast<int32_t>(std::lround(w));
    const int32_t dh = static_cast<int32_t>(std::lround(s.ascent + s.descent));
    out->cx = d->a.mapMode == MM_TEXT ? dw : std::abs(MulDivRound(dw, d->a.winExt.x, d->a.vpExt.x));
    out->cy = d->a.mapMode == MM_TEXT ? dh : std::abs(MulDivRound(dh, d->a.winExt.y, d->a.vpExt.y));
    return TRUE;
}

W32_EXPORT BOOL WINAPI GetTextMetricsA(HDC dc, TEXTMETRICA* out) {
    Dc* d = GetDc(dc);
    if (!d || !out)
        return FALSE;
    *out = TEXTMETRICA{};
    Setup s;
    if (!Prepare(*d, s))
        return FALSE;
    // Device pixels to logical units along each axis.
    auto lx = [&](double v) {
        const int32_t dv = static_cast<int32_t>(std::lround(v));
        return d->a.mapMode == MM_TEXT ? dv
                                       : std::abs(MulDivRound(dv, d->a.winExt.x, d->a.vpExt.x));
    };
    auto ly = [&](double v) {
        const int32_t dv = static_cast<int32_t>(std::lround(v));
        return d->a.mapMode == MM_TEXT ? dv
                                       : std::abs(MulDivRound(dv, d->a.winExt.y, d->a.vpExt.y));
    };
    const FT_Size_Metrics& m = s.face->size->metrics;
    const LOGFONTA& lf = s.lf;
    out->tmAscent = ly(s.ascent);
    out->tmDescent = ly(s.descent);
    out->tmHeight = out->tmAscent + out->tmDescent;
    const TT_OS2* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(s.face, FT_SFNT_OS2));
    const double em = s.face->units_per_EM ? s.face->units_per_EM : 2048;
    const double xScale = static_cast<double>(s.width26) / 64.0 / em;
    out->tmAveCharWidth =
        lx(os2 && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth * xScale : s.ascent / 2);
    out->tmMaxCharWidth = lx(static_cast<double>(m.max_advance) / 64.0);
    out->tmWeight = lf.lfWeight != 0 ? lf.lfWeight : FW_NORMAL;
    out->tmDigitizedAspectX = out->tmDigitizedAspectY = 96;
    out->tmFirstChar = 0x20;
    out->tmLastChar = 0xFF;
    out->tmDefaultChar = 0x1F;
    out->tmBreakChar = 0x20;
    out->tmItalic = lf.lfItalic;
    out->tmUnderlined = lf.lfUnderline;
    out->tmStruckOut = lf.lfStrikeOut;
    out->tmCharSet = lf.lfCharSet;
    return TRUE;
}

} // extern "C"
