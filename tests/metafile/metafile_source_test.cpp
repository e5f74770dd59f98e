// MetafileSource: the description, the reference device and render depth, a
// recorded metafile rendered as the same calls draw directly, the 24-bit mapping on
// a true-color display, the palette GDI answers on a palette display, bands bottom
// row first, and the source under the band writer with its failures.
#include <gtest/gtest.h>

#include "bmp/band_writer.h"
#include "bmp_fixture.h"
#include "metafile_fixture.h"
#include "platform/result_codes.h"
#include "w32/debug.h"

namespace {

using mftest::Bytes;
using mftest::Chain;
using mftest::Rgb;
using mftest::SourceRun;
using mftest::Stride;

constexpr int kW = 50, kH = 30;               // the bitmap
constexpr int kWindowW = 200, kWindowH = 120; // the metafile's window

// A picture in window units: a red box with a thick blue frame, a hatched green
// ellipse over it, a black zigzag, a black bar along the top edge and a white
// lower-right corner.
void Picture(HDC dc) {
    const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    const HPEN blue = CreatePen(PS_SOLID, 6, RGB(0, 0, 255));
    const HGDIOBJ oldBrush = SelectObject(dc, red);
    const HGDIOBJ oldPen = SelectObject(dc, blue);
    Rectangle(dc, 12, 16, 110, 84);
    const HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 160, 0));
    SelectObject(dc, hatch);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    Ellipse(dc, 60, 30, 170, 100);
    const POINT zigzag[] = {{4, 110}, {40, 90}, {80, 112}, {120, 88}, {150, 108}};
    Polyline(dc, zigzag, 5);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Rectangle(dc, 0, 0, kWindowW, 8);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(red);
    DeleteObject(blue);
    DeleteObject(hatch);
}

// The chained driver's palette for the picture's colors.
const std::vector<Rgb> kChainColors = {
    {255, 255, 255}, {255, 0, 0}, {0, 0, 255}, {0, 160, 0}, {0, 0, 0}};

class MetafileSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        mftest::Configure("", nullptr);
        Chain() = {};
        Chain().entries = kChainColors;
        metafile_ = mftest::Record(kWindowW, kWindowH, Picture);
        ASSERT_NE(metafile_, 0u);
    }
    void TearDown() override { DeleteMetaFile(metafile_); }

    HMETAFILE metafile_ = 0;
    mftest::VectorStateBlock vector_;
};

TEST(MetafileDescribe, SizeInInchesOrDrawingUnits) {
    struct Case {
        double left, bottom, right, top;
        int32_t unitsPerInch;
        double width, height;
        uint32_t resolution;
    };
    const Case cases[] = {
        {0, 7, 10, 5, 0, 10, 2, 0},                       // drawing units
        {0, 10 * 2540, 10 * 2540, 0, 2540, 10, 10, 2540}, // 10 inches
        {30, 0, 10, 40, 0, 20, 40, 0},                    // inverted bounds
        {5, 5, 5, 5, 96, 0, 0, 96},                       // empty bounds
    };
    for (const Case& c : cases) {
        qv::MetafileImage image{};
        image.left = c.left;
        image.bottom = c.bottom;
        image.right = c.right;
        image.top = c.top;
        image.unitsPerInch = c.unitsPerInch;
        qv::ImageSourceInfo info{};
        EXPECT_EQ(qv::MetafileSource(qv::SOURCE_DESCRIBE, reinterpret_cast<uintptr_t>(&image),
                                     reinterpret_cast<uintptr_t>(&info), 0),
                  0u);
        EXPECT_DOUBLE_EQ(info.width, c.width);
        EXPECT_DOUBLE_EQ(info.height, c.height);
        EXPECT_EQ(info.resolution, c.resolution);
        EXPECT_EQ(info.pixelOrder, 4);
    }
    EXPECT_EQ(qv::MetafileSource(9, 0, 0, 0), 0u);
}

