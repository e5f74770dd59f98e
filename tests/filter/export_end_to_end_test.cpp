// export_end_to_end_test.cpp: the exports with the real import filter and the raster
// driver: a small asymmetric picture to a file, to memory and through the host's
// write callback, all three the same BMP; a missing source and an unterminated
// output path leave no file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "tests/filter/filter_fixture.h"
#include "vornex32/vornex32.h"
#include "w32/debug.h"

namespace {

using namespace qvtest;

// An odd width (15 bytes of pixels, one of padding); an even height, since the writer
// always writes an even number of rows.
constexpr int kWidth = 5, kHeight = 4;

uint8_t Sample(int x, int y, int channel) {
    return static_cast<uint8_t>(40 * x + 70 * y + 90 * channel + (x == 0 && y == 0 ? 7 : 0));
}

std::string SourcePpm() {
    std::string ppm = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            for (int c = 0; c < 3; ++c) {
                ppm += static_cast<char>(Sample(x, y, c));
            }
        }
    }
    return ppm;
}

uint32_t U32(const std::string& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// A 24-bit Windows 3.x BMP of the source picture, rows bottom-up, blue green red.
void ExpectSourcePicture(const std::string& bmp) {
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(U32(bmp, 2), bmp.size());
    ASSERT_EQ(U32(bmp, 14), 40u);
    ASSERT_EQ(U32(bmp, 18), static_cast<uint32_t>(kWidth));
    ASSERT_EQ(U32(bmp, 22), static_cast<uint32_t>(kHeight));
    ASSERT_EQ(static_cast<uint8_t>(bmp[28]), 24);
    const size_t offset = U32(bmp, 10);
    const size_t stride = (kWidth * 3 + 3) & ~size_t{3};
    ASSERT_GE(bmp.size(), offset + stride * kHeight);
    for (int y = 0; y < kHeight; ++y) {
        const size_t row = offset + stride * static_cast<size_t>(kHeight - 1 - y);
        for (int x = 0; x < kWidth; ++x) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(static_cast<uint8_t>(bmp[row + 3 * static_cast<size_t>(x) + (2 - c)]),
                          Sample(x, y, c))
                    << "x " << x << " y " << y << " channel " << c;
            }
        }
    }
}

// The caller value is 32 bits: it names the collection instead of pointing to it.
constexpr uint32_t kCollectionId = 7;
std::string g_collected;

int32_t WINAPI Collect(uintptr_t target, const void* bytes, uint32_t count) {
    if (target != kCollectionId) {
        return 0;
    }
    g_collected.append(static_cast<const char*>(bytes), count);
    return static_cast<int32_t>(count);
}

class EndToEndTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(kImportFile)) {
            GTEST_SKIP() << "no import filter at " << kImportFile;
        }
        setenv("QORVU_WINDIR", (folder_ / "windir").c_str(), 1);
        W32ReloadConfig();
        f_ = LoadFilter(kFilterFile);
        ASSERT_NE(f_.module, 0u);
        ASSERT_EQ(f_.getFilterInfo(0, 0, &setup_, 0), 4);
        // 24 bits at 48 pixels per inch over the picture's own size in inches: the
        // output is the source pixel for pixel.
        const uint32_t format24 = QV_FORMAT_24, explicitMode = 3, ppi = 48;
        const double width = kWidth / 48.0, height = kHeight / 48.0;
        const struct {
            int32_t code, size;
            const void* value;
        } escapes[] = {
            {QV_ESC_COLOR_FORMAT, 4, &format24},  {QV_ESC_RESOLUTION_MODE, 4, &explicitMode},
            {QV_ESC_X_RESOLUTION, 4, &ppi},       {QV_ESC_Y_RESOLUTION, 4, &ppi},
            {QV_ESC_SIZE_MODE, 4, &explicitMode}, {QV_ESC_WIDTH, 8, &width},
            {QV_ESC_HEIGHT, 8, &height},
        };
        for (const auto& e : escapes) {
            ASSERT_EQ(f_.escapeSetup(setup_, e.code, e.size, reinterpret_cast<intptr_t>(e.value),
                                     nullptr, 0),
                      0)
                << e.code;
        }
        source_ = folder_ / "source.ppm";
        WriteFile(source_, SourcePpm());
        ASSERT_TRUE(VxSetRequestText(source_.c_str()));
        VxSetProgressDisplay(FALSE);
    }
    void TearDown() override {
        VxSetRequestText(nullptr);
        if (setup_ != 0) {
            f_.destroySetup(setup_);
        }
        if (f_.module != 0) {
            FreeLibrary(f_.module);
        }
    }
    TempFolder folder_;
    FilterProcs f_;
    HGLOBAL setup_ = 0;
    std::string source_;
};

