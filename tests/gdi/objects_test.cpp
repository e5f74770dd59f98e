// objects_test.cpp: logical palettes (PALETTEINDEX colours, realizing into an
// 8-bit bitmap), region operations and painting, pattern brushes, stock objects
// and deleting selected objects.
#include "gdi_env.h"

#include <gtest/gtest.h>

using gditest::Canvas;

namespace {

// SetUp runs before each TEST_F body, so the environment is configured before a test builds its
// Canvas.
class Objects : public ::testing::Test {
  protected:
    void SetUp() override { gditest::Configure("", nullptr); }
};

// LOGPALETTE ends in an array declared with one entry, so a local struct of the same layout holds
// all three. The tests rely on the order: 0 is (10,20,30), 1 is the red and 2 is the blue. The
// caller owns the palette and has to delete it.
HPALETTE ThreeColours() {
    struct {
        WORD version, count;
        PALETTEENTRY e[3];
    } lp{0x300, 3, {{10, 20, 30, 0}, {200, 0, 0, 0}, {0, 0, 200, 0}}};
    return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
}

} // namespace

TEST_F(Objects, PaletteIndexColoursAndRealizing) {
    Canvas c(4, 1, 8);
    const HPALETTE pal = ThreeColours();
    ASSERT_NE(pal, 0u);
    // With no buffer and a count of zero the call only reports the palette's size.
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 3u);
    // Entry 1 wins by squared distance: 10² + 10² = 200, against 33400 for entry 0 and 76200 for
    // entry 2.
    EXPECT_EQ(GetNearestPaletteIndex(pal, RGB(190, 10, 0)), 1u);
    const HPALETTE old = SelectPalette(c.dc, pal, FALSE);
    EXPECT_EQ(RealizePalette(c.dc), 3u);
    EXPECT_EQ(SetPixel(c.dc, 0, 0, PALETTEINDEX(1)), RGB(200, 0, 0));
    EXPECT_EQ(SetPixel(c.dc, 1, 0, PALETTERGB(0, 0, 200)), RGB(0, 0, 200));
    EXPECT_EQ(SetPixel(c.dc, 2, 0, PALETTEINDEX(0)), RGB(10, 20, 30));
    // The realized entries are the bitmap's colour table: GetDIBits returns them.
    SelectObject(c.dc, c.old);
    // BITMAPINFO declares a single RGBQUAD, but an 8-bit DIB comes with a table of up to 256
    // colours. The larger struct gives GetDIBits room to write it.
    struct {
        BITMAPINFOHEADER h;
        RGBQUAD colors[256];
    } info{};
    info.h = {40, 4, 1, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
    uint8_t row[4] = {};
    ASSERT_EQ(
        GetDIBits(c.dc, c.bm, 0, 1, row, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 1);
    // The row holds palette indices, not colours. PALETTERGB(0, 0, 200) at x = 1 matched entry 2
    // exactly, hence the 2.
    EXPECT_EQ(row[0], 1);
    EXPECT_EQ(row[1], 2);
    EXPECT_EQ(row[2], 0);
    EXPECT_EQ(info.colors[1].rgbRed, 200);
    // The bitmap goes back into the DC; it was out because GetDIBits requires a bitmap that is not
    // selected.
    SelectObject(c.dc, c.bm);
    const PALETTEENTRY green{0, 255, 0, 0};
    EXPECT_EQ(SetPaletteEntries(pal, 2, 5, &green), 1u); // only one entry is left at 2
    EXPECT_TRUE(ResizePalette(pal, 8));
    EXPECT_EQ(GetPaletteEntries(pal, 0, 0, nullptr), 8u);
    SelectPalette(c.dc, old, FALSE);
    EXPECT_TRUE(DeleteObject(pal));
}

TEST_F(Objects, RegionOperations) {
    const HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15);
    const HRGN out = CreateRectRgn(0, 0, 0, 0);
    // Each row gives the expected region type and bounding box, one point that must be inside and
    // one that must not. For RGN_OR, (12,2) lies within the box 0..15 but in neither square, so a
    // result that merely kept the box would fail.
    struct Row {
        int mode, type;
        RECT box;
        POINT in, out;
    } const rows[] = {
        {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {7, 7}, {2, 2}},
        {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {12, 12}, {12, 2}},
        {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {2, 2}, {7, 7}},
        {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {12, 12}, {7, 7}},
        {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {7, 7}, {12, 12}},
    };
    // CombineRgn replaces the contents of out, so one region serves all modes. RGN_COPY takes a
    // and ignores b.
    for (const Row& r : rows) {
        EXPECT_EQ(CombineRgn(out, a, b, r.mode), r.type) << r.mode;
        RECT box;
        GetRgnBox(out, &box);
        EXPECT_EQ(box.left, r.box.left) << r.mode;
        EXPECT_EQ(box.right, r.box.right) << r.mode;
        EXPECT_EQ(box.bottom, r.box.bottom) << r.mode;
        EXPECT_TRUE(PtInRegion(out, r.in.x, r.in.y)) << r.mode;
        EXPECT_FALSE(PtInRegion(out, r.out.x, r.out.y)) << r.mode;
    }
    EXPECT_EQ(CombineRgn(out, a, a, RGN_DIFF), NULLREGION);
    EXPECT_EQ(OffsetRgn(a, 3, 4), SIMPLEREGION);
    // After the offset a covers x 3..12 and y 4..13, so this point is its last corner pixel.
    EXPECT_TRUE(PtInRegion(a, 12, 13));
    for (HRGN h : {a, b, out})
        DeleteObject(h);
}

