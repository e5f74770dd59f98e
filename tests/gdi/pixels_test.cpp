// pixels_test.cpp: the rasterizer's pixel rules on small bitmaps, as golden
// pictures: right and bottom edges excluded, the last pixel of a line excluded,
// centred and inside-frame pens, both polygon fill modes, dash styles, hatches,
// clipping, the binary raster operations and flood fill.
#include "gdi_env.h"

#include <gtest/gtest.h>

using gditest::Canvas;
using Picture = std::vector<std::string>;

namespace {

// Formats the rows as quoted, comma-separated strings, the form the expected pictures have in the
// source. The leading newline puts the first row on its own line in the failure message.
std::string Show(const Picture& p) {
    std::string s = "\n";
    for (const std::string& r : p)
        s += "    \"" + r + "\",\n";
    return s;
}

// The macro is variadic because the preprocessor splits a braced list at its commas; __VA_ARGS__
// joins the pieces again. The do-while makes it a single statement, and Rows() is called once so
// the compared and the printed picture are the same.
#define EXPECT_PICTURE(canvas, ...)                                                                \
    do {                                                                                           \
        const Picture want = __VA_ARGS__;                                                          \
        const Picture got = (canvas).Rows();                                                       \
        EXPECT_EQ(got, want) << "got:" << Show(got);                                               \
    } while (0)

class Pixels : public ::testing::Test {
  protected:
    void SetUp() override { gditest::Configure("", nullptr); }
};

} // namespace

// Right and bottom are exclusive: 1..6 by 1..5 gives an outline on columns 1 and 5 and rows 1 and
// 4.
TEST_F(Pixels, RectangleExcludesRightAndBottomEdges) {
    Canvas c(8, 6);
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    EXPECT_TRUE(Rectangle(c.dc, 1, 1, 6, 5));
    EXPECT_PICTURE(c, {"........", ".#####..", ".#...#..", ".#...#..", ".#####..", "........"});
}

// The same coordinates as in the test above, but the missing outline is not replaced by fill. The
// result is 4 x 3 pixels instead of 5 x 4, which is why later tests pass a right and bottom one
// larger than the area they want filled.
TEST_F(Pixels, NullPenFillIsOnePixelSmaller) {
    Canvas c(8, 6);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    Rectangle(c.dc, 1, 1, 6, 5);
    EXPECT_PICTURE(c, {"........", ".####...", ".####...", ".####...", "........", "........"});
}

// The DC's default black pen draws the outline and the selected brush fills only what lies within
// it.
TEST_F(Pixels, FillAndFrameOfOneRectangle) {
    Canvas c(7, 5);
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(c.dc, red);
    Rectangle(c.dc, 0, 0, 7, 5);
    EXPECT_PICTURE(c, {"#######", "#rrrrr#", "#rrrrr#", "#rrrrr#", "#######"});
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

// The rectangle's edge pixels are at 2 and 8. The centred pen spreads one pixel to either side,
// covering 1..3 and 7..9 and leaving a 3 x 3 hole. The inside-frame pen grows inwards only,
// covering 2..4 and 6..8, so just the pixel (5,5) stays open.
TEST_F(Pixels, WidePenIsCentredAndInsideFrameStaysInside) {
    Canvas centred(11, 11), inside(11, 11);
    const HPEN wide = CreatePen(PS_SOLID, 3, 0);
    const HPEN frame = CreatePen(PS_INSIDEFRAME, 3, 0);
    for (Canvas* c : {&centred, &inside})
        SelectObject(c->dc, GetStockObject(NULL_BRUSH));
    SelectObject(centred.dc, wide);
    SelectObject(inside.dc, frame);
    Rectangle(centred.dc, 2, 2, 9, 9);
    Rectangle(inside.dc, 2, 2, 9, 9);
    EXPECT_PICTURE(centred, {"...........", ".#########.", ".#########.", ".#########.",
                             ".###...###.", ".###...###.", ".###...###.", ".#########.",
                             ".#########.", ".#########.", "..........."});
    EXPECT_PICTURE(inside, {"...........", "...........", "..#######..", "..#######..",
                            "..#######..", "..###.###..", "..#######..", "..#######..",
                            "..#######..", "...........", "..........."});
    SelectObject(centred.dc, GetStockObject(BLACK_PEN));
    SelectObject(inside.dc, GetStockObject(BLACK_PEN));
    DeleteObject(wide);
    DeleteObject(frame);
}

TEST_F(Pixels, LinesExcludeTheirLastPixel) {
    Canvas c(8, 5);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 7, 0);
    MoveToEx(c.dc, 0, 1, nullptr);
    // The ideal y at x = 1, 3 and 5 is 1.5, 2.5 and 3.5, and those pixels land in rows 1, 2 and 3:
    // a tie goes to the smaller y.
    LineTo(c.dc, 6, 4); // slope 1/2 rounded half up
    MoveToEx(c.dc, 7, 4, nullptr);
    LineTo(c.dc, 7, 1); // upwards: (7,1) is not drawn
    POINT cur;
    // The current position is the end point given to LineTo, even though that pixel was not
    // painted. A following LineTo would start there and paint it.
    GetCurrentPositionEx(c.dc, &cur);
    EXPECT_EQ(cur.x, 7);
    EXPECT_EQ(cur.y, 1);
    EXPECT_PICTURE(c, {"#######.", "##......", "..##...#", "....##.#", ".......#"});
}

