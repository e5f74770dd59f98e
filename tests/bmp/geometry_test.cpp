// Output geometry: the documented fits, the source-resolution cap, the source's
// own size, the display modes, and the whole-pixel rule over a sweep of widths and
// resolutions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "bmp/geometry.h"
#include "bmp_fixture.h"

namespace {

using bmptest::EncoderJob;
using bmptest::Settings;

struct Pixels {
    uint32_t width, height;
};

Pixels Output(EncoderJob& setup, double width, double height, uint32_t* resolution = nullptr) {
    uint16_t bits = 0;
    qv::ComputeOutputGeometry(setup.get(), &width, &height, &bits, resolution);
    Pixels p{};
    EXPECT_TRUE(qv::ToWholePixels(width, &p.width));
    EXPECT_TRUE(qv::ToWholePixels(height, &p.height));
    return p;
}

TEST(Geometry, FitsTheSourceIntoTheBox) {
    struct Case {
        double width, height;
        uint32_t wantWidth, wantHeight;
    };
    const Case cases[] = {{640, 480, 640, 480}, {1000, 500, 640, 320}, {300, 600, 240, 480}};
    Settings s;
    s.width = 6.67;
    s.height = 5.00;
    s.xResolution = s.yResolution = 96;
    for (const Case& c : cases) {
        EncoderJob setup(s);
        const Pixels p = Output(setup, c.width, c.height);
        EXPECT_EQ(p.width, c.wantWidth) << c.width << " x " << c.height;
        EXPECT_EQ(p.height, c.wantHeight) << c.width << " x " << c.height;
    }
}

TEST(Geometry, SourceResolutionIsCappedAt400) {
    Settings s;
    s.resolutionMode = qv::kResSource;
    s.xResolution = s.yResolution = 72;
    EncoderJob setup(s);
    uint32_t resolution = 600;
    Output(setup, 2, 1, &resolution);
    EXPECT_EQ(setup.job().xResolution, 400);
    EXPECT_EQ(setup.job().yResolution, 400);
    EXPECT_EQ(resolution, 400u);
}

TEST(Geometry, SourceSizeWithAKnownResolution) {
    struct Case {
        uint32_t resolutionMode;
        uint32_t wantWidth, wantHeight;
    };
    for (const Case& c : {Case{qv::kResSource, 300, 200}, Case{qv::kResExplicit, 288, 192}}) {
        Settings s;
        s.sizeMode = qv::kSizeSource;
        s.resolutionMode = c.resolutionMode;
        s.width = 9;
        s.height = 1; // the stored size does not count
        s.xResolution = s.yResolution = 96;
        EncoderJob setup(s);
        uint32_t resolution = 100;
        const Pixels p = Output(setup, 3, 2, &resolution);
        EXPECT_EQ(p.width, c.wantWidth);
        EXPECT_EQ(p.height, c.wantHeight);
        EXPECT_EQ(setup.job().width, 3.0);
    }
    // Without a source resolution the stored box is used.
    Settings s;
    s.sizeMode = qv::kSizeSource;
    s.width = 2;
    s.height = 2;
    s.xResolution = s.yResolution = 50;
    EncoderJob setup(s);
    const Pixels p = Output(setup, 300, 200);
    EXPECT_EQ(p.width, 100u);
    EXPECT_EQ(p.height, 67u); // 100 - trunc(100 - 100 / 1.5)
}

// A display of 1600 x 900 pixels at 80 pels per inch, counting how often it is asked.
int g_displayAsked = 0;
int32_t Display1600x900(double* width, double* height, uint16_t* xPpi, uint16_t* yPpi) {
    ++g_displayAsked;
    *width = 20;
    *height = 11.25;
    *xPpi = *yPpi = 80;
    return 0;
}

TEST(Geometry, ScreenModesTakeTheDisplay) {
    Settings s;
    s.sizeMode = qv::kSizeScreen;
    s.resolutionMode = qv::kResScreen;
    EncoderJob setup(s);
    setup.job().displayMetrics = &Display1600x900;
    g_displayAsked = 0;
    const Pixels p = Output(setup, 1000, 1000);
    EXPECT_EQ(setup.job().xResolution, 80);
    EXPECT_DOUBLE_EQ(setup.job().width, 20.0);
    EXPECT_EQ(p.width, 900u);
    EXPECT_EQ(p.height, 900u);
    EXPECT_EQ(g_displayAsked, 1); // once for both modes

    // Without a display the screen modes keep the job's own values.
    EncoderJob none(s);
    none.job().width = 2;
    none.job().height = 1;
    none.job().xResolution = none.job().yResolution = 10;
    const Pixels q = Output(none, 1000, 500);
    EXPECT_EQ(q.width, 20u);
    EXPECT_EQ(q.height, 10u);
}

TEST(Geometry, ZeroResolutionKeepsTheSizeAndSetsTheDepth) {
    Settings s;
    s.colorFormat = qv::kFormat16;
    EncoderJob setup(s);
    double w = 123.5, h = 7;
    uint16_t bits = 24;
    qv::ComputeOutputGeometry(setup.get(), &w, &h, &bits, nullptr);
    EXPECT_EQ(w, 123.5);
    EXPECT_EQ(bits, 4);
    setup.job().colorFormat = 218; // hidden format: the depth stays
    qv::ComputeOutputGeometry(setup.get(), &w, &h, &bits, nullptr);
    EXPECT_EQ(bits, 4);
}

TEST(Geometry, WholePixelRule) {
    struct Case {
        double value, whole;
    };
    const Case cases[] = {
        {75.5, 75},     {75.0, 75}, {75.9999995, 76}, {75.99999, 75}, {28.999999999999996, 29},
        {0.9999999, 1}, {0, 0},     {-2.9999999, -3}};
    for (const Case& c : cases) {
        EXPECT_EQ(qv::WholeTrunc(c.value), c.whole) << c.value;
    }
    uint32_t out = 5;
    EXPECT_FALSE(qv::ToWholePixels(-1, &out));
    EXPECT_EQ(out, 0u);
    EXPECT_FALSE(qv::ToWholePixels(std::nan(""), &out));
    EXPECT_FALSE(qv::ToWholePixels(4294967296.0, &out));
    EXPECT_TRUE(qv::ToWholePixels(4294967295.0, &out));
    EXPECT_EQ(out, 4294967295u);
}

// A picture exported at its own size and resolution keeps every pixel: widths 1 to
// 20000 at eleven resolutions, once through the source's own size and once through
// a box of exactly its size.
TEST(Geometry, SourceSizeSweepIsNeverOnePixelShort) {
    const int16_t resolutions[] = {72, 96, 100, 120, 150, 200, 240, 300, 400, 600, 1200};
    uint32_t shortByTruncation = 0;
    uint32_t cases = 0;
    for (const int16_t res : resolutions) {
        Settings s;
        s.sizeMode = qv::kSizeSource;
        s.xResolution = s.yResolution = res;
        EncoderJob setup(s);
        for (uint32_t w = 1; w <= 20000; ++w) {
            double width = w / static_cast<double>(res);
            double height = 1 / static_cast<double>(res);
            uint32_t resolution = static_cast<uint32_t>(res);
            uint16_t bits = 0;
            qv::ComputeOutputGeometry(setup.get(), &width, &height, &bits, &resolution);
            uint32_t pixels = 0;
            ASSERT_TRUE(qv::ToWholePixels(width, &pixels));
            ASSERT_EQ(pixels, w) << "at " << res << " dpi";
            shortByTruncation += std::trunc(width) < w ? 1 : 0;
            ++cases;
        }
        // The same through FitToBox: a box of the picture's size in inches.
        for (uint32_t w = 1; w <= 20000; w += 13) {
            setup.job().sizeMode = qv::kSizeExplicit;
            setup.job().width = w / static_cast<double>(res);
            setup.job().height = 10 / static_cast<double>(res);
            double width = w, height = 10;
            uint16_t bits = 0;
            qv::ComputeOutputGeometry(setup.get(), &width, &height, &bits, nullptr);
            uint32_t pixels = 0;
            ASSERT_TRUE(qv::ToWholePixels(width, &pixels));
            ASSERT_EQ(pixels, w) << "box at " << res << " dpi";
        }
    }
    EXPECT_EQ(cases, 220000u);
    // Plain truncation loses a pixel in thousands of these cases (about 4 %).
    EXPECT_GT(shortByTruncation, 1000u);
    std::printf("plain truncation: %u of %u cases one pixel short\n", shortByTruncation, cases);
}

} // namespace
