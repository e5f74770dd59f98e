// Pixel access, the nearest-palette search with its gray rule, index maps and the
// conversions of the dispatcher that make no new palette, and 24 -> 8.
#include <gtest/gtest.h>

#include <algorithm>

#include "color_fixtures.h"

using namespace qv::test;

TEST(PixelAccess, ReadsPackedLayouts) {
    // 4-bit row AB CD: pixel 0 is the high nibble; 1-bit 0x80 0x01: pixel 0 is bit 7.
    const uint8_t nibbles[4] = {0xAB, 0xCD, 0, 0};
    const uint8_t bitsRow[4] = {0x80, 0x01, 0, 0};
    const uint8_t rgb[8] = {1, 2, 3, 4, 5, 6, 0, 0};
    struct Case {
        const uint8_t* row;
        uint32_t bits, x, expected;
    } cases[] = {
        {nibbles, 4, 0, 0xA},      {nibbles, 4, 1, 0xB}, {nibbles, 4, 2, 0xC},
        {nibbles, 4, 3, 0xD},      {bitsRow, 1, 0, 1},   {bitsRow, 1, 1, 0},
        {bitsRow, 1, 7, 0},        {bitsRow, 1, 15, 1},  {nibbles, 8, 1, 0xCD},
        {rgb, 24, 1, 0x04050600u}, {rgb, 16, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetPixelValue(c.row, 4, c.x, 0, c.bits), c.expected)
            << "bits " << c.bits << " x " << c.x;
    }
}

TEST(PixelAccess, StoresKeepOtherBitsAndUseMapOrPalette) {
    uint8_t row[8] = {0xAB, 0xFF, 0, 0, 0, 0, 0, 0};
    PutPixelValue(row, 8, 1, 0, 4, 0x17, nullptr, nullptr, 0); // low nibble <- 7
    PutPixelValue(row, 8, 8, 0, 1, 2, nullptr, nullptr, 0);    // bit 7 of byte 1 <- 0
    EXPECT_EQ(row[0], 0xA7);
    EXPECT_EQ(row[1], 0x7F);
    const uint32_t map[2] = {5, 9};
    PutPixelValue(row, 8, 2, 0, 8, 1, map, nullptr, 0);
    EXPECT_EQ(row[2], 9);
    const uint8_t palette[6] = {0, 0, 0, 250, 10, 10};
    PutPixelValue(row, 8, 3, 0, 8, PackColor(240, 0, 0), nullptr, palette, 2);
    EXPECT_EQ(row[3], 1);
    PutPixelValue(row, 8, 1, 0, 24, PackColor(7, 8, 9), nullptr, palette, 2); // 24: no search
    EXPECT_EQ(row[3], 7);
    EXPECT_EQ(row[4], 8);
    EXPECT_EQ(row[5], 9);
}

TEST(NearestPalette, GrayRuleAndTies) {
    const std::vector<uint8_t> mixed = {0, 0, 0, 100, 100, 100, 101, 102, 103};
    const std::vector<uint8_t> grays = {0, 0, 0, 128, 128, 128, 255, 255, 255};
    const std::vector<uint8_t> tie = {40, 0, 10, 60, 10, 0, 50, 0, 0};
    // A photograph's palette: its only grays dark, a light nearly gray colour.
    const std::vector<uint8_t> photo = {20, 20, 20, 60, 60, 60, 230, 236, 240, 90, 140, 60};
    // Colours only, two of them at the same distance from (200, 200, 200).
    const std::vector<uint8_t> colours = {10, 20, 30, 190, 200, 210, 210, 200, 190};
    struct Case {
        int32_t r, g, b;
        const std::vector<uint8_t>* palette;
        uint32_t count, expected;
    } cases[] = {
        {100, 102, 103, &mixed, 3, 1}, // gray, and gray entry 1 is within 4 on every component
        {101, 102, 110, &mixed, 3, 2}, // not gray: only the coloured entry qualifies
        {104, 104, 104, &mixed, 3, 1}, // gray entry 1 is 4 away: still within
        {105, 105, 105, &mixed, 3, 2}, // 5 away: the nearest of all, the coloured entry
        {200, 10, 10, &grays, 3, 1},   // no coloured entry at all: the nearest of all
        {130, 126, 129, &grays, 3, 1},
        {235, 236, 238, &photo, 4, 2},   // light gray: not the dark gray entry 1, the nearest
        {62, 58, 61, &photo, 4, 1},      // a close neutral match keeps the gray answer
        {200, 200, 200, &colours, 3, 1}, // no gray entry: nearest of all, lower index of a tie
        {50, 0, 0, &tie, 2, 0},          // two entries at distance 200: the lower index
        {50, 0, 0, &tie, 3, 2},          // an exact match
        {50, 0, 0, &tie, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NearestPaletteIndex(c.r, c.g, c.b, c.palette->data(), c.count), c.expected)
            << c.r << "," << c.g << "," << c.b;
    }
}