TEST_F(Pixels, EllipseFillsItsBoxSymmetrically) {
    Canvas c(9, 7);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    Ellipse(c.dc, 0, 0, 10, 8); // with the null pen: the box 0..8 x 0..6
    const Picture p = c.Rows();
    // Each pixel is compared with its mirror image in a 9 x 7 box, where column x pairs with 8 - x
    // and row y with 6 - y.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            EXPECT_EQ(p[size_t(y)][size_t(x)], p[size_t(y)][size_t(8 - x)]) << x << "," << y;
            EXPECT_EQ(p[size_t(y)][size_t(x)], p[size_t(6 - y)][size_t(x)]) << x << "," << y;
        }
    EXPECT_EQ(p[3], "#########");
    EXPECT_EQ(p[0][4], '#');
    EXPECT_EQ(p[0][0], '.');
}

TEST_F(Pixels, PolygonFillModes) {
    // Two overlapping squares drawn as one polygon path pair: the overlap is a hole
    // in ALTERNATE mode and filled in WINDING mode (both squares run clockwise).
    const POINT pts[] = {{0, 0}, {6, 0}, {6, 4}, {0, 4}, {2, 2}, {8, 2}, {8, 6}, {2, 6}};
    // The eight points form two contours of four, each closed on its own.
    const INT counts[] = {4, 4};
    Canvas alt(9, 7), wind(9, 7);
    for (Canvas* c : {&alt, &wind}) {
        SelectObject(c->dc, GetStockObject(NULL_PEN));
        SelectObject(c->dc, GetStockObject(BLACK_BRUSH));
    }
    // Only this canvas changes mode; the other relies on the DC's default, ALTERNATE. In the
    // overlap, columns 2..5 of rows 2 and 3, a ray crosses two edges, which is even and so
    // outside. The winding number there is 2, not zero, and so inside.
    SetPolyFillMode(wind.dc, WINDING);
    PolyPolygon(alt.dc, pts, counts, 2);
    PolyPolygon(wind.dc, pts, counts, 2);
    EXPECT_PICTURE(alt, {"######...", "######...", "##....##.", "##....##.", "..######.",
                         "..######.", "........."});
    EXPECT_PICTURE(wind, {"######...", "######...", "########.", "########.", "..######.",
                          "..######.", "........."});
}

// Polygon draws the closing edge from (4,4) back to (0,0) itself. Each edge starts on the pixel
// the previous one left out, so all three corners are painted.
TEST_F(Pixels, PolygonOutlineRunsThroughItsVertices) {
    Canvas c(6, 5);
    const POINT tri[] = {{0, 0}, {4, 0}, {4, 4}};
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    Polygon(c.dc, tri, 3);
    EXPECT_PICTURE(c, {"#####.", ".#..#.", "..#.#.", "...##.", "....#."});
}