// A 2-color file renders on a surface compatible with the default printer when
// there is one, else with the display; other depths always on the display.
TEST_F(MetafileSourceTest, ReferenceDevice) {
    struct Case {
        const char* what;
        bool printer;
        uint32_t bits;
        int technology;
        int deviceBits;
    };
    const Case cases[] = {
        {"2 colors with a printer", true, 1, DT_RASPRINTER, 1},
        {"2 colors without a printer", false, 1, DT_RASDISPLAY, 32},
        {"16 colors with a printer", true, 4, DT_RASDISPLAY, 32},
    };
    for (const Case& c : cases) {
        mftest::Configure(c.printer ? mftest::PrinterIni(1) : "", nullptr);
        SourceRun run(metafile_, vector_.handle(), kW, kH, c.bits);
        ASSERT_EQ(run.Open(), static_cast<uint32_t>(kH)) << c.what;
        EXPECT_EQ(GetDeviceCaps(run.render()->deviceDC, TECHNOLOGY), c.technology) << c.what;
        EXPECT_EQ(GetDeviceCaps(run.render()->deviceDC, BITSPIXEL), c.deviceBits) << c.what;
    }
}

TEST_F(MetafileSourceTest, RenderDepthFollowsTheDisplay) {
    struct Case {
        const char* display;
        uint32_t bits;
        uint32_t reduce24;
        uint32_t renderStride;
    };
    const Case cases[] = {
        {nullptr, 8, 1, Stride(kW, 24)},          {nullptr, 4, 1, Stride(kW, 24)},
        {nullptr, 1, 0, Stride(kW, 1)},           {nullptr, 24, 0, Stride(kW, 24)},
        {"1024x768@96:8", 8, 0, Stride(kW, 8)},   {"1024x768@96:8", 4, 0, Stride(kW, 4)},
        {"1024x768@96:16", 8, 1, Stride(kW, 24)}, {"1024x768@96:4", 8, 0, Stride(kW, 8)},
    };
    for (const Case& c : cases) {
        mftest::Configure("", c.display);
        SourceRun run(metafile_, vector_.handle(), kW, kH, c.bits);
        ASSERT_EQ(run.Open(), static_cast<uint32_t>(kH));
        const qv::MetafileRender* r = run.render();
        EXPECT_EQ(r->reduce24, c.reduce24) << c.display << " " << c.bits;
        EXPECT_EQ(r->renderStride, c.renderStride) << c.display << " " << c.bits;
        EXPECT_EQ(r->outputStride, Stride(kW, c.bits));
        EXPECT_EQ(r->outputBitCount, c.bits);
        EXPECT_EQ(r->rowOffset, -kH);
        EXPECT_EQ(r->info->bmiHeader.biXPelsPerMeter, 3779); // 96 / 0.0254
    }
}

TEST_F(MetafileSourceTest, TwentyFourBitsMatchDrawingDirectly) {
    const Bytes direct = mftest::DrawDirect(kW, kH, kWindowW, kWindowH, Picture);
    SourceRun run(metafile_, vector_.handle(), kW, kH, 24);
    ASSERT_EQ(run.Open(), static_cast<uint32_t>(kH));
    const Bytes rows = run.Band(0, kH);
    ASSERT_EQ(rows.size(), direct.size());
    EXPECT_EQ(rows, direct);
    EXPECT_EQ(Chain().calls, 0); // no palette at 24 bits
    // The picture really is there: red inside the box, white in the corner.
    const size_t stride = Stride(kW, 24);
    const uint8_t* inBox = &rows[size_t{kH - 1 - 10} * stride + 3 * 6];
    EXPECT_EQ(Rgb({inBox[2], inBox[1], inBox[0]}), Rgb({255, 0, 0}));
    EXPECT_EQ(rows[3 * (kW - 1)], 255);
    // A second band call renders the same rows again.
    EXPECT_EQ(run.Band(0, kH), direct);
}

