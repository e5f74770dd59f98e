// text_test.cpp: text through fontconfig and FreeType: size from the font height,
// the reference point of each alignment, opaque backgrounds, character widths,
// escapement, the current position, the metrics, and a face that does not exist.
#include "gdi_env.h"

#include <gtest/gtest.h>

#include <cstring>

using gditest::Canvas;

namespace {

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
};

// The bounds of the pixels of the given colour.
Box Ink(const Canvas& c, uint32_t rgb = 0) {
    Box b;
    const std::vector<uint32_t> px = c.Pixels();
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (px[size_t(y * c.width + x)] == rgb) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
            }
    return b;
}

HFONT Font(int height, const char* face = "Sans", int escapement = 0) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = FW_NORMAL;
    lf.lfEscapement = escapement;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

class Text : public ::testing::Test {
  protected:
    void SetUp() override {
        gditest::Configure("", nullptr);
        Canvas probe(40, 40);
        const HFONT f = Font(-30);
        SelectObject(probe.dc, f);
        SetBkMode(probe.dc, TRANSPARENT);
        TextOutA(probe.dc, 5, 5, "H", 1);
        SelectObject(probe.dc, GetStockObject(SYSTEM_FONT));
        DeleteObject(f);
        if (Ink(probe).Empty())
            GTEST_SKIP() << "no scalable font installed";
    }
};

} // namespace

TEST_F(Text, HeightSetsTheSizeAndAlignmentTheReferencePoint) {
    // A capital H of a 40-pixel em is about 0.7 em tall; with TA_TOP its top is a
    // little below the reference point, with TA_BASELINE its bottom is on it.
    Canvas top(120, 120), base(120, 120);
    const HFONT f = Font(-40);
    for (Canvas* c : {&top, &base}) {
        SelectObject(c->dc, f);
        SetBkMode(c->dc, TRANSPARENT);
    }
    SetTextAlign(base.dc, TA_BASELINE);
    TextOutA(top.dc, 10, 20, "H", 1);
    TextOutA(base.dc, 10, 80, "H", 1);
    const Box t = Ink(top), b = Ink(base);
    EXPECT_NEAR(t.Height(), 29, 4);
    EXPECT_GT(t.top, 20);
    EXPECT_LT(t.top, 20 + 14);
    EXPECT_NEAR(b.bottom, 79, 1);
    EXPECT_NEAR(b.Height(), t.Height(), 1);
    // Right alignment ends the text at the reference point.
    Canvas right(120, 60);
    SelectObject(right.dc, f);
    SetBkMode(right.dc, TRANSPARENT);
    SetTextAlign(right.dc, TA_RIGHT | TA_TOP);
    TextOutA(right.dc, 100, 5, "H", 1);
    EXPECT_LE(Ink(right).right, 100);
    EXPECT_GE(Ink(right).right, 92);
    for (Canvas* c : {&top, &base, &right})
        SelectObject(c->dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST_F(Text, PositiveHeightIsTheCellAndExtentsFollowTheString) {
    Canvas c(200, 60);
    const HFONT cell = Font(30), em = Font(-30);
    SIZE one, three, emSize;
    SelectObject(c.dc, cell);
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "W", 1, &one));
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "WWW", 3, &three));
    EXPECT_NEAR(one.cy, 30, 1); // ascent + descent is the cell height
    EXPECT_NEAR(three.cx, 3 * one.cx, 2);
    SelectObject(c.dc, em);
    GetTextExtentPoint32A(c.dc, "W", 1, &emSize);
    EXPECT_GT(emSize.cy, 30); // an em of 30 has a taller cell
    SetTextCharacterExtra(c.dc, 5);
    SIZE extra;
    GetTextExtentPoint32A(c.dc, "WWW", 3, &extra);
    EXPECT_NEAR(extra.cx, 3 * emSize.cx + 15, 2);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(cell);
    DeleteObject(em);
}