TEST_F(Objects, PaintingRegions) {
    Canvas c(8, 4);
    const HRGN r = CreateRectRgn(1, 1, 7, 4);
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
    EXPECT_TRUE(FillRgn(c.dc, r, red));
    // The frame is painted over the fill, one pixel thick inside the region's edge. Of the
    // region's columns 1..6 and rows 1..3, red survives only at columns 2..5 of row 2.
    EXPECT_TRUE(FrameRgn(c.dc, r, blue, 1, 1));
    EXPECT_EQ(c.Rows()[0], "........");
    EXPECT_EQ(c.Rows()[1], ".bbbbbb.");
    EXPECT_EQ(c.Rows()[2], ".brrrrb.");
    EXPECT_EQ(c.Rows()[3], ".bbbbbb.");
    EXPECT_TRUE(InvertRgn(c.dc, r));
    EXPECT_EQ(c.Rows()[2][2], '?'); // red inverted is cyan
    // PaintRgn takes no brush argument and uses the one selected in the DC, unlike FillRgn above.
    SelectObject(c.dc, red);
    EXPECT_TRUE(PaintRgn(c.dc, r));
    EXPECT_EQ(c.Rows()[2], ".rrrrrr.");
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(r);
    DeleteObject(red);
    DeleteObject(blue);
}

TEST_F(Objects, PatternBrushesFromBitmapsAndDibs) {
    Canvas c(6, 2);
    // A 2 x 1 monochrome pattern: 0 bits paint the text colour, 1 bits the background.
    const uint8_t bits[2] = {0x40, 0};
    // The top bits of 0x40 are 0 then 1, so the pattern reads text colour, background colour: red,
    // blue. The second byte pads the scan line to 16 bits.
    const HBITMAP pattern = CreateBitmap(2, 1, 1, 1, bits);
    const HBRUSH b = CreatePatternBrush(pattern);
    SetTextColor(c.dc, RGB(255, 0, 0));
    SetBkColor(c.dc, RGB(0, 0, 255));
    SelectObject(c.dc, b);
    PatBlt(c.dc, 0, 0, 6, 1, PATCOPY);
    EXPECT_EQ(c.Rows()[0], "rbrbrb");
    // A packed 24-bit DIB: green, white.
    struct {
        BITMAPINFOHEADER h;
        uint8_t px[8];
    } dib{{40, 2, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, {0, 255, 0, 255, 255, 255, 0, 0}};
    // A 24-bit DIB has no colour table, so the pixels follow the header directly. They are stored
    // blue, green, red, and the 6 bytes of two pixels are padded to 8.
    const HBRUSH d = CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
    ASSERT_NE(d, 0u);
    SelectObject(c.dc, d);
    PatBlt(c.dc, 0, 1, 6, 1, PATCOPY);
    EXPECT_EQ(c.Rows()[1], "g.g.g.");
    // Brush d is still selected here; a stock brush takes its place before the handles are
    // deleted.
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    for (HGDIOBJ h : {HGDIOBJ(b), HGDIOBJ(d), HGDIOBJ(pattern)})
        EXPECT_TRUE(DeleteObject(h));
}

TEST_F(Objects, StockAndSelectedObjects) {
    Canvas c(4, 1);
    EXPECT_EQ(GetStockObject(BLACK_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetStockObject(9), 0u);                       // no stock object 9
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH))); // ignored
    EXPECT_NE(GetStockObject(WHITE_BRUSH), 0u);
    // A bitmap selected into a DC cannot be deleted or selected into a second DC.
    EXPECT_FALSE(DeleteObject(c.bm));
    // The second DC is a memory DC that could otherwise take a bitmap, so the refusal comes from
    // c.bm being in use by c.dc.
    const HDC other = CreateCompatibleDC(0);
    EXPECT_EQ(SelectObject(other, c.bm), 0u);
    DeleteDC(other);
    // A selected pen may be deleted: the DC draws on with the default pen.
    const HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    SelectObject(c.dc, red);
    EXPECT_TRUE(DeleteObject(red));
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 4, 0);
    EXPECT_EQ(c.Rows()[0], "####");
    LOGPEN lp;
    EXPECT_EQ(GetObjectA(red, sizeof lp, &lp), 0); // the handle is gone
}