TEST_F(Pixels, DashStylesAndBackgroundMode) {
    Canvas c(14, 2);
    const HPEN dot = CreatePen(PS_DOT, 1, 0);
    SelectObject(c.dc, dot);
    // The background mode decides the gaps of a styled pen: TRANSPARENT leaves them alone, OPAQUE
    // paints them in the background colour. Dots and gaps are three pixels each here, so 14 pixels
    // end with two of the third dot.
    SetBkMode(c.dc, TRANSPARENT);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 14, 0);
    SetBkMode(c.dc, OPAQUE);
    SetBkColor(c.dc, RGB(255, 0, 0));
    MoveToEx(c.dc, 0, 1, nullptr);
    LineTo(c.dc, 14, 1);
    EXPECT_PICTURE(c, {"###...###...##", "###rrr###rrr##"});
    SelectObject(c.dc, GetStockObject(BLACK_PEN));
    DeleteObject(dot);
}

TEST_F(Pixels, HatchBrushesRepeatFromTheDeviceOrigin) {
    Canvas c(10, 10);
    const HBRUSH h = CreateHatchBrush(HS_CROSS, 0);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SelectObject(c.dc, h);
    SetBkMode(c.dc, TRANSPARENT);
    // Without a pen 0..11 fills columns and rows 0..9, the whole canvas. The cross has its lines
    // at row 3 and column 3 of the tile, so row 0 shows a single dot.
    Rectangle(c.dc, 0, 0, 11, 11);
    const Picture p = c.Rows();
    EXPECT_EQ(p[3], "##########");
    EXPECT_EQ(p[0], "...#......");
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(h);
}

TEST_F(Pixels, ClipRectanglesLimitEveryPrimitive) {
    Canvas c(8, 4);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    EXPECT_EQ(IntersectClipRect(c.dc, 1, 0, 7, 4), SIMPLEREGION);
    // Cutting columns 3..4 of rows 1..2 out of a clip area of columns 1..6 leaves a ring, which is
    // no longer a simple rectangle. The clip box stays 1..7 because the hole touches no outer
    // edge.
    EXPECT_EQ(ExcludeClipRect(c.dc, 3, 1, 5, 3), COMPLEXREGION);
    Rectangle(c.dc, 0, 0, 9, 5);
    EXPECT_PICTURE(c, {".######.", ".##..##.", ".##..##.", ".######."});
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc, &box), COMPLEXREGION);
    EXPECT_EQ(box.left, 1);
    EXPECT_EQ(box.right, 7);
    // A null region removes the clipping, so (0,0), outside the area until now, can be painted.
    SelectClipRgn(c.dc, 0);
    EXPECT_EQ(SetPixel(c.dc, 0, 0, RGB(0, 0, 255)), RGB(0, 0, 255));
    EXPECT_EQ(c.Rows()[0][0], 'b');
}

