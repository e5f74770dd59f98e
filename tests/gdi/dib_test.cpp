// dib_test.cpp: bitmaps and DIB conversion: GetDIBits colour tables at 1, 4 and
// 8 bits, round trips at 1/4/8/24/32 bits, bitmaps compatible with each kind of
// reference device, and block transfers between formats.
#include "gdi_env.h"

#include <gtest/gtest.h>

#include <cstring>

using gditest::Canvas;
using gditest::Configure;

namespace {

// A BITMAPINFO with room for 256 colours.
struct Info {
    // The header has to come first with the colours right behind it, because P() passes this
    // object off as a BITMAPINFO whose colour table runs on into the 256 entries.
    BITMAPINFOHEADER h{};
    RGBQUAD colors[256]{};
    Info(int w, int hgt, int bits) {
        h.biSize = sizeof(BITMAPINFOHEADER);
        h.biWidth = w;
        // A positive height means rows stored bottom-up, a negative one top-down. Fields not set
        // here stay zero, which means no compression and a full-sized colour table.
        h.biHeight = hgt;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(bits);
    }
    BITMAPINFO* P() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// RGBQUAD stores blue first, so the components are compared by name and passed in red, green, blue
// order; the reserved byte is ignored.
bool Same(const RGBQUAD& q, int r, int g, int b) {
    return q.rgbRed == r && q.rgbGreen == g && q.rgbBlue == b;
}

} // namespace

TEST(Bitmaps, CompatibleFormatFollowsTheReferenceDevice) {
    struct Row {
        const char* display;
        int bits;
    } const rows[] = {{"640x480@96:32", 32}, {"640x480@96:24", 24}, {"640x480@96:16", 24},
                      {"640x480@96:8", 8},   {"640x480@96:4", 4},   {"640x480@96:1", 1}};
    for (const Row& r : rows) {
        Configure("", r.display);
        const HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        const HBITMAP bm = CreateCompatibleBitmap(dc, 5, 3);
        BITMAP info{};
        ASSERT_EQ(GetObjectA(bm, sizeof info, &info), static_cast<INT>(sizeof info));
        // The bitmap's depth equals the display's except at 16 bits, where a 24-bit bitmap is
        // made.
        EXPECT_EQ(info.bmBitsPixel, r.bits) << r.display;
        EXPECT_EQ(info.bmWidth, 5);
        DeleteObject(bm);
        DeleteDC(dc);
    }
    // The display is left at its 32-bit default, so a depth of 1 can only come from the printer.
    Configure(gditest::PrinterIni("Mono", 2400, 3000, 300, 1), nullptr);
    const HDC prn = CreateDCA("PSCRIPT", "Mono", nullptr, nullptr);
    const HBITMAP mono = CreateCompatibleBitmap(prn, 8, 8);
    BITMAP info{};
    GetObjectA(mono, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 1);
    DeleteObject(mono);
    DeleteDC(prn);
}

TEST(Bitmaps, GetDIBitsFillsTheColourTable) {
    Configure("", nullptr);
    // The canvas starts white. After the two SetPixel calls the top row is black, red, white,
    // white and the bottom row is white.
    Canvas c(4, 2); // a 24-bit bitmap
    SetPixel(c.dc, 0, 0, RGB(0, 0, 0));
    SetPixel(c.dc, 1, 0, RGB(255, 0, 0));
    // GetDIBits requires that the bitmap is not selected into a DC, so it is taken out for the
    // reads and put back at the end.
    SelectObject(c.dc, c.old);
    {
        Info info(4, 2, 1);
        // DIB rows are padded to 4 bytes, so two rows of four 1-bit pixels take 8 bytes and the
        // top row starts at byte 4.
        uint8_t bits[8] = {};
        ASSERT_EQ(GetDIBits(c.dc, c.bm, 0, 2, bits, info.P(), DIB_RGB_COLORS), 2);
        EXPECT_TRUE(Same(info.colors[0], 0, 0, 0));
        EXPECT_TRUE(Same(info.colors[1], 255, 255, 255));
        EXPECT_EQ(bits[4] & 0xF0, 0x30); // top row (stored second): black, red -> 0, 0; white 1 1
    }
    {
        Info info(4, 2, 4);
        uint8_t bits[8] = {};
        ASSERT_EQ(GetDIBits(c.dc, c.bm, 0, 2, bits, info.P(), DIB_RGB_COLORS), 2);
        // The 16 VGA colours: black first, white last, pure red present.
        EXPECT_TRUE(Same(info.colors[0], 0, 0, 0));
        EXPECT_TRUE(Same(info.colors[15], 255, 255, 255));
        // Two pixels share a byte with the left one in the high half, so the low half of byte 4 is
        // the red pixel at x = 1. Its index is looked up, since the table's inner order is not
        // fixed by this test.
        const int red = bits[4] & 0x0F;
        EXPECT_TRUE(Same(info.colors[red], 255, 0, 0));
    }
    {
        Info info(4, 2, 8);
        uint8_t bits[8] = {};
        ASSERT_EQ(GetDIBits(c.dc, c.bm, 0, 2, bits, info.P(), DIB_RGB_COLORS), 2);
        // At one byte per pixel, bytes 4, 5 and 6 are the first three pixels of the top row. Each
        // colour is checked through its index, whatever position it has in the table.
        EXPECT_TRUE(Same(info.colors[bits[4]], 0, 0, 0));
        EXPECT_TRUE(Same(info.colors[bits[5]], 255, 0, 0));
        EXPECT_TRUE(Same(info.colors[bits[6]], 255, 255, 255));
    }
    {
        // Header only: biBitCount 0 gives the bitmap's own format.
        Info info(0, 0, 0);
        EXPECT_NE(GetDIBits(c.dc, c.bm, 0, 0, nullptr, info.P(), DIB_RGB_COLORS), 0);
        EXPECT_EQ(info.h.biWidth, 4);
        EXPECT_EQ(info.h.biHeight, 2);
        EXPECT_EQ(info.h.biBitCount, 24);
    }
    SelectObject(c.dc, c.bm);
}

TEST(Bitmaps, IndexedBitmapsKeepTheirDibColourTable) {
    // On a 256-colour display a bitmap made from an 8-bit DIB keeps the DIB's
    // colours, and GetDIBits returns them in the same order.
    Configure("", "640x480@96:8");
    const HDC display = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    Info info(3, 1, 8);
    // Three entries of the table are in use; the remaining ones stay black.
    info.h.biClrUsed = 3;
    info.colors[0] = {10, 20, 30, 0};
    // Written in blue, green, red order, so this is red 50, green 100, blue 200, as the check on
    // out.colors[1] expects.
    info.colors[1] = {200, 100, 50, 0};
    info.colors[2] = {255, 255, 255, 0};
    // Three pixels and one padding byte; the comparison below leaves the padding out.
    const uint8_t bits[4] = {2, 0, 1, 0};
    const HBITMAP bm = CreateDIBitmap(display, &info.h, CBM_INIT, bits, info.P(), DIB_RGB_COLORS);
    ASSERT_NE(bm, 0u);
    Info out(3, 1, 8);
    uint8_t back[4] = {};
    ASSERT_EQ(GetDIBits(display, bm, 0, 1, back, out.P(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(std::memcmp(back, bits, 3), 0);
    EXPECT_TRUE(Same(out.colors[1], 50, 100, 200));
    DeleteObject(bm);
    DeleteDC(display);
}

TEST(Bitmaps, RoundTripsAtEveryDepth) {
    Configure("", nullptr);
    const HDC dc = CreateCompatibleDC(0);
    // 5 x 3 with distinct colours; each depth takes its nearest colours.
    const COLORREF colours[] = {RGB(0, 0, 0), RGB(255, 255, 255), RGB(255, 0, 0), RGB(0, 0, 255),
                                RGB(0, 255, 0)};
    // One bit holds two colours, so at that depth the pattern alternates between the first two,
    // black and white, instead of cycling through all five.
    for (int bits : {1, 4, 8, 24, 32}) {
        const HBITMAP bm = CreateBitmap(5, 3, 1, static_cast<UINT>(bits), nullptr);
        const HGDIOBJ old = SelectObject(dc, bm);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                SetPixel(dc, x, y, colours[(x + y) % (bits == 1 ? 2 : 5)]);
        // The bitmap leaves the DC before GetDIBits reads it; the copy is likewise selected only
        // after SetDIBits has filled it.
        SelectObject(dc, old);
        Info info(5, -3, 24); // top-down
        // Five 24-bit pixels are 15 bytes, padded to 16 per row.
        uint8_t rows[3 * 16] = {};
        ASSERT_EQ(GetDIBits(dc, bm, 0, 3, rows, info.P(), DIB_RGB_COLORS), 3) << bits;
        // Back through SetDIBits into a fresh bitmap of the same depth.
        const HBITMAP copy = CreateBitmap(5, 3, 1, static_cast<UINT>(bits), nullptr);
        ASSERT_EQ(SetDIBits(dc, copy, 0, 3, rows, info.P(), DIB_RGB_COLORS), 3);
        SelectObject(dc, copy);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) {
                // The same formula that drew the source, so the copy is checked against the
                // intended colours and not against the source bitmap.
                const COLORREF want = colours[(x + y) % (bits == 1 ? 2 : 5)];
                EXPECT_EQ(GetPixel(dc, x, y), want) << bits << " bits at " << x << "," << y;
            }
        // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
        SelectObject(dc, old);
        DeleteObject(copy);
        DeleteObject(bm);
    }
    DeleteDC(dc);
}

TEST(Bitmaps, BlitsConvertBetweenMonochromeAndColour) {
    Configure("", nullptr);
    Canvas mono(4, 1, 1), colour(4, 1);
    SetPixel(mono.dc, 1, 0, 0); // black at 1, white elsewhere
    // When a monochrome source is copied to colour, the destination DC supplies the two colours.
    SetTextColor(colour.dc, RGB(255, 0, 0));
    SetBkColor(colour.dc, RGB(0, 0, 255));
    EXPECT_TRUE(BitBlt(colour.dc, 0, 0, 4, 1, mono.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(colour.Rows()[0], "brbb"); // 0 bits: text colour, 1 bits: background
    // Colour to monochrome: the source background colour becomes white.
    SetBkColor(colour.dc, RGB(255, 0, 0));
    // The source row is blue, red, blue, blue. With red as its background colour the red pixel
    // turns white and the blue ones black.
    EXPECT_TRUE(BitBlt(mono.dc, 0, 0, 4, 1, colour.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(mono.Rows()[0], "#.##");
    // Stretching doubles, a negative width mirrors.
    Canvas wide(8, 1);
    SetPixel(colour.dc, 0, 0, RGB(0, 255, 0));
    StretchBlt(wide.dc, 0, 0, 8, 1, colour.dc, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(wide.Rows()[0], "ggrrbbbb");
    // Starting at x = 8 with width -8 fills columns 7 down to 0, so the green source pixel ends up
    // at the right.
    StretchBlt(wide.dc, 8, 0, -8, 1, colour.dc, 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(wide.Rows()[0], "bbbbrrgg");
    EXPECT_TRUE(PatBlt(wide.dc, 0, 0, 2, 1, BLACKNESS));
    // Columns 1 and 2 are inverted: the black one turns white and the blue one yellow, which
    // Rows() prints as '?'.
    EXPECT_TRUE(PatBlt(wide.dc, 1, 0, 2, 1, DSTINVERT));
    EXPECT_EQ(wide.Rows()[0], "#.?brrgg");
}

TEST(Bitmaps, StretchDIBitsReadsRowsFromTheBottom) {
    Configure("", nullptr);
    Canvas c(2, 2);
    // Each row is two 3-byte pixels in blue, green, red order plus 2 bytes of padding. The first 8
    // bytes are red, black and the next 8 are blue, green.
    Info info(2, 2, 24);
    // Bottom-up rows: the first stored row is the bottom one.
    const uint8_t bits[16] = {0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};
    EXPECT_EQ(StretchDIBits(c.dc, 0, 0, 2, 2, 0, 0, 2, 2, bits, info.P(), DIB_RGB_COLORS, SRCCOPY),
              2);
    EXPECT_EQ(c.Rows()[0], "bg");
    EXPECT_EQ(c.Rows()[1], "r#");
}

TEST(Bitmaps, RefusesBitmapsBeyondTheLimits) {
    Configure("", nullptr);
    // The pixels alone would take 70000 x 70000 x 4 = 19.6 billion bytes, more than 32 bits can
    // count, so the size must not wrap round to something small.
    EXPECT_EQ(CreateBitmap(70000, 70000, 1, 32, nullptr), 0u);
    EXPECT_EQ(CreateBitmap(0, 5, 1, 24, nullptr), 0u);
    EXPECT_EQ(CreateBitmap(5, 5, 1, 7, nullptr), 0u);
    Info huge(1 << 20, 1 << 20, 24);
    const HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    // Without CBM_INIT no pixels are read, so the refusal rests on the header's 2^20 x 2^20
    // dimensions.
    EXPECT_EQ(CreateDIBitmap(dc, &huge.h, 0, nullptr, nullptr, DIB_RGB_COLORS), 0u);
    DeleteDC(dc);
}
