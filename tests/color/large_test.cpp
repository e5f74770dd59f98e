// Pictures beyond 16-bit positions: a 40000 x 100 picture shrinks and quantizes
// correctly.
#include <gtest/gtest.h>

#include "color_fixtures.h"

using namespace qv::test;

namespace {

// Column x of the wide picture: five colour bands, the band chosen by x / 8000, so
// that a position cut to 16 bits would land in the wrong band.
Rgb WideColour(uint32_t x) {
    const Rgb bands[5] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}};
    return bands[x / 8000];
}

HGLOBAL WidePicture() {
    constexpr uint32_t kWidth = 40000;
    const uint32_t rb = RowBytesOf(kWidth, 24);
    std::vector<uint8_t> bytes(size_t{rb} * 100, 0);
    for (uint32_t y = 0; y < 100; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            const Rgb c = WideColour(x);
            uint8_t* p = &bytes[size_t{y} * rb + 3 * size_t{x}];
            p[0] = c.r, p[1] = c.g, p[2] = uint8_t(c.b ^ (y & 1)); // rows alternate
        }
    }
    return MakeBlock(bytes);
}

} // namespace

TEST(LargePicture, ShrinksFortyThousandColumns) {
    LeakCheck leaks;
    HGLOBAL image = WidePicture();
    HGLOBAL half = ResampleImage(image, 24, 40000, 100, 20000, 50);
    ASSERT_NE(half, 0u);
    const std::vector<uint32_t> v = ImageValues(half, 20000, 50, 24);
    for (uint32_t y = 0; y < 50; ++y) {
        const uint32_t sy = y < 49 ? 2 * y : 99;
        for (uint32_t x = 0; x < 20000; ++x) {
            const uint32_t sx = x < 19999 ? 2 * x : 39999;
            const Rgb c = WideColour(sx);
            ASSERT_EQ(v[size_t{y} * 20000 + x], PackColor(c.r, c.g, uint8_t(c.b ^ (sy & 1))))
                << x << "," << y;
        }
    }
    HGLOBAL plain = ResampleImageReference(image, 24, 40000, 100, 20000, 50);
    EXPECT_EQ(BlockBytes(half), BlockBytes(plain));
    Free({&image, &half, &plain});
}

TEST(LargePicture, QuantizesFortyThousandColumns) {
    LeakCheck leaks;
    HGLOBAL image = WidePicture();
    HGLOBAL palette = 0;
    HGLOBAL mapped = ReduceColors(image, 40000, 100, 24, 8, &palette);
    ASSERT_NE(mapped, 0u);
    // Ten distinct colours (five bands, blue's low bit alternating by row) share five
    // keys: a palette of five colours, and every pixel on the entry of its band.
    const std::vector<Rgb> entries = PaletteEntries(palette, 256);
    const std::vector<uint32_t> v = ImageValues(mapped, 40000, 100, 8);
    for (uint32_t y = 0; y < 100; y += 33) {
        for (uint32_t x = 0; x < 40000; ++x) {
            const Rgb c = WideColour(x);
            ASSERT_EQ(entries[v[size_t{y} * 40000 + x]], c) << x << "," << y;
        }
    }
    HGLOBAL plainPalette = 0;
    HGLOBAL plain = ReduceColorsReference(image, 40000, 100, 24, 8, &plainPalette);
    EXPECT_EQ(BlockBytes(mapped), BlockBytes(plain));
    EXPECT_EQ(BlockBytes(palette), BlockBytes(plainPalette));
    Free({&image, &palette, &mapped, &plainPalette, &plain});
}

TEST(LargePicture, DithersFortyThousandColumns) {
    LeakCheck leaks;
    HGLOBAL image = WidePicture();
    for (int16_t bits : {int16_t{4}, int16_t{1}}) {
        HGLOBAL palette = 0;
        HGLOBAL fast = ReduceColors(image, 40000, 100, 24, bits, &palette);
        HGLOBAL plainPalette = 0;
        HGLOBAL plain = ReduceColorsReference(image, 40000, 100, 24, bits, &plainPalette);
        ASSERT_NE(fast, 0u);
        EXPECT_EQ(BlockBytes(fast), BlockBytes(plain)) << bits;
        EXPECT_EQ(BlockBytes(palette), BlockBytes(plainPalette)) << bits;
        Free({&palette, &fast, &plainPalette, &plain});
    }
    Free({&image});
}