TEST_F(Text, MetricsGiveTheCellAndWhereTheBaselineLies) {
    Canvas c(120, 80);
    const HFONT f = Font(30);
    SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    TEXTMETRICA tm{};
    SIZE size{};
    ASSERT_TRUE(GetTextMetricsA(c.dc, &tm));
    ASSERT_TRUE(GetTextExtentPoint32A(c.dc, "H", 1, &size));
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmHeight, size.cy);
    EXPECT_GT(tm.tmAscent, tm.tmDescent);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    EXPECT_EQ(tm.tmWeight, FW_NORMAL);
    // A capital H drawn from the top of its cell stands on the baseline, ascent
    // pixels below the reference point.
    TextOutA(c.dc, 10, 10, "H", 1);
    EXPECT_NEAR(Ink(c).bottom, 10 + tm.tmAscent - 1, 1);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
    EXPECT_FALSE(GetTextMetricsA(c.dc, nullptr));
}

TEST_F(Text, OpaqueBackgroundsAndCharacterWidths) {
    Canvas c(200, 60);
    const HFONT f = Font(-20);
    SelectObject(c.dc, f);
    SetBkColor(c.dc, RGB(0, 0, 255));
    SetTextColor(c.dc, RGB(255, 0, 0));
    TextOutA(c.dc, 10, 10, "ii", 2); // OPAQUE: the cell is filled first
    const Box cell = Ink(c, 0x0000FF), ink = Ink(c, 0xFF0000);
    EXPECT_EQ(cell.top, 10);
    EXPECT_EQ(cell.left, 10);
    EXPECT_FALSE(ink.Empty());
    // Explicit widths place each character; ETO_OPAQUE fills the given rectangle.
    Canvas w(200, 60);
    SelectObject(w.dc, f);
    SetBkMode(w.dc, TRANSPARENT);
    SetBkColor(w.dc, RGB(0, 255, 0));
    const INT dx[] = {60, 60};
    const RECT rc{0, 40, 200, 60};
    ExtTextOutA(w.dc, 10, 10, ETO_OPAQUE, &rc, "ll", 2, dx);
    const Box l = Ink(w);
    EXPECT_GE(l.Width(), 60); // two thin strokes 60 pixels apart
    EXPECT_LT(l.Width(), 75);
    EXPECT_EQ(Ink(w, 0x00FF00).top, 40);
    // ETO_CLIPPED keeps the glyphs inside the rectangle.
    Canvas clip(200, 60);
    SelectObject(clip.dc, f);
    SetBkMode(clip.dc, TRANSPARENT);
    const RECT half{0, 0, 200, 18};
    ExtTextOutA(clip.dc, 10, 5, ETO_CLIPPED, &half, "HHH", 3, nullptr);
    EXPECT_LE(Ink(clip).bottom, 17);
    for (Canvas* k : {&c, &w, &clip})
        SelectObject(k->dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST_F(Text, EscapementTurnsTheBaselineAndUpdateCpMoves) {
    Canvas c(120, 200);
    const HFONT up = Font(-20, "Sans", 900); // 90 degrees: the text runs upwards
    SelectObject(c.dc, up);
    SetBkMode(c.dc, TRANSPARENT);
    TextOutA(c.dc, 60, 180, "HHHHH", 5);
    const Box b = Ink(c);
    EXPECT_GT(b.Height(), 2 * b.Width());
    EXPECT_LE(b.bottom, 181);
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(up);
    Canvas cp(200, 40);
    const HFONT f = Font(-20);
    SelectObject(cp.dc, f);
    SetTextAlign(cp.dc, TA_UPDATECP);
    MoveToEx(cp.dc, 10, 5, nullptr);
    SIZE ext;
    GetTextExtentPoint32A(cp.dc, "HH", 2, &ext);
    TextOutA(cp.dc, 0, 0, "HH", 2); // drawn at the current position, which moves
    POINT now;
    GetCurrentPositionEx(cp.dc, &now);
    EXPECT_NEAR(now.x, 10 + ext.cx, 1);
    EXPECT_EQ(now.y, 5);
    SelectObject(cp.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST_F(Text, AFaceThatDoesNotExistFallsBackToAnInstalledFont) {
    Canvas c(100, 50);
    const HFONT f = Font(-24, "No Such Face At All");
    SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    EXPECT_TRUE(TextOutA(c.dc, 5, 5, "Ab", 2));
    EXPECT_FALSE(Ink(c).Empty());
    SelectObject(c.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}