// On a true-color display every pixel of the direct drawing maps to the nearest
// prepared palette entry, which the file keeps.
TEST_F(MetafileSourceTest, TrueColorDisplayMapsToThePreparedPalette) {
    const Bytes direct = mftest::DrawDirect(kW, kH, kWindowW, kWindowH, Picture);
    for (const uint32_t bits : {8u, 4u}) {
        SourceRun run(metafile_, vector_.handle(), kW, kH, bits);
        ASSERT_EQ(run.Open(), static_cast<uint32_t>(kH));
        std::vector<Rgb> palette;
        for (uint32_t i = 0; i < (1u << bits); ++i) {
            palette.push_back(run.Entry(i));
        }
        for (size_t i = 0; i < kChainColors.size(); ++i) {
            EXPECT_EQ(palette[i], kChainColors[i]) << bits << " " << i;
        }
        EXPECT_EQ(palette[5], (Rgb{0x49, 0x49, 0x49}));
        const Bytes rows = run.Band(0, kH);
        ASSERT_FALSE(rows.empty());
        const uint32_t in = Stride(kW, 24), out = Stride(kW, bits);
        for (uint32_t y = 0; y < kH; ++y) {
            for (uint32_t x = 0; x < kW; ++x) {
                const uint8_t byte = rows[y * out + (bits == 8 ? x : x / 2)];
                const uint32_t got = bits == 8 ? byte : (x & 1) ? byte & 15u : byte >> 4u;
                ASSERT_EQ(got, mftest::PlainNearest(palette, &direct[y * in + 3 * x]))
                    << bits << " bits at " << x << ", " << y;
            }
        }
    }
}

// On a 256-color display GDI renders at 8 bits with the prepared palette as the
// bitmap's colors, and the palette comes back from GetDIBits; the render palette is
// realised, so palette-index colors in the metafile name its entries.
TEST_F(MetafileSourceTest, PaletteDisplayTakesThePaletteFromGdi) {
    mftest::Configure("", "1024x768@96:8");
    Chain().entries.push_back({10, 200, 30}); // entry 5
    const HMETAFILE indexed = mftest::Record(kWindowW, kWindowH, [](HDC dc) {
        Picture(dc);
        const HBRUSH brush = CreateSolidBrush(PALETTEINDEX(5));
        const HGDIOBJ old = SelectObject(dc, brush);
        Rectangle(dc, 180, 100, 201, 121); // the lower-right corner, framed black
        SelectObject(dc, old);
        DeleteObject(brush);
    });
    SourceRun run(indexed, vector_.handle(), kW, kH, 8);
    ASSERT_EQ(run.Open(), static_cast<uint32_t>(kH));
    EXPECT_EQ(run.render()->reduce24, 0u);
    EXPECT_NE(run.render()->renderPalette, 0u);
    EXPECT_EQ(run.Entry(1), (Rgb{255, 0, 0}));
    EXPECT_EQ(run.Entry(5), (Rgb{10, 200, 30}));
    EXPECT_EQ(run.Entry(6), (Rgb{0x5B, 0x5B, 0x5B}));
    const Bytes rows = run.Band(0, kH);
    ASSERT_FALSE(rows.empty());
    const uint32_t stride = Stride(kW, 8);
    EXPECT_EQ(rows[(kH - 1 - 10) * stride + 6], 1);        // red box
    EXPECT_EQ(rows[(kH - 1 - 0) * stride + 20], 4);        // black bar along the top
    EXPECT_EQ(rows[2 * stride + (kW - 3)], 5);             // inside the palette-index corner
    EXPECT_EQ(rows[(kH - 1 - 12) * stride + (kW - 3)], 0); // white background
    run.Close();
    DeleteMetaFile(indexed);
}

// A 2-color file with a printer: the driver's 3 entries give white, black; GDI's
// answer for the 1-bit bitmap (black, white) becomes the palette, and the bits agree
// with it.
TEST_F(MetafileSourceTest, PrinterSurfaceForTwoColors) {
    mftest::Configure(mftest::PrinterIni(1), nullptr);
    Chain().entries = {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}};
    SourceRun run(metafile_, vector_.handle(), kW, kH, 1);
    ASSERT_EQ(run.Open(), static_cast<uint32_t>(kH));
    EXPECT_EQ(Chain().calls, 1);
    EXPECT_EQ(run.Entry(0), (Rgb{0, 0, 0}));
    EXPECT_EQ(run.Entry(1), (Rgb{255, 255, 255}));
    const Bytes rows = run.Band(0, kH);
    ASSERT_FALSE(rows.empty());
    const uint32_t stride = Stride(kW, 1);
    const auto bit = [&](int x, int yFromTop) {
        return (rows[size_t(kH - 1 - yFromTop) * stride + size_t(x / 8)] >> (7 - x % 8)) & 1;
    };
    EXPECT_EQ(bit(20, 0), 0);      // the black bar
    EXPECT_EQ(bit(kW - 1, 12), 1); // white background
}

