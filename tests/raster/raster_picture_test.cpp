// Raster picture writer: the unconverted 24-bit path, shrink / reduce / enlarge
// order with its progress reports, stop requests, refusals, and every allocation
// failing in turn.
#include <gtest/gtest.h>

#include <cstring>

#include "bmp_fixture.h"
#include "color/color.h"
#include "platform/result_codes.h"
#include "raster/raster_picture.h"
#include "raster/raster_state.h"

namespace {

using bmptest::Bytes;
using bmptest::EncoderJob;
using bmptest::Le32;
using bmptest::Output;
using bmptest::Settings;
using bmptest::StatusProbe;

// A current RasterState writing to an Output, with the probe as its status.
class CurrentRaster {
  public:
    explicit CurrentRaster(StatusProbe* probe) : state_(new qv::RasterState{}) {
        state_->outStream = out_.stream();
        state_->status = probe != nullptr ? &probe->record : nullptr;
        for (int i = 0; i < 256; ++i) {
            state_->palette[3 * i] = static_cast<uint8_t>(i);
            state_->palette[3 * i + 1] = static_cast<uint8_t>(255 - i);
            state_->palette[3 * i + 2] = static_cast<uint8_t>(i / 2);
        }
        qv::g_rasterState = state_.get();
    }
    ~CurrentRaster() { qv::g_rasterState = nullptr; }
    CurrentRaster(const CurrentRaster&) = delete;
    CurrentRaster& operator=(const CurrentRaster&) = delete;

    qv::RasterState& state() { return *state_; }
    const Bytes& Close() { return out_.Close(); }

  private:
    Output out_;
    std::unique_ptr<qv::RasterState> state_;
};

// An image of width x height at bits with byte i = i * 7 + 1 (24 bits) or index
// patterns that stay within the depth.
HGLOBAL Image(uint32_t width, uint32_t height, uint32_t bits) {
    const uint32_t rowBytes = ((bits * width + 7) / 8 + 3) & ~3u;
    Bytes b(size_t{rowBytes} * height);
    for (size_t i = 0; i < b.size(); ++i) {
        b[i] = static_cast<uint8_t>(i * 7 + 1);
    }
    return bmptest::BlockOf(b);
}

Settings Box(uint32_t colorFormat, double widthInches, double heightInches, int16_t res) {
    Settings s;
    s.colorFormat = colorFormat;
    s.width = widthInches;
    s.height = heightInches;
    s.xResolution = s.yResolution = res;
    return s;
}

TEST(RasterPicture, TwentyFourBitsAtItsOwnSizeIsOnlySwapped) {
    EncoderJob setup(Box(qv::kFormat24, 0.05, 0.03, 100));
    StatusProbe probe;
    CurrentRaster raster(&probe);
    HGLOBAL image = Image(5, 3, 24);
    const Bytes before = bmptest::BytesOf(image);
    EXPECT_EQ(qv::WriteRasterPicture(setup.get(), image, 5, 3, 0, 24, 1), 0);
    EXPECT_EQ(probe.percents, std::vector<uint32_t>{50});
    const Bytes file = raster.Close();
    ASSERT_EQ(file.size(), 54u + 16u * 3u);
    EXPECT_EQ(Le32(file, 18), 5u);
    EXPECT_EQ(Le32(file, 22), 3u);
    for (uint32_t y = 0; y < 3; ++y) {
        for (uint32_t x = 0; x < 5; ++x) {
            const size_t at = 16 * y + 3 * x;
            EXPECT_EQ(file[54 + at], before[at + 2]);
            EXPECT_EQ(file[54 + at + 1], before[at + 1]);
            EXPECT_EQ(file[54 + at + 2], before[at]);
        }
    }
    GlobalFree(image);
}

TEST(RasterPicture, ShrinkThenDitherThenWrite) {
    EncoderJob setup(Box(qv::kFormat16, 3.2, 2.4, 100));
    StatusProbe probe;
    CurrentRaster raster(&probe);
    HGLOBAL image = Image(640, 480, 8);
    EXPECT_EQ(qv::WriteRasterPicture(setup.get(), image, 640, 480, 0, 8, 0), 0);
    EXPECT_EQ(probe.percents, (std::vector<uint32_t>{20, 40, 50}));
    const Bytes file = raster.Close();
    EXPECT_EQ(Le32(file, 18), 320u);
    EXPECT_EQ(Le32(file, 22), 240u);
    EXPECT_EQ(file[28], 4);
    EXPECT_EQ(file.size(), 118u + 160u * 240u);
    // The same steps through the colour code give the same rows and palette.
    HGLOBAL palette = GlobalAlloc(GHND, 768);
    std::memcpy(GlobalLock(palette), raster.state().palette, 768);
    GlobalUnlock(palette);
    HGLOBAL shrunk = ResampleImage(image, 8, 640, 480, 320, 240);
    HGLOBAL reducedPalette = palette;
    HGLOBAL reduced = ReduceColors(shrunk, 320, 240, 8, 4, &reducedPalette);
    const Bytes rows = bmptest::BytesOf(reduced);
    EXPECT_EQ(Bytes(file.begin() + 118, file.end()), Bytes(rows.begin(), rows.begin() + 160 * 240));
    const Bytes pal = bmptest::BytesOf(reducedPalette);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(file[54 + 4 * i], pal[3 * static_cast<size_t>(i) + 2]) << i;
        EXPECT_EQ(file[54 + 4 * i + 2], pal[3 * static_cast<size_t>(i)]) << i;
    }
    for (HGLOBAL h : {image, palette, shrunk, reduced, reducedPalette}) {
        GlobalFree(h);
    }
}