TEST_F(EndToEndTest, FileMemoryAndCallbackGetTheSameBmp) {
    const std::string out = folder_ / "picture.bmp";
    const ExportFileSpec file = FileSpec(out);
    PictureRecord picture = {{1, 2, 3, 4, 5, 96}};
    ASSERT_EQ(f_.exportBM(&file, &picture, setup_), 0) << VxResultText(0);
    const PictureRecord unchanged = {{1, 2, 3, 4, 5, 96}};
    EXPECT_EQ(std::memcmp(&picture, &unchanged, sizeof picture), 0);
    const std::string written = ReadFile(out);
    ExpectSourcePicture(written);

    const ExportFileSpec memory = FileSpec("");
    picture = {{0, 0, 0, 0, 0, 96}};
    ASSERT_EQ(f_.exportBM(&memory, &picture, setup_), 0);
    const HGLOBAL block = picture.value[0];
    ASSERT_NE(block, 0u);
    ASSERT_EQ(GlobalSize(block), written.size());
    const void* bytes = GlobalLock(block);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(bytes), written.size()), written);
    GlobalUnlock(block);
    GlobalFree(block);

    g_collected.clear();
    picture = {{0, 0, 0, 0, 0, 96}};
    ASSERT_EQ(f_.exportBMCB(&memory, &picture, setup_, kCollectionId, Collect), 0);
    EXPECT_EQ(g_collected, written);
}

// A 24-bit Windows BMP of w x h gray pixels at the given pixels per metre.
std::string BmpAtResolution(uint32_t w, uint32_t h, uint32_t pixelsPerMetre) {
    const uint32_t stride = (3 * w + 3) & ~3u;
    std::string b = "BM";
    auto put32 = [&b](uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); };
    // File size, reserved, pixel offset; info size, width, height, planes and bits,
    // no compression, image size, resolution, colours used and important.
    for (const uint32_t v : {54 + stride * h, 0u, 54u, 40u, w, h, 1u | 24u << 16, 0u, stride * h,
                             pixelsPerMetre, pixelsPerMetre, 0u, 0u}) {
        put32(v);
    }
    b.append(size_t{stride} * h, '\x80');
    return b;
}

TEST_F(EndToEndTest, ASecondExportIsNotSizedByTheFirstPicture) {
    // Source size and source resolution, over 20 x 16 pixels at 48 pixels per inch.
    const uint32_t sourceMode = 2;
    const double width = 20 / 48.0, height = 16 / 48.0;
    for (const auto& [code, size, value] :
         {std::tuple<int32_t, int32_t, const void*>{QV_ESC_RESOLUTION_MODE, 4, &sourceMode},
          {QV_ESC_SIZE_MODE, 4, &sourceMode},
          {QV_ESC_WIDTH, 8, &width},
          {QV_ESC_HEIGHT, 8, &height}}) {
        ASSERT_EQ(f_.escapeSetup(setup_, code, size, reinterpret_cast<intptr_t>(value), nullptr, 0),
                  0);
    }
    // A 12 x 6 picture at 600 pixels per inch (23622 per metre): its own size at the
    // capped 400 pixels per inch, 8 x 4.
    const std::string dense = folder_ / "dense.bmp";
    WriteFile(dense, BmpAtResolution(12, 6, 23622));
    const std::string plain = folder_ / "plain.ppm";
    std::string ppm = "P6\n20 16\n255\n";
    ppm.append(20 * 16 * 3, '\x40');
    WriteFile(plain, ppm);
    const struct {
        const std::string* source;
        uint32_t width, height;
    } exports[] = {{&dense, 8, 4}, {&plain, 20, 16}, {&dense, 8, 4}, {&plain, 20, 16}};
    for (const auto& e : exports) {
        SCOPED_TRACE(*e.source);
        ASSERT_TRUE(VxSetRequestText(e.source->c_str()));
        const std::string out = folder_ / "out.bmp";
        const ExportFileSpec file = FileSpec(out);
        PictureRecord picture{};
        ASSERT_EQ(f_.exportBM(&file, &picture, setup_), 0);
        const std::string bmp = ReadFile(out);
        ASSERT_GE(bmp.size(), 54u);
        EXPECT_EQ(U32(bmp, 18), e.width);
        EXPECT_EQ(U32(bmp, 22), e.height);
    }
}

TEST_F(EndToEndTest, AFailedImportReachesTheHostAndLeavesNoFile) {
    ASSERT_TRUE(VxSetRequestText((folder_ / "missing.ppm").c_str()));
    const std::string out = folder_ / "picture.bmp";
    const ExportFileSpec file = FileSpec(out);
    PictureRecord picture{};
    const int16_t result = f_.exportBM(&file, &picture, setup_);
    EXPECT_NE(result, 0);
    EXPECT_STRNE(VxResultText(result), "");
    EXPECT_FALSE(std::filesystem::exists(out));
}

} // namespace

TEST_F(EndToEndTest, AnUnterminatedOutputPathIsRefusedNotShortened) {
    // 260 characters fill the record's path without a NUL; cut to 259 they would
    // name another file.
    const std::string prefix = folder_ / "";
    ASSERT_LT(prefix.size(), 200u);
    const std::string full = prefix + std::string(MAX_PATH - prefix.size(), 'p');
    ExportFileSpec file{};
    std::memcpy(file.path, full.data(), MAX_PATH);
    PictureRecord picture{};
    EXPECT_EQ(f_.exportBM(&file, &picture, setup_), 300);
    EXPECT_FALSE(std::filesystem::exists(full.substr(0, MAX_PATH - 1)));
}