// The cached search of MapToPalette against the full search of its plain form, over
// every colour within 6 of gray, for palettes of both cache kinds (up to 16
// entries: cell masks; more: candidate lists) with few, no or only grays.
TEST(NearestPalette, CacheKeepsTheGrayRuleNearGray) {
    LeakCheck leaks;
    std::vector<uint32_t> values;
    for (int32_t v = 0; v < 256; ++v) {
        for (int32_t dg = -6; dg <= 6; ++dg) {
            for (int32_t db = -6; db <= 6; ++db) {
                const auto c = [](int32_t x) {
                    return static_cast<uint32_t>(std::clamp(x, 0, 255));
                };
                values.push_back(PackColor(c(v), c(v + dg), c(v + db)));
            }
        }
    }
    const uint32_t width = 169, height = 256;
    HGLOBAL image = MakeImage(width, height, 24, values);
    std::vector<Rgb> few = {{20, 20, 20},    {200, 203, 206}, {120, 118, 125}, {60, 60, 60},
                            {250, 248, 251}, {10, 200, 30},   {90, 140, 60},   {128, 128, 128}};
    std::vector<Rgb> none(few.begin(), few.end());
    std::erase_if(none, [](const Rgb& e) { return e.r == e.g && e.g == e.b; });
    std::vector<Rgb> only = {{0, 0, 0}, {90, 90, 90}, {170, 170, 170}, {255, 255, 255}};
    std::vector<Rgb> large = {{30, 30, 30}, {100, 100, 100}, {220, 220, 220}};
    uint32_t seed = 12345;
    while (large.size() < 256) {
        seed = seed * 1103515245u + 12345u;
        const Rgb e{uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8)};
        if (!(e.r == e.g && e.g == e.b)) {
            large.push_back(e);
        }
    }
    for (std::vector<Rgb>* entries : {&few, &none, &only, &large}) {
        SCOPED_TRACE(entries->size());
        HGLOBAL palette = MakePalette(*entries);
        const auto count = static_cast<uint32_t>(entries->size());
        const int16_t bits = count > 16 ? 8 : 4;
        HGLOBAL fast = MapToPalette(image, width, height, 24, bits, 0, palette, count);
        HGLOBAL plain = MapToPaletteReference(image, width, height, 24, bits, 0, palette, count);
        EXPECT_EQ(BlockBytes(fast), BlockBytes(plain));
        Free({&palette, &fast, &plain});
    }
    Free({&image});
}