// Same height, other width: resampled before the reduction (reports 20, 40, 50);
// a larger output is enlarged after it (reports 20, 40, 50 again, in that order).
TEST(RasterPicture, ResamplingOrder) {
    struct Case {
        const char* what;
        double extentWidth; // extent x1 - x0 + 1, in source pixels at 100 dpi
        uint32_t imageWidth, imageHeight;
        uint32_t wantWidth, wantHeight;
    };
    const Case cases[] = {
        {"narrower, same height", 80, 100, 50, 80, 50},
        {"enlarged", 200, 100, 50, 200, 100},
    };
    for (const Case& c : cases) {
        Settings s;
        s.colorFormat = qv::kFormat24;
        s.sizeMode = qv::kSizeSource;
        s.resolutionMode = qv::kResSource;
        EncoderJob setup(s);
        StatusProbe probe;
        CurrentRaster raster(&probe);
        raster.state().extent[3] = c.extentWidth - 1;
        raster.state().extent[4] = c.wantHeight - 1;
        HGLOBAL image = Image(c.imageWidth, c.imageHeight, 8);
        EXPECT_EQ(
            qv::WriteRasterPicture(setup.get(), image, c.imageWidth, c.imageHeight, 100, 8, 0), 0);
        EXPECT_EQ(probe.percents, (std::vector<uint32_t>{20, 40, 50})) << c.what;
        const Bytes file = raster.Close();
        EXPECT_EQ(Le32(file, 18), c.wantWidth) << c.what;
        EXPECT_EQ(Le32(file, 22), c.wantHeight) << c.what;
        GlobalFree(image);
    }
}

TEST(RasterPicture, StopRequestEndsBeforeWriting) {
    for (const int stopAt : {1, 2, 3}) {
        EncoderJob setup(Box(qv::kFormat16, 3.2, 2.4, 100));
        StatusProbe probe;
        probe.stopAt = stopAt;
        CurrentRaster raster(&probe);
        HGLOBAL image = Image(640, 480, 8);
        const uint32_t live = W32LiveBlocks();
        EXPECT_EQ(qv::WriteRasterPicture(setup.get(), image, 640, 480, 0, 8, 0), qv::ERR_ABORTED);
        EXPECT_EQ(probe.percents.size(), static_cast<size_t>(stopAt));
        EXPECT_EQ(W32LiveBlocks(), live);
        EXPECT_TRUE(raster.Close().empty());
        GlobalFree(image);
    }
}

