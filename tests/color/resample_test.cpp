// Nearest-neighbour resampling: the index lists of shrinking and growing, packed
// pixels and their padding, mixed axes, and the fast form against the plain one.
#include <gtest/gtest.h>

#include <random>

#include "color_fixtures.h"

using namespace qv::test;

namespace {

// Source position of every target position along one axis, read back from an
// 8-bit image whose pixels hold their own positions.
std::vector<uint32_t> Columns(uint32_t from, uint32_t to) {
    std::vector<uint32_t> v(from);
    for (uint32_t i = 0; i < from; ++i) {
        v[i] = i;
    }
    HGLOBAL image = MakeImage(from, 1, 8, v);
    HGLOBAL out = ResampleImage(image, 8, from, 1, to, 1);
    std::vector<uint32_t> result = ImageValues(out, to, 1, 8);
    Free({&image, &out});
    return result;
}

std::vector<uint32_t> Rows(uint32_t from, uint32_t to) {
    std::vector<uint32_t> v(from);
    for (uint32_t i = 0; i < from; ++i) {
        v[i] = i;
    }
    HGLOBAL image = MakeImage(1, from, 8, v);
    HGLOBAL out = ResampleImage(image, 8, 1, from, 1, to);
    std::vector<uint32_t> result = ImageValues(out, 1, to, 8);
    Free({&image, &out});
    return result;
}

} // namespace

TEST(Resample, IndexLists) {
    LeakCheck leaks;
    const struct {
        uint32_t from, to;
        std::vector<uint32_t> expected;
    } cases[] = {
        {4, 2, {0, 3}},
        {10, 4, {0, 2, 5, 9}},
        {2, 5, {0, 0, 0, 1, 1}}, // the last source pixel trunc(2.5) = 2 times at the end
        {3, 4, {0, 0, 1, 2}},
        {5, 5, {0, 1, 2, 3, 4}},
        {7, 1, {6}},
        {1, 3, {0, 0, 0}},
        // 11 * (15 / 11) is 14.999... in f64: the first position still gets source 0.
        {11, 15, {0, 0, 1, 2, 2, 3, 4, 5, 5, 6, 7, 8, 8, 9, 10}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Columns(c.from, c.to), c.expected) << "columns " << c.from << " -> " << c.to;
        EXPECT_EQ(Rows(c.from, c.to), c.expected) << "rows " << c.from << " -> " << c.to;
    }
}

TEST(Resample, PackedPixelsAndPadding) {
    LeakCheck leaks;
    // 16 one-bits shrunk to 5: bits move one by one, the padding of the row stays 0.
    HGLOBAL ones = MakeImage(16, 2, 1, std::vector<uint32_t>(32, 1));
    HGLOBAL five = ResampleImage(ones, 1, 16, 2, 5, 2);
    EXPECT_EQ(BlockBytes(five), (std::vector<uint8_t>{0xF8, 0, 0, 0, 0xF8, 0, 0, 0}));
    // 4-bit 1 2 3 4 5 grown to 7 columns.
    HGLOBAL nibbles = MakeImage(5, 1, 4, {1, 2, 3, 4, 5});
    HGLOBAL seven = ResampleImage(nibbles, 4, 5, 1, 7, 1);
    EXPECT_EQ(ImageValues(seven, 7, 1, 4), (std::vector<uint32_t>{1, 1, 2, 3, 3, 4, 5}));
    EXPECT_EQ(BlockBytes(seven), (std::vector<uint8_t>{0x11, 0x23, 0x34, 0x50}));
    Free({&ones, &five, &nibbles, &seven});
}

TEST(Resample, ShrinksRowsWhileGrowingColumns) {
    LeakCheck leaks;
    // 2 x 10 to 5 x 4: rows 0, 2, 5, 9, each with columns 0, 0, 0, 1, 1.
    std::vector<uint32_t> v;
    for (uint32_t y = 0; y < 10; ++y) {
        v.push_back(PackColor(uint8_t(y), 0, 0));
        v.push_back(PackColor(uint8_t(y), 1, 0));
    }
    HGLOBAL image = MakeImage(2, 10, 24, v);
    HGLOBAL out = ResampleImage(image, 24, 2, 10, 5, 4);
    std::vector<uint32_t> expected;
    for (uint32_t y : {0u, 2u, 5u, 9u}) {
        for (uint32_t x : {0u, 0u, 0u, 1u, 1u}) {
            expected.push_back(PackColor(uint8_t(y), uint8_t(x), 0));
        }
    }
    EXPECT_EQ(ImageValues(out, 5, 4, 24), expected);
    Free({&image, &out});
}

TEST(Resample, RefusesZeroSizes) {
    LeakCheck leaks;
    HGLOBAL image = MakeImage(2, 2, 8, {1, 2, 3, 4});
    EXPECT_EQ(ResampleImage(image, 8, 2, 2, 0, 5), 0u);
    EXPECT_EQ(ResampleImage(image, 8, 0, 2, 3, 5), 0u);
    EXPECT_EQ(ResampleImage(image, 16, 2, 2, 3, 5), 0u);
    Free({&image});
}

TEST(Resample, FastFormMatchesPlainForm) {
    LeakCheck leaks;
    std::mt19937 random(7);
    const struct {
        uint32_t sw, sh, dw, dh;
    } sizes[] = {{37, 23, 18, 11}, {37, 23, 80, 51}, {37, 23, 9, 60}, {64, 3, 65, 2},
                 {1, 1, 5, 3},     {33, 17, 33, 17}, {100, 7, 31, 29}};
    for (uint32_t bits : {1u, 4u, 8u, 24u}) {
        for (const auto& s : sizes) {
            const uint32_t rb = RowBytesOf(s.sw, bits);
            std::vector<uint8_t> bytes(size_t{rb} * s.sh);
            for (uint8_t& b : bytes) {
                b = uint8_t(random());
            }
            HGLOBAL image = MakeBlock(bytes);
            HGLOBAL fast = ResampleImage(image, bits, s.sw, s.sh, s.dw, s.dh);
            HGLOBAL plain = ResampleImageReference(image, bits, s.sw, s.sh, s.dw, s.dh);
            ASSERT_NE(fast, 0u);
            EXPECT_EQ(BlockBytes(fast), BlockBytes(plain))
                << bits << " bits " << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh;
            Free({&image, &fast, &plain});
        }
    }
}
