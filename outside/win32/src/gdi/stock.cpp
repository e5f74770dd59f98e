// stock.cpp: the stock objects (GetStockObject) and the defaults of a new DC.
//
// The stock objects are made once, at the first use, in slots that are never
// freed. Fonts are logical fonts resolved when text is drawn; the default
// palette holds the 20 static colours. Memory DCs start with a stock 1 x 1
// monochrome bitmap, as in Win32.
#include "gdi/internal.h"

#include <array>
#include <cstring>

namespace w32::gdi {
namespace {

// Handles indexed directly by the stock object number. Slots that are not filled stay 0, which
// StockObject passes on as a failure. The bitmap is kept apart because it has no such number.
struct Stock {
    std::array<HGDIOBJ, DEFAULT_GUI_FONT + 1> objs{};
    HBITMAP bitmap = 0;
};

Brush SolidBrush(COLORREF c) {
    Brush b;
    b.style = BS_SOLID;
    b.color = c;
    return b;
}

// The copy stops one short of the buffer, so the last element of the face name keeps the value
// Font gave it.
Font NamedFont(const char* face, int32_t height, BYTE pitch) {
    Font f;
    std::strncpy(f.lf.lfFaceName, face, LF_FACESIZE - 1);
    f.lf.lfHeight = height;
    f.lf.lfWeight = FW_NORMAL;
    f.lf.lfPitchAndFamily = pitch;
    return f;
}

// The order matters, because a palette-index colour picks its entry by position: ResolveColor in
// surface.cpp turns index 13 into red and 19 into white while this palette is selected.
constexpr PALETTEENTRY kStatic[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

// The function-local static is built on the first call, and C++ makes that initialisation run once
// even when several threads arrive together. Later calls return the same handles.
Stock& S() {
    static Stock s = [] {
        Stock st;
        auto put = [&](int i, Object o) {
            st.objs[static_cast<size_t>(i)] = Insert(std::move(o), true);
        };
        put(WHITE_BRUSH, SolidBrush(0xFFFFFF));
        put(LTGRAY_BRUSH, SolidBrush(0xC0C0C0));
        put(GRAY_BRUSH, SolidBrush(0x808080));
        put(DKGRAY_BRUSH, SolidBrush(0x404040));
        put(BLACK_BRUSH, SolidBrush(0));
        Brush hollow;
        hollow.style = BS_NULL;
        put(NULL_BRUSH, hollow);
        put(WHITE_PEN, Pen{PS_SOLID, 0, 0xFFFFFF});
        put(BLACK_PEN, Pen{PS_SOLID, 0, 0});
        put(NULL_PEN, Pen{PS_NULL, 0, 0});
        put(OEM_FIXED_FONT, NamedFont("Courier New", 12, 1));
        put(ANSI_FIXED_FONT, NamedFont("Courier New", 12, 1));
        put(ANSI_VAR_FONT, NamedFont("Arial", 12, 2));
        put(SYSTEM_FONT, NamedFont("Arial", 16, 2));
        put(DEVICE_DEFAULT_FONT, NamedFont("Arial", 16, 2));
        Palette pal;
        pal.entries.assign(std::begin(kStatic), std::end(kStatic));
        put(DEFAULT_PALETTE, pal);
        put(SYSTEM_FIXED_FONT, NamedFont("Courier New", 16, 1));
        put(DEFAULT_GUI_FONT, NamedFont("Arial", 11, 2));
        Bitmap bm;
        bm.width = bm.height = 1;
        // One row of one 1-bit pixel still takes 4 bytes, since rows are padded to 32 bits. The
        // zero pixel selects entry 0, so the bitmap starts black.
        bm.bits = 1;
        bm.stride = 4;
        bm.pixels.assign(4, 0);
        bm.colors = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        st.bitmap = Insert(std::move(bm), true);
        return st;
    }();
    return s;
}

} // namespace

// Returns 0 for an index out of range and for an unused number inside it, without setting an
// error; GetStockObject adds the error code for outside callers.
HGDIOBJ StockObject(int index) {
    if (index < 0 || index > DEFAULT_GUI_FONT)
        return 0;
    return S().objs[static_cast<size_t>(index)];
}

HBITMAP StockBitmap() {
    return S().bitmap;
}

// Only a memory DC gets a bitmap. Other attributes keep the initial values of DcAttrs.
DcAttrs DefaultAttrs(bool memory) {
    DcAttrs a;
    a.pen = StockObject(BLACK_PEN);
    a.brush = StockObject(WHITE_BRUSH);
    a.font = StockObject(SYSTEM_FONT);
    a.palette = StockObject(DEFAULT_PALETTE);
    a.bitmap = memory ? StockBitmap() : 0;
    return a;
}

} // namespace w32::gdi

extern "C" {

W32_EXPORT HGDIOBJ WINAPI GetStockObject(INT index) {
    const HGDIOBJ h = w32::gdi::StockObject(index);
    if (!h)
        SetLastError(ERROR_INVALID_PARAMETER);
    return h;
}

} // extern "C"