// Bands count from the bottom row; a split gives the rows of the whole picture. (The
// bands start on multiples of 8 rows: hatches are aligned to the device's pixels.)
TEST_F(MetafileSourceTest, BandsDeliverTheirRowsBottomFirst) {
    SourceRun run(metafile_, vector_.handle(), kW, kH, 24);
    ASSERT_EQ(run.Open(), static_cast<uint32_t>(kH));
    const Bytes whole = run.Band(0, kH);
    const uint32_t stride = Stride(kW, 24);
    // Row 0 of the block is the picture's bottom row (white at its right end), the
    // last is its top (the black bar).
    EXPECT_EQ(whole[3 * (kW - 1)], 255);
    EXPECT_EQ(whole[(kH - 1) * stride + 3 * (kW - 1)], 0);
    Bytes joined;
    for (const auto& [first, end] :
         std::vector<std::pair<uint32_t, uint32_t>>{{0, 8}, {8, 16}, {16, 24}, {24, 30}}) {
        const Bytes band = run.Band(first, end);
        ASSERT_EQ(band.size(), size_t{stride} * (end - first)) << first;
        joined.insert(joined.end(), band.begin(), band.end());
    }
    EXPECT_EQ(joined, whole);
    EXPECT_TRUE(run.Band(10, 10).empty());
    EXPECT_TRUE(run.Band(0, kH + 1).empty());
}

TEST_F(MetafileSourceTest, OpenRefusesWhatCannotBeRendered) {
    struct Case {
        const char* what;
        bool metafile;
        uint32_t width, height, bits;
        const char* display;
    };
    const Case cases[] = {
        {"no metafile", false, kW, kH, 8, nullptr},
        {"zero width", true, 0, kH, 8, nullptr},
        {"unknown depth", true, kW, kH, 16, nullptr},
        {"too large for GDI", true, 200000, 200000, 24, nullptr},
        {"no display", true, kW, kH, 8, "none"},
    };
    for (const Case& c : cases) {
        mftest::Configure("", c.display);
        const uint32_t live = W32LiveBlocks();
        {
            SourceRun run(c.metafile ? metafile_ : 0, vector_.handle(), c.width, c.height, c.bits);
            EXPECT_EQ(run.Open(), 0u) << c.what;
            EXPECT_EQ(run.state().sourceHandle, 0u) << c.what;
            EXPECT_TRUE(run.Band(0, 2).empty()) << c.what;
        }
        EXPECT_EQ(W32LiveBlocks(), live) << c.what;
    }
}

// Every allocation of SOURCE_OPEN failing in turn: 0 with nothing left behind, or
// a complete open (the palette query and the print dialog's blocks may fail without
// failing it).
TEST_F(MetafileSourceTest, EachAllocationOfTheOpenFailingInTurn) {
    for (const bool printer : {false, true}) {
        mftest::Configure(printer ? mftest::PrinterIni(1) : "", nullptr);
        const uint32_t bits = printer ? 1 : 8;
        bool completed = false;
        int failures = 0;
        for (uint32_t n = 1; n < 50 && !completed; ++n) {
            const uint32_t live = W32LiveBlocks();
            {
                SourceRun run(metafile_, vector_.handle(), kW, kH, bits);
                const uint32_t before = W32AllocCount();
                W32SetAllocFailure(n);
                const uint32_t rows = run.Open();
                W32SetAllocFailure(0);
                completed = W32AllocCount() - before < n;
                if (rows == 0) {
                    ++failures;
                    EXPECT_EQ(run.state().sourceHandle, 0u) << n;
                    EXPECT_EQ(run.state().sourcePointer, nullptr) << n;
                } else {
                    EXPECT_EQ(run.Band(0, kH).size(), size_t{Stride(kW, bits)} * kH) << n;
                }
            }
            EXPECT_EQ(W32LiveBlocks(), live) << "allocation " << n;
        }
        EXPECT_TRUE(completed);
        EXPECT_GE(failures, 4); // the render record, the palette block, the info, the rows
    }
}

// ---- Under the band writer ---------------------------------------------------