TEST_F(Pixels, SixteenBinaryRasterOperations) {
    // Monochrome: pen white (1) or black (0) over a destination white or black.
    struct Row {
        int rop;
        const char* table; // result for (pen, dst) = (0,0) (0,1) (1,0) (1,1); '1' white
    };
    const Row rows[] = {{R2_BLACK, "0000"},      {R2_NOTMERGEPEN, "1000"}, {R2_MASKNOTPEN, "0100"},
                        {R2_NOTCOPYPEN, "1100"}, {R2_MASKPENNOT, "0010"},  {R2_NOT, "1010"},
                        {R2_XORPEN, "0110"},     {R2_NOTMASKPEN, "1110"},  {R2_MASKPEN, "0001"},
                        {R2_NOTXORPEN, "1001"},  {R2_NOP, "0101"},         {R2_MERGENOTPEN, "1101"},
                        {R2_COPYPEN, "0011"},    {R2_MERGEPENNOT, "1011"}, {R2_MERGEPEN, "0111"},
                        {R2_WHITE, "1111"}};
    for (const Row& r : rows) {
        Canvas c(4, 1, 1);
        SetPixel(c.dc, 0, 0, 0); // destinations 0 1 0 1
        SetPixel(c.dc, 2, 0, 0);
        // Set after the destination pixels are prepared. SetPixel does not use the raster
        // operation, but the lines below do.
        SetROP2(c.dc, r.rop);
        const HPEN black = CreatePen(PS_SOLID, 1, 0), white = CreatePen(PS_SOLID, 1, 0xFFFFFF);
        SelectObject(c.dc, black);
        MoveToEx(c.dc, 0, 0, nullptr);
        // The black line covers x = 0 and 1 and leaves the current position at 2. The white line
        // continues from there over 2 and 3, so the four pixels come out in the table's order. For
        // R2_XORPEN, 0^0, 0^1, 1^0, 1^1 gives "0110".
        LineTo(c.dc, 2, 0);
        SelectObject(c.dc, white);
        LineTo(c.dc, 4, 0);
        std::string got;
        const Picture pic = c.Rows();
        for (char ch : pic[0])
            got += ch == '.' ? '1' : '0';
        EXPECT_EQ(got, r.table) << "R2 " << r.rop;
        // The white pen is still selected, so a stock pen replaces it before both are deleted.
        SelectObject(c.dc, GetStockObject(BLACK_PEN));
        DeleteObject(black);
        DeleteObject(white);
    }
}

TEST_F(Pixels, PieFillsTheQuarterCounterclockwiseFromTheStart) {
    Canvas c(11, 11);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    // Start on the right, end at the top: the top-right quarter.
    Pie(c.dc, 0, 0, 12, 12, 11, 5, 5, 0);
    // One sample per quadrant, indexed row first: p[2][8] is x = 8, y = 2, the top right. The arc
    // runs counterclockwise, the DC's default direction; the other way round the remaining three
    // quarters would be filled.
    const Picture p = c.Rows();
    EXPECT_EQ(p[2][8], '#');
    EXPECT_EQ(p[2][2], '.');
    EXPECT_EQ(p[8][8], '.');
    EXPECT_EQ(p[8][2], '.');
}

TEST_F(Pixels, FloodFillStopsAtTheBorderColour) {
    Canvas c(7, 5);
    SelectObject(c.dc, GetStockObject(NULL_BRUSH));
    // The outline spans the full height, columns 1..5 of rows 0..4, so the white columns 0 and 6
    // are cut off from each other and from the interior.
    Rectangle(c.dc, 1, 0, 6, 5);
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(c.dc, red);
    EXPECT_TRUE(FloodFill(c.dc, 3, 2, 0));
    EXPECT_FALSE(FloodFill(c.dc, 1, 1, 0)); // starts on the border
    EXPECT_PICTURE(c, {".#####.", ".#rrr#.", ".#rrr#.", ".#rrr#.", ".#####."});
    // FLOODFILLSURFACE reverses the meaning of the colour: it names the colour to be replaced, and
    // the fill spreads while it finds that colour, where FloodFill spreads until it meets the
    // given one.
    EXPECT_TRUE(ExtFloodFill(c.dc, 0, 0, RGB(255, 255, 255), FLOODFILLSURFACE));
    EXPECT_EQ(c.Rows()[4], "r#####."); // the right column is not connected
    SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
    DeleteObject(red);
}

TEST_F(Pixels, HugeCoordinatesCostOnlyTheVisiblePart) {
    Canvas c(6, 3);
    // The line is 4,000,000,000 pixels long, more than a signed 32-bit integer holds, so
    // differences of such coordinates need wider arithmetic. Visiting every pixel would also take
    // billions of steps for the six that show.
    MoveToEx(c.dc, -2000000000, 1, nullptr);
    LineTo(c.dc, 2000000000, 1);
    // At x = 0 this triangle reaches from about y = -1,000,000,000 to 1,000,000,000, so it covers
    // the whole canvas.
    const POINT tri[] = {{-2000000000, -2000000000}, {2000000000, 0}, {-2000000000, 2000000000}};
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    Polygon(c.dc, tri, 3);
    EXPECT_PICTURE(c, {"######", "######", "######"});
}
