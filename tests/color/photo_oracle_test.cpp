// Every fast path against its plain form, byte for byte, on real photographs of
// the corpus (decoded with libjpeg at a quarter of their size, so that the plain
// forms stay quick): all reductions between 1, 4, 8 and 24 bits, and shrinking and
// growing at every depth.
#include <gtest/gtest.h>

#include "bench/bench_support.h"
#include "color_fixtures.h"

using namespace qv::test;

namespace {

// Loads a photograph, runs conversions in their fast and plain forms and compares the resulting
// blocks and palettes. The 24-bit picture is first reduced to 8, 4 and 1 bits, and these results
// then serve as sources for further conversions or resampling, so they must live until the last of
// those is done. A missing corpus or an undecodable file skips the test instead of failing it.
struct Photo {
    const char* file;
    unsigned scale;
};
constexpr Photo kPhotos[] = {
    {"photos/jpeg/sharp_2569067123_aca715a2ee_o.jpg", 4}, // 682 x 557
    {"photos/jpeg/jxl_flower_q85_420.jpg", 4},            // 567 x 378
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Photo;
// without it a parameter would be printed as raw bytes.
void PrintTo(const Photo& photo, std::ostream* os) {
    *os << photo.file << " at 1/" << photo.scale;
}

struct Converted {
    HGLOBAL image = 0;
    HGLOBAL palette = 0;
};

class PhotoOracle : public ::testing::TestWithParam<Photo> {
  protected:
    void SetUp() override {
        const std::string dir = qv::bench::CorpusDir();
        if (dir.empty()) {
            // A skip here keeps the test body from running, but TearDown still runs, with rgb_ at
            // 0.
            GTEST_SKIP() << "picture corpus not found (QORVU_CORPUS or /work/shared/corpus)";
        }
        qv::bench::Picture picture;
        if (!qv::bench::LoadJpeg(dir + "/" + GetParam().file, &picture, GetParam().scale)) {
            GTEST_SKIP() << "cannot decode " << GetParam().file;
        }
        width_ = picture.width;
        height_ = picture.height;
        rgb_ = MakeBlock(picture.rows);
    }
    void TearDown() override { Free({&rgb_}); }

    // Both forms of one reduction; checks they agree and returns the fast result.
    Converted Both(HGLOBAL image, int16_t from, int16_t to, HGLOBAL palette) {
        // Each form gets its own copy of the palette handle, since the call overwrites it. The
        // plain form's handle is freed below, so by then it must not still be the source palette.
        Converted fast{0, palette};
        fast.image = ReduceColors(image, width_, height_, from, to, &fast.palette);
        HGLOBAL plainPalette = palette;
        HGLOBAL plain = ReduceColorsReference(image, width_, height_, from, to, &plainPalette);
        // The comparisons below would not notice both forms failing alike. This is EXPECT rather
        // than ASSERT because ASSERT needs a function returning void.
        EXPECT_NE(fast.image, 0u) << from << " -> " << to;
        EXPECT_EQ(BlockBytes(fast.image), BlockBytes(plain)) << from << " -> " << to;
        EXPECT_EQ(BlockBytes(fast.palette), BlockBytes(plainPalette)) << from << " -> " << to;
        Free({&plain, &plainPalette});
        return fast;
    }

    uint32_t width_ = 0;
    uint32_t height_ = 0;
    HGLOBAL rgb_ = 0;
};

} // namespace

TEST_P(PhotoOracle, ReductionsMatchPlainForms) {
    LeakCheck leaks;
    Converted eight = Both(rgb_, 24, 8, 0);
    Converted four = Both(rgb_, 24, 4, 0);
    Converted one = Both(rgb_, 24, 1, 0);
    // From the reduced pictures with their palettes: down and up again.
    Converted results[] = {
        Both(eight.image, 8, 4, eight.palette),  Both(eight.image, 8, 1, eight.palette),
        Both(eight.image, 8, 24, eight.palette), Both(eight.image, 8, 8, eight.palette),
        Both(four.image, 4, 1, four.palette),    Both(four.image, 4, 8, four.palette),
        Both(four.image, 4, 24, four.palette),   Both(one.image, 1, 4, one.palette),
        Both(one.image, 1, 8, one.palette),      Both(one.image, 1, 24, one.palette),
    };
    for (Converted& c : results) {
        // Conversions that make no palette hand back none (the input stays the caller's).
        Free({&c.image});
        // A handle equal to a source's palette is left alone here, as it is freed once after the
        // loop.
        if (c.palette != eight.palette && c.palette != four.palette && c.palette != one.palette) {
            Free({&c.palette});
        }
    }
    Free({&eight.image, &eight.palette, &four.image, &four.palette, &one.image, &one.palette});
}

TEST_P(PhotoOracle, ResamplingMatchesPlainForm) {
    LeakCheck leaks;
    HGLOBAL none = 0;
    Converted eight = Both(rgb_, 24, 8, 0);
    // Braces evaluate their items from left to right, so ReduceColors has stored the palette in
    // none before none is read; as arguments of a call in parentheses the two would have no such
    // order.
    Converted four{ReduceColors(rgb_, width_, height_, 24, 4, &none), none};
    HGLOBAL none1 = 0;
    Converted one{ReduceColors(rgb_, width_, height_, 24, 1, &none1), none1};
    const struct {
        HGLOBAL image;
        uint32_t bits;
    } sources[] = {{rgb_, 24}, {eight.image, 8}, {four.image, 4}, {one.image, 1}};
    // The product comes before the division, as 137 / 100 alone is 1. From 682 x 557 the sizes are
    // 341 x 278, 934 x 763 and 228 x 1115, the last shrinking the width while growing the height.
    const struct {
        uint32_t w, h;
    } sizes[] = {{width_ / 2, height_ / 2},
                 {width_ * 137 / 100, height_ * 137 / 100},
                 {width_ / 3 + 1, height_ * 2 + 1}};
    for (const auto& s : sources) {
        for (const auto& size : sizes) {
            HGLOBAL fast = ResampleImage(s.image, s.bits, width_, height_, size.w, size.h);
            HGLOBAL plain =
                ResampleImageReference(s.image, s.bits, width_, height_, size.w, size.h);
            ASSERT_NE(fast, 0u);
            EXPECT_EQ(BlockBytes(fast), BlockBytes(plain))
                << s.bits << " bits to " << size.w << " x " << size.h;
            Free({&fast, &plain});
        }
    }
    Free({&eight.image, &eight.palette, &four.image, &four.palette, &one.image, &one.palette});
}

INSTANTIATE_TEST_SUITE_P(Corpus, PhotoOracle, ::testing::ValuesIn(kPhotos),
                         [](const ::testing::TestParamInfo<Photo>& param) {
                             // Test names must be unique: a further photograph without "sharp" in
                             // its path would also be called flower and clash.
                             return std::string(param.param.file).find("sharp") != std::string::npos
                                        ? std::string("sharp")
                                        : std::string("flower");
                         });

// The largest photograph of the corpus at its full size (2725 x 2225): the three
// reductions of a 24-bit picture, fast against plain.
TEST(PhotoOracleFullSize, ReductionsFromTwentyFourBits) {
    const std::string dir = qv::bench::CorpusDir();
    if (dir.empty()) {
        GTEST_SKIP() << "picture corpus not found (QORVU_CORPUS or /work/shared/corpus)";
    }
    qv::bench::Picture picture;
    // No scale is passed, so the default applies. The first entry of kPhotos has to stay the
    // largest photograph for this test to keep its purpose.
    if (!qv::bench::LoadJpeg(dir + "/" + kPhotos[0].file, &picture)) {
        GTEST_SKIP() << "cannot decode " << kPhotos[0].file;
    }
    LeakCheck leaks;
    HGLOBAL image = MakeBlock(picture.rows);
    for (int16_t bits : {int16_t{8}, int16_t{4}, int16_t{1}}) {
        HGLOBAL palette = 0;
        HGLOBAL fast = ReduceColors(image, picture.width, picture.height, 24, bits, &palette);
        HGLOBAL plainPalette = 0;
        HGLOBAL plain =
            ReduceColorsReference(image, picture.width, picture.height, 24, bits, &plainPalette);
        ASSERT_NE(fast, 0u);
        EXPECT_EQ(BlockBytes(fast), BlockBytes(plain)) << "24 -> " << bits;
        EXPECT_EQ(BlockBytes(palette), BlockBytes(plainPalette)) << "24 -> " << bits;
        Free({&palette, &fast, &plainPalette, &plain});
    }
    Free({&image});
}
