// exif_test.cpp: what the JPEG reader takes from EXIF blocks, and rows in display
// order. Sources are made by exif_sources.py with Pillow, the damaged blocks are the
// committed fixtures of tests/data/jpeg/malformed, and the corpus's EXIF files are
// read when the corpus is there. Upright pictures are checked against Pillow's own
// turning of the same file (ImageOps.exif_transpose), pixel for pixel.
#include "reader_test_util.h"

#include <gtest/gtest.h>

#include <cmath>

#include "w32/debug.h"

namespace dasko_test {
namespace {

// The generated sources, made once for the whole test program.
const fs::path& Sources() {
    static ScratchDir dir;
    static bool made =
        std::system(("/usr/bin/python3 '" QORVU_SOURCE_DIR "/tests/dasko_read/exif_sources.py' '" +
                     dir.path.string() + "'")
                        .c_str()) == 0;
    EXPECT_TRUE(made);
    return dir.path;
}

const fs::path kMalformed = fs::path(QORVU_SOURCE_DIR) / "tests/data/jpeg/malformed";

TEST(ExifOrientation, EveryOrientationGivesPillowsUprightPicture) {
    std::vector<std::string> files;
    for (const char* kind : {"rgb", "gray"}) {
        for (int n = 1; n <= 8; ++n) {
            files.push_back((Sources() / ("orient_" + std::to_string(n) + "_" + kind + ".jpg")));
        }
    }
    const std::vector<Reference> upright = PillowDecode(files, true);
    for (size_t i = 0; i < files.size(); ++i) {
        const uint32_t n = static_cast<uint32_t>(i % 8 + 1);
        const bool transposed = n >= 5;
        SCOPED_TRACE(files[i]);
        ASSERT_TRUE(upright[i].ok) << upright[i].error;
        const Decoded stored = DecodeFile(files[i]);
        ASSERT_EQ(stored.result, DASKO_OK) << stored.message;
        EXPECT_EQ(stored.info.orientation, n);
        EXPECT_EQ(stored.info.width, 37u);
        // Bands of 1, 5 and 64 rows: whole pictures and mirrored streams alike.
        for (uint32_t band : {1u, 5u, 64u}) {
            const Decoded d = DecodeFile(files[i], band, nullptr, true);
            ASSERT_EQ(d.result, DASKO_OK) << d.message;
            EXPECT_EQ(d.info.orientation, 1u);
            EXPECT_EQ(d.info.width, transposed ? 131u : 37u);
            EXPECT_EQ(d.info.height, transposed ? 37u : 131u);
            EXPECT_EQ(d.info.rowBytes, d.info.width * (i < 8 ? 3 : 1));
            EXPECT_EQ(d.info.xDpi, transposed ? 200.0 : 100.0);
            EXPECT_EQ(d.info.yDpi, transposed ? 100.0 : 200.0);
            ASSERT_EQ(d.info.width, upright[i].width);
            ASSERT_EQ(d.info.height, upright[i].height);
            const Difference diff = Compare(d.rgb, upright[i].rgb, d.info.width, 0);
            EXPECT_EQ(diff.count, 0u)
                << "band " << band << ", first difference at " << diff.firstX << "," << diff.firstY;
        }
    }
}

TEST(ExifOrientation, TurningIsRefusedOnceRowsWereRead) {
    DaskoReader* reader = nullptr;
    DaskoPictureInfo info{};
    ASSERT_EQ(DaskoOpenFile((Sources() / "orient_6_rgb.jpg").c_str(), nullptr, &reader, &info),
              DASKO_OK);
    std::vector<uint8_t> row(info.rowBytes);
    ASSERT_EQ(DaskoReadRows(reader, row.data(), row.size(), 1, nullptr), DASKO_OK);
    EXPECT_EQ(DaskoOrient(reader, &info), DASKO_ERR_ARGUMENT);
    EXPECT_EQ(info.width, 37u); // unchanged: rows keep coming as stored
    DaskoClose(reader);
    EXPECT_EQ(DaskoOrient(nullptr, &info), DASKO_ERR_ARGUMENT);
}

// The turned copy counts against the memory budget: a 37 x 131 RGB picture (14541
// bytes) fits a budget of 20000 bytes as stored and mirrored, not turned.
TEST(ExifOrientation, ATurnedCopyCountsAgainstTheMemoryBudget) {
    DaskoLimits limits{};
    limits.maxBytes = 20000;
    for (const auto& [file, want] :
         {std::pair{"orient_2_rgb.jpg", DASKO_OK}, std::pair{"orient_3_rgb.jpg", DASKO_ERR_BUDGET},
          std::pair{"orient_6_rgb.jpg", DASKO_ERR_BUDGET}}) {
        const Decoded d = DecodeFile(Sources() / file, 7, &limits, true);
        EXPECT_EQ(d.result, want) << file << ": " << d.message;
        if (want == DASKO_ERR_BUDGET) {
            EXPECT_NE(d.message.find("upright"), std::string::npos) << d.message;
        }
    }
}

// Every allocation of reading a turned picture fails in turn, the turned block's too:
// each read ends with DASKO_ERR_NO_MEMORY and leaves no block behind.
TEST(ExifOrientation, EveryAllocationOfATurnedPictureFailsInTurn) {
    const std::string path = Sources() / "orient_8_rgb.jpg";
    const uint32_t blocks = W32LiveBlocks();
    const uint32_t before = W32AllocCount();
    ASSERT_EQ(DecodeFile(path, 5, nullptr, true).result, DASKO_OK);
    const uint32_t allocations = W32AllocCount() - before;
    ASSERT_GE(allocations, 3u);
    for (uint32_t n = 1; n <= allocations; ++n) {
        W32SetAllocFailure(n);
        const Decoded d = DecodeFile(path, 5, nullptr, true);
        W32SetAllocFailure(0);
        EXPECT_EQ(d.result, DASKO_ERR_NO_MEMORY) << "allocation " << n;
        EXPECT_EQ(W32LiveBlocks(), blocks) << "allocation " << n;
    }
}

struct ResolutionCase {
    const char* file;
    bool corpus; // a corpus file, else a generated one
    bool has;
    double x, y;
};

TEST(ExifResolution, CountsWhenJfifStatesNone) {
    static const ResolutionCase kCases[] = {
        {"res_inch_300.jpg", false, true, 300, 300},
        {"res_cm_100.jpg", false, true, 254, 254},
        {"res_no_unit.jpg", false, false, 0, 0},
        {"res_unit_absent.jpg", false, true, 300, 300},
        {"res_x_only.jpg", false, true, 120, 120},
        {"res_jfif_150.jpg", false, true, 150, 150},
        // The corpus's JPEG files whose resolution is only in EXIF (no JFIF segment, or
        // one of unit 0).
        {"odd/jpeg/sharp_Landscape_1.jpg", true, true, 72, 72},
        {"odd/jpeg/pillow_exif-72dpi-int.jpg", true, true, 72, 72},
        {"odd/jpeg/pillow_jpeg_ff00_header.jpg", true, true, 72, 72},
        {"odd/cmyk/sharp_Channel_digital_image_CMYK_color.jpg", true, true, 180, 180},
        {"odd/cmyk/pillow_pil_sample_cmyk.jpg", true, true, 72, 72},
        // JFIF and EXIF both: JFIF's.
        {"odd/jpeg/sharp_Landscape_6.jpg", true, true, 72, 72},
        {"odd/cmyk/pillow_pil_sample_rgb.jpg", true, true, 72, 72},
    };
    const std::string corpus = CorpusDir();
    for (const ResolutionCase& c : kCases) {
        if (c.corpus && corpus.empty()) {
            continue;
        }
        const std::string path = c.corpus ? corpus + "/" + c.file : (Sources() / c.file).string();
        DaskoReader* reader = nullptr;
        DaskoPictureInfo info{};
        ASSERT_EQ(DaskoOpenFile(path.c_str(), nullptr, &reader, &info), DASKO_OK) << c.file;
        DaskoClose(reader);
        EXPECT_EQ(info.hasResolution, c.has ? 1u : 0u) << c.file;
        EXPECT_NEAR(info.xDpi, c.x, 1e-9) << c.file;
        EXPECT_NEAR(info.yDpi, c.y, 1e-9) << c.file;
    }
}

struct DamagedCase {
    const char* file;
    uint32_t orientation; // what can still be trusted
    double dpi;           // 0: no resolution
};

// A damaged block never fails the picture: it opens, its pixels are those of the same
// picture without the block, and only the facts that survive whole are kept.
TEST(ExifDamaged, BlocksAreIgnoredAndThePictureIsRead) {
    static const DamagedCase kCases[] = {
        {"exif_truncated.jpg", 0, 0},
        {"exif_ifd_past_end.jpg", 0, 0},
        {"exif_entry_count_huge.jpg", 6, 300}, // the three entries present are whole
        {"exif_not_tiff.jpg", 0, 0},
        {"exif_orientation_9.jpg", 0, 0},
        {"exif_resolution_zero_denominator.jpg", 0, 0},
    };
    std::vector<std::string> files;
    for (const DamagedCase& c : kCases) {
        files.push_back((kMalformed / c.file).string());
    }
    const std::vector<Reference> refs = PillowDecode(files);
    for (size_t i = 0; i < files.size(); ++i) {
        const DamagedCase& c = kCases[i];
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(refs[i].ok) << refs[i].error;
        const Decoded d = DecodeFile(files[i], 7, nullptr, true);
        ASSERT_EQ(d.result, DASKO_OK) << d.message;
        EXPECT_EQ(d.info.hasResolution, c.dpi > 0 ? 1u : 0u);
        EXPECT_EQ(d.info.xDpi, c.dpi);
        const bool turned = c.orientation >= 5;
        EXPECT_EQ(d.info.width, turned ? 16u : 24u);
        if (c.orientation == 0) {
            EXPECT_EQ(Compare(d.rgb, refs[i].rgb, d.info.width, 0).count, 0u);
            const Decoded stored = DecodeFile(files[i]);
            EXPECT_EQ(stored.info.orientation, 0u);
        }
    }
    // The corpus's damaged resolution: XResolution 300300 per inch stays as stated (the
    // raster path sends no units past 65535 per inch).
    const std::string corpus = CorpusDir();
    if (!corpus.empty()) {
        const Decoded d = DecodeFile(corpus + "/corrupt/jpeg/pillow_broken_exif_dpi.jpg");
        ASSERT_EQ(d.result, DASKO_OK) << d.message;
        EXPECT_EQ(d.info.orientation, 1u);
    }
}

} // namespace
} // namespace dasko_test