TEST(Reduce, ExpandsPaletteImagesWithoutNewPalette) {
    LeakCheck leaks;
    // 4 -> 8: the nearly gray entry 0 maps onto the exact gray entry 1.
    std::vector<Rgb> entries(16, Rgb{0, 0, 0});
    entries[0] = {120, 122, 121};
    entries[1] = {120, 120, 120};
    entries[2] = {10, 200, 30};
    HGLOBAL palette = MakePalette(entries);
    HGLOBAL image = MakeImage(3, 2, 4, {0, 1, 2, 2, 1, 0});
    HGLOBAL out = palette;
    HGLOBAL wide = ReduceColors(image, 3, 2, 4, 8, &out);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(ImageValues(wide, 3, 2, 8), (std::vector<uint32_t>{1, 1, 2, 2, 1, 1}));

    // 1 -> 24 with black and white: 00 00 00 and FF FF FF in red, green, blue order.
    HGLOBAL bw = MakePalette({{0, 0, 0}, {255, 255, 255}});
    HGLOBAL bits = MakeImage(2, 1, 1, {0, 1});
    out = bw;
    HGLOBAL rgb = ReduceColors(bits, 2, 1, 1, 24, &out);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(BlockBytes(rgb), (std::vector<uint8_t>{0, 0, 0, 255, 255, 255, 0, 0}));

    // 8 -> 24 through the packed colours of the palette.
    out = palette;
    HGLOBAL rgb2 = ReduceColors(image, 3, 2, 4, 24, &out);
    EXPECT_EQ(ImageValues(rgb2, 3, 2, 24)[5], PackColor(120, 122, 121));
    Free({&palette, &image, &wide, &bw, &bits, &rgb, &rgb2});
}

TEST(Reduce, TwentyFourToEightUsesMedianCutPaletteAndNearestEntries) {
    LeakCheck leaks;
    const std::vector<Rgb> colours = {
        {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {128, 64, 32}};
    std::vector<uint32_t> values;
    for (uint32_t i = 0; i < 15; ++i) {
        values.push_back(Pack(colours[(i * 7) % 5]));
    }
    HGLOBAL image = MakeImage(5, 3, 24, values);
    HGLOBAL palette = 0;
    HGLOBAL mapped = ReduceColors(image, 5, 3, 24, 8, &palette);
    ASSERT_NE(mapped, 0u);
    ASSERT_NE(palette, 0u);
    ASSERT_EQ(GlobalSize(palette), 256u * 3);
    const std::vector<Rgb> entries = PaletteEntries(palette, 256);
    // Key order, each 5-bit component expanded as 8c + 7 (or 0).
    const std::vector<Rgb> expected = {
        {0, 0, 255}, {0, 255, 0}, {135, 71, 39}, {255, 0, 0}, {255, 255, 255}};
    for (uint32_t i = 0; i < 256; ++i) {
        EXPECT_EQ(entries[i], (i < 5 ? expected[i] : Rgb{0, 0, 0})) << "entry " << i;
    }
    const std::vector<uint32_t> indices = ImageValues(mapped, 5, 3, 8);
    const uint32_t slotOf[5] = {3, 1, 0, 4, 2}; // colours[] -> palette index
    for (uint32_t i = 0; i < 15; ++i) {
        EXPECT_EQ(indices[i], slotOf[(i * 7) % 5]) << "pixel " << i;
    }
    Free({&image, &palette, &mapped});
}

TEST(Reduce, RefusesUnsupportedDepthsAndShortBlocks) {
    LeakCheck leaks;
    HGLOBAL image = MakeImage(4, 4, 24, std::vector<uint32_t>(16, PackColor(1, 2, 3)));
    struct Case {
        int16_t from, to;
    } cases[] = {{16, 8}, {32, 24}, {24, 2}, {24, 16}, {0, 8}, {-24, 8}};
    for (const Case& c : cases) {
        HGLOBAL palette = 0;
        EXPECT_EQ(ReduceColors(image, 4, 4, c.from, c.to, &palette), 0u) << c.from << "->" << c.to;
        EXPECT_EQ(palette, 0u);
    }
    // A block too small for its rows is never read.
    HGLOBAL palette = 0;
    EXPECT_EQ(ReduceColors(image, 4, 5, 24, 8, &palette), 0u);
    EXPECT_EQ(ResampleImage(image, 24, 5, 4, 2, 2), 0u);
    EXPECT_EQ(MapToPalette(image, 40, 4, 24, 24, 0, 0, 0), 0u);
    Free({&image, &palette});
}