bmptest::Settings Format(uint32_t colorFormat) {
    bmptest::Settings s;
    s.colorFormat = colorFormat;
    return s; // no resolution: the bounds in drawing units are the output's pixels
}

qv::MetafileImage ImageOf(HMETAFILE metafile, HGLOBAL vectorState) {
    qv::MetafileImage image{};
    image.metafile = metafile;
    image.vectorState = vectorState;
    image.right = kW;
    image.bottom = kH;
    image.picture[4] = 96;
    return image;
}

TEST_F(MetafileSourceTest, BandWriterWritesTheMappedPicture) {
    const Bytes direct = mftest::DrawDirect(kW, kH, kWindowW, kWindowH, Picture);
    bmptest::EncoderJob setup(Format(qv::kFormat256));
    bmptest::Output out;
    qv::MetafileImage image = ImageOf(metafile_, vector_.handle());
    const uint32_t live = W32LiveBlocks();
    ASSERT_EQ(qv::WriteBandedPicture(setup.get(), out.stream(), &image, &qv::MetafileSource), 0);
    EXPECT_EQ(W32LiveBlocks(), live);
    const Bytes file = out.Close();
    const uint32_t stride = Stride(kW, 8);
    ASSERT_EQ(file.size(), 54u + 1024u + stride * kH);
    EXPECT_EQ(bmptest::Le32(file, 18), static_cast<uint32_t>(kW));
    EXPECT_EQ(bmptest::Le32(file, 22), static_cast<uint32_t>(kH));
    EXPECT_EQ(file[28], 8);
    std::vector<Rgb> palette;
    for (size_t i = 0; i < 256; ++i) {
        const uint8_t* q = &file[54 + 4 * i]; // blue, green, red, 0
        palette.push_back({q[2], q[1], q[0]});
    }
    EXPECT_EQ(std::vector<Rgb>(palette.begin(), palette.begin() + 5), kChainColors);
    for (uint32_t y = 0; y < kH; ++y) {
        for (uint32_t x = 0; x < kW; ++x) {
            ASSERT_EQ(file[54 + 1024 + y * stride + x],
                      mftest::PlainNearest(palette, &direct[y * Stride(kW, 24) + 3 * x]))
                << x << ", " << y;
        }
    }
}

TEST_F(MetafileSourceTest, BandWriterReportsWhatTheSourceCannotPrepare) {
    bmptest::EncoderJob setup(Format(qv::kFormat16));
    struct Case {
        const char* what;
        HMETAFILE metafile;
        double right;
    };
    const Case cases[] = {{"no metafile", 0, kW}, {"empty bounds", metafile_, 0}};
    for (const Case& c : cases) {
        bmptest::Output out;
        qv::MetafileImage image = ImageOf(c.metafile, vector_.handle());
        image.right = c.right;
        const uint32_t live = W32LiveBlocks();
        EXPECT_EQ(qv::WriteBandedPicture(setup.get(), out.stream(), &image, &qv::MetafileSource),
                  qv::ERR_WRITE_SETUP)
            << c.what;
        EXPECT_EQ(W32LiveBlocks(), live) << c.what;
        EXPECT_TRUE(out.Close().empty()) << c.what;
    }
}

TEST_F(MetafileSourceTest, BandWriterWithEachAllocationFailingInTurn) {
    for (const uint32_t format : {qv::kFormat256, qv::kFormat16, qv::kFormat24}) {
        bool completed = false;
        for (uint32_t n = 1; n < 100 && !completed; ++n) {
            bmptest::EncoderJob setup(Format(format));
            bmptest::Output out;
            qv::MetafileImage image = ImageOf(metafile_, vector_.handle());
            const uint32_t live = W32LiveBlocks();
            const uint32_t before = W32AllocCount();
            W32SetAllocFailure(n);
            const int32_t r =
                qv::WriteBandedPicture(setup.get(), out.stream(), &image, &qv::MetafileSource);
            W32SetAllocFailure(0);
            completed = W32AllocCount() - before < n;
            EXPECT_TRUE(r == 0 || r == qv::ERR_WRITE_SETUP || r == -1) << n << ": " << r;
            EXPECT_EQ(W32LiveBlocks(), live) << "allocation " << n;
        }
        EXPECT_TRUE(completed) << format;
    }
}

} // namespace
