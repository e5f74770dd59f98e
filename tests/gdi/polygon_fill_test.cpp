// polygon_fill_test.cpp: the column sweep against the plain fill (every row's
// crossings sorted), which stays the oracle: both fill modes, raster operations that
// show a pixel painted twice, shapes whose edges meet pixel centres exactly, clipped
// and off-surface coordinates, and polygons of 32,767 points.
#include "gdi_env.h"
#include "w32/debug.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

using gditest::Canvas;

namespace {

// The width and height are those of the canvas, not of the outline; contours may reach beyond it
// on any side.
struct Shape {
    const char* name;
    int width, height;
    std::vector<std::vector<POINT>> contours;
};

// Spreads the points evenly from left to right by integer division, with even ones at the top and
// odd ones at the bottom. It needs at least two points, since it divides by points - 1. With 32767
// points between 5 and 290, over a hundred share each column.
std::vector<POINT> Zigzag(int points, int left, int right, int top, int bottom) {
    std::vector<POINT> v;
    for (int i = 0; i < points; ++i)
        v.push_back({left + (right - left) * i / (points - 1), i % 2 ? bottom : top});
    return v;
}

// The fixed seed makes the generator's sequence repeatable. Braces evaluate left to right, so x
// takes the first number of each pair and y the second.
std::vector<POINT> Scribble(uint32_t seed, int points, int lo, int hi) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> d(lo, hi);
    std::vector<POINT> v;
    for (int i = 0; i < points; ++i)
        v.push_back({d(rng), d(rng)});
    return v;
}

// A star whose points lie on whole pixels and half-way between them.
std::vector<POINT> Star(int spikes, int cx, int cy, int inner, int outer) {
    std::vector<POINT> v;
    for (int i = 0; i < 2 * spikes; ++i) {
        // Two points make a spike: 40 spikes give 80 points, pi/40 apart, with even ones at the
        // outer radius and odd ones at the inner. The casts below cut the offsets towards zero.
        const double a = 3.14159265358979 * i / spikes;
        const int r = i % 2 ? inner : outer;
        v.push_back(
            {cx + static_cast<LONG>(r * std::cos(a)), cy + static_cast<LONG>(r * std::sin(a))});
    }
    return v;
}

std::vector<Shape> Shapes() {
    return {
        {"triangle", 23, 17, {{{2, 1}, {20, 8}, {5, 15}}}},
        {"bow tie crossing itself", 21, 15, {{{1, 1}, {19, 13}, {19, 1}, {1, 13}}}},
        {"nested squares",
         20,
         20,
         {{{1, 1}, {18, 1}, {18, 18}, {1, 18}}, {{5, 5}, {14, 5}, {14, 14}, {5, 14}}}},
        {"same square twice",
         12,
         12,
         {{{1, 1}, {10, 1}, {10, 10}, {1, 10}}, {{1, 1}, {10, 1}, {10, 10}, {1, 10}}}},
        {"zigzag 64", 47, 33, {Zigzag(64, 2, 44, 3, 30)}},
        {"zigzag 32767", 300, 200, {Zigzag(32767, 5, 290, 10, 190)}},
        {"scribble 500", 61, 45, {Scribble(7, 500, -5, 66)}},
        {"scribble 32767", 200, 150, {Scribble(11, 32767, -20, 220)}},
        {"star", 64, 64, {Star(40, 32, 32, 9, 30)}},
        {"far outside the surface", 30, 20, {{{-40000, -5}, {40000, 7}, {3, 30000}}}},
        {"thin slivers", 40, 30, {{{0, 0}, {39, 1}, {0, 2}, {39, 29}, {1, 29}}}},
    };
}

// Draws the shape on a fresh canvas with the given fill choice and returns the pixels for
// comparison. The previous choice is put back before returning, so one call does not affect the
// next.
std::vector<uint32_t> Draw(const Shape& s, uint32_t choice, int fillMode, int rop) {
    Canvas c(s.width, s.height);
    const uint32_t was = W32SetPolygonFill(choice);
    // Without a pen only the fill paints; an outline could hide differences along the edges.
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    const HBRUSH brush = CreateSolidBrush(RGB(200, 30, 90));
    const HGDIOBJ oldBrush = SelectObject(c.dc, brush);
    SetPolyFillMode(c.dc, fillMode);
    SetROP2(c.dc, rop);
    std::vector<INT> counts;
    std::vector<POINT> all;
    // PolyPolygon expects all points in one array plus a count per contour, so the contours are
    // joined in order.
    for (const auto& contour : s.contours) {
        counts.push_back(static_cast<INT>(contour.size()));
        all.insert(all.end(), contour.begin(), contour.end());
    }
    // Non-fatal checks are needed: gtest's ASSERT macros cannot be used in a function that returns
    // a value. A failed draw therefore still reaches the clean-up below.
    if (counts.size() == 1)
        EXPECT_TRUE(Polygon(c.dc, all.data(), counts[0]));
    else
        EXPECT_TRUE(PolyPolygon(c.dc, all.data(), counts.data(), static_cast<INT>(counts.size())));
    W32SetPolygonFill(was);
    SelectObject(c.dc, oldBrush);
    DeleteObject(brush);
    return c.Pixels();
}

} // namespace

// A plain TEST has no fixture, so it configures the environment itself.
TEST(PolygonFill, SweepPaintsExactlyThePlainFillsPixels) {
    gditest::Configure("", nullptr);
    for (const Shape& s : Shapes())
        for (int mode : {ALTERNATE, WINDING})
            for (int rop : {R2_COPYPEN, R2_XORPEN}) {
                SCOPED_TRACE(std::string(s.name) + (mode == WINDING ? " winding" : " alternate") +
                             (rop == R2_XORPEN ? " xor" : " copy"));
                // Choice 1 gives the reference picture for the other two. R2_XORPEN matters
                // because painting a pixel twice restores the white background, whereas R2_COPYPEN
                // would hide the repeat.
                const std::vector<uint32_t> plain = Draw(s, 1, mode, rop);
                EXPECT_EQ(Draw(s, 2, mode, rop), plain);
                EXPECT_EQ(Draw(s, 0, mode, rop), plain);
                if (mode == WINDING) { // a square twice cancels itself out in ALTERNATE
                    // Two blank canvases would also compare equal, so the reference must differ
                    // from an all-white one.
                    EXPECT_NE(plain, std::vector<uint32_t>(plain.size(), 0xFFFFFF))
                        << "nothing drawn";
                }
            }
}