TEST(RasterPicture, RefusalsWriteNothing) {
    struct Case {
        const char* what;
        uint32_t colorFormat;
        int16_t bits;
        uint32_t blockRows; // rows the image block really holds
    };
    const Case cases[] = {
        {"16-bit source", qv::kFormat24, 16, 4},
        {"32-bit source", qv::kFormat24, 32, 4},
        {"2-bit source", qv::kFormat24, 2, 4},
        {"hidden color format", 220, 8, 4},
        {"block smaller than the image", qv::kFormat24, 8, 3},
    };
    for (const Case& c : cases) {
        EncoderJob setup(Box(c.colorFormat, 0.04, 0.04, 100));
        CurrentRaster raster(nullptr);
        // Room for 4 x 4 at any depth, or 4 x 3 at 8 bits (one row short).
        HGLOBAL image = c.blockRows == 4 ? Image(4, 4, 32) : Image(4, 3, 8);
        const uint32_t live = W32LiveBlocks();
        EXPECT_EQ(qv::WriteRasterPicture(setup.get(), image, 4, 4, 0, c.bits, 0),
                  qv::ERR_WRITE_SETUP)
            << c.what;
        EXPECT_EQ(W32LiveBlocks(), live) << c.what;
        EXPECT_TRUE(raster.Close().empty()) << c.what;
        GlobalFree(image);
    }
}

// A 40000-pixel-wide picture shrinks and quantizes with 32-bit positions.
TEST(RasterPicture, WidePictureShrinksAndQuantizes) {
    EncoderJob setup(Box(qv::kFormat256, 200, 0.5, 100));
    CurrentRaster raster(nullptr);
    HGLOBAL image = Image(40000, 100, 24);
    EXPECT_EQ(qv::WriteRasterPicture(setup.get(), image, 40000, 100, 0, 24, 1), 0);
    const Bytes file = raster.Close();
    EXPECT_EQ(Le32(file, 18), 20000u);
    EXPECT_EQ(Le32(file, 22), 50u);
    EXPECT_EQ(file.size(), 1078u + 20000u * 50u);
    GlobalFree(image);
}

// Every allocation of each conversion fails in turn: a code and no output, or (where
// the colour code falls back, as its nearest-colour cache does) the very same file;
// never a crash or a leak. The median cut's working memory is among them: a failed
// quantization fails the picture instead of writing it with a black palette.
TEST(RasterPicture, EachAllocationFailingInTurn) {
    struct Case {
        uint32_t colorFormat;
        uint32_t compression;
        int16_t bits;
        double width, height; // inches at 100 dpi
    };
    const Case cases[] = {
        {qv::kFormat256, qv::kCompressRle, 24, 0.3, 0.2},     // shrink, quantize, RLE8
        {qv::kFormat16, qv::kCompressRle, 24, 0.3, 0.2},      // shrink, dither, RLE4
        {qv::kFormat16, qv::kCompressNone, 8, 0.6, 0.4},      // dither an 8-bit source
        {qv::kFormatBiLevel, qv::kCompressNone, 8, 0.6, 0.4}, // dither
        {qv::kFormat24, qv::kCompressNone, 4, 1.2, 0.8},      // expand, enlarge
    };
    for (const Case& c : cases) {
        Settings s = Box(c.colorFormat, c.width, c.height, 100);
        s.compression = c.compression;
        auto write = [&](uint32_t failAt, int32_t* result) {
            EncoderJob setup(s);
            CurrentRaster raster(nullptr);
            HGLOBAL image = Image(60, 40, static_cast<uint32_t>(c.bits));
            W32SetAllocFailure(failAt);
            *result = qv::WriteRasterPicture(setup.get(), image, 60, 40, 0, c.bits, 1);
            W32SetAllocFailure(0);
            EXPECT_EQ(setup.job().rleBufferHandle, 0u);
            GlobalFree(image);
            return Bytes(raster.Close());
        };
        int32_t r = -7;
        const Bytes golden = write(0, &r);
        ASSERT_EQ(r, 0);
        ASSERT_FALSE(golden.empty());
        uint32_t failures = 0;
        bool completed = false;
        for (uint32_t n = 1; n < 400 && !completed; ++n) {
            const uint32_t live = W32LiveBlocks();
            const uint32_t before = W32AllocCount();
            const Bytes file = write(n, &r);
            completed = W32AllocCount() - before < n + 2; // the image and nothing failed
            EXPECT_EQ(W32LiveBlocks(), live) << "allocation " << n;
            if (r == 0) {
                EXPECT_EQ(file, golden) << "allocation " << n;
            } else {
                ++failures;
                EXPECT_EQ(r, qv::ERR_WRITE_SETUP) << "allocation " << n;
                EXPECT_TRUE(file.empty()) << "allocation " << n;
            }
        }
        EXPECT_TRUE(completed) << c.colorFormat;
        EXPECT_GT(failures, 0u) << c.colorFormat;
    }
}

} // namespace
