// mapping_test.cpp: the eight mapping modes, origins and extents, the isotropic
// adjustment and what the mapping does to drawing.
#include "gdi_env.h"

#include <gtest/gtest.h>

using gditest::Canvas;

namespace {

POINT ToDevice(HDC dc, int x, int y) {
    POINT p{x, y};
    LPtoDP(dc, &p, 1);
    return p;
}

class Mapping : public ::testing::Test {
  protected:
    void SetUp() override { gditest::Configure("", "1000x800@100:24"); }
};

} // namespace

TEST_F(Mapping, FixedModesScaleByTheDeviceResolution) {
    // 100 pixels per inch; y grows upwards in every fixed mode but MM_TEXT.
    struct Row {
        int mode;
        int x, y;    // logical point
        LONG dx, dy; // device point
    } const rows[] = {
        {MM_TEXT, 7, 9, 7, 9},
        {MM_LOMETRIC, 254, 508, 100, -200},  // 0.1 mm
        {MM_HIMETRIC, 2540, 254, 100, -10},  // 0.01 mm
        {MM_LOENGLISH, 100, 50, 100, -50},   // 0.01 inch
        {MM_HIENGLISH, 1000, -500, 100, 50}, // 0.001 inch
        {MM_TWIPS, 1440, 720, 100, -50},     // 1/1440 inch
        {MM_LOMETRIC, 3, 1, 1, 0},           // rounding to the nearest pixel
    };
    const HDC dc = CreateCompatibleDC(0);
    for (const Row& r : rows) {
        SetMapMode(dc, r.mode);
        const POINT p = ToDevice(dc, r.x, r.y);
        EXPECT_EQ(p.x, r.dx) << "mode " << r.mode;
        EXPECT_EQ(p.y, r.dy) << "mode " << r.mode;
    }
    DeleteDC(dc);
}

TEST_F(Mapping, ExtentsChangeOnlyInTheScalableModes) {
    const HDC dc = CreateCompatibleDC(0);
    EXPECT_TRUE(SetWindowExtEx(dc, 10, 10, nullptr));
    SIZE ext;
    GetWindowExtEx(dc, &ext);
    EXPECT_EQ(ext.cx, 1); // ignored in MM_TEXT
    EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC), MM_TEXT);
    SetWindowOrgEx(dc, 100, 200, nullptr);
    SetWindowExtEx(dc, 1000, 500, nullptr);
    SetViewportOrgEx(dc, 10, 20, nullptr);
    SetViewportExtEx(dc, 100, -100, nullptr);
    POINT p = ToDevice(dc, 1100, 700);
    EXPECT_EQ(p.x, 110);
    EXPECT_EQ(p.y, -80);
    OffsetViewportOrgEx(dc, 5, 5, nullptr);
    ScaleViewportExtEx(dc, 2, 1, 1, 2, nullptr); // x doubled, y halved
    p = ToDevice(dc, 1100, 700);
    EXPECT_EQ(p.x, 215);
    EXPECT_EQ(p.y, -25);
    OffsetWindowOrgEx(dc, -100, 0, nullptr);
    ScaleWindowExtEx(dc, 1, 2, 1, 1, nullptr); // window x extent 500
    p = ToDevice(dc, 0, 200);
    EXPECT_EQ(p.x, 15);
    EXPECT_EQ(p.y, 25);
    EXPECT_FALSE(SetWindowExtEx(dc, 0, 5, nullptr));
    EXPECT_FALSE(ScaleViewportExtEx(dc, 1, 0, 1, 1, nullptr));
    POINT back = p;
    DPtoLP(dc, &back, 1);
    EXPECT_EQ(back.x, 0);
    EXPECT_EQ(back.y, 200);
    DeleteDC(dc);
}

TEST_F(Mapping, IsotropicKeepsTheAspectRatio) {
    const HDC dc = CreateCompatibleDC(0);
    SetMapMode(dc, MM_ISOTROPIC);
    SetWindowExtEx(dc, 100, 100, nullptr);
    SetViewportExtEx(dc, 400, -200, nullptr); // the x extent shrinks to 200
    SIZE vp;
    GetViewportExtEx(dc, &vp);
    EXPECT_EQ(vp.cx, 200);
    EXPECT_EQ(vp.cy, -200);
    SetViewportExtEx(dc, 300, 600, nullptr); // now y shrinks
    GetViewportExtEx(dc, &vp);
    EXPECT_EQ(vp.cx, 300);
    EXPECT_EQ(vp.cy, 300);
    DeleteDC(dc);
}

TEST_F(Mapping, DrawingFollowsTheMapping) {
    Canvas c(10, 10);
    SetMapMode(c.dc, MM_ANISOTROPIC);
    SetWindowExtEx(c.dc, 100, 100, nullptr);
    SetViewportExtEx(c.dc, 10, 10, nullptr);
    SetWindowOrgEx(c.dc, -50, -50, nullptr);
    SelectObject(c.dc, GetStockObject(NULL_PEN));
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    Rectangle(c.dc, -30, -30, 11, 1); // device 2..6 x 2..5, minus the null pen's pixel
    EXPECT_EQ(GetPixel(c.dc, -25, -25), RGB(0, 0, 0)); // logical (-25, -25) is device (2, 2)
    SetMapMode(c.dc, MM_TEXT);
    SetWindowOrgEx(c.dc, 0, 0, nullptr);
    const std::vector<std::string> rows = c.Rows();
    EXPECT_EQ(rows[1], "..........");
    EXPECT_EQ(rows[2], "..###.....");
    EXPECT_EQ(rows[3], "..###.....");
    EXPECT_EQ(rows[4], "..........");
}
