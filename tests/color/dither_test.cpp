// Dithering: the matching palettes, the integer error shares of one pixel, the
// first column, the last pixel of a row, and bi-level output that really dithers.
#include <gtest/gtest.h>

#include <numeric>

#include "color_fixtures.h"

using namespace qv::test;

namespace {

// Every exact gray 0..255 (a gray pixel lands on itself with no error), then one
// coloured entry that the single coloured pixel of a test is matched against.
std::vector<uint8_t> GraysAndOneColour(Rgb colour) {
    std::vector<uint8_t> p;
    for (int v = 0; v < 256; ++v) {
        p.insert(p.end(), {uint8_t(v), uint8_t(v), uint8_t(v)});
    }
    p.insert(p.end(), {colour.r, colour.g, colour.b});
    return p;
}

std::vector<uint8_t> GrayRow(uint32_t width, uint8_t v) {
    return std::vector<uint8_t>(3 * size_t{width}, v);
}

} // namespace

TEST(Dither, ErrorSharesOfOnePixel) {
    const Rgb entry{0, 50, 100};
    const std::vector<uint8_t> palette = GraysAndOneColour(entry);
    // The coloured pixel at x = 1 of a row of three over a gray row of 100s; e is its
    // error (the same in every component); right, below, below left, below right.
    const struct {
        int e, right, below, left, belowRight;
    } cases[] = {{10, 4, 3, 2, 1}, {-10, -4, -3, -2, -1}, {7, 3, 3, 3, 3}, {40, 17, 12, 7, 2}};
    for (const auto& c : cases) {
        std::vector<uint8_t> row = GrayRow(3, 100);
        std::vector<uint8_t> next = GrayRow(3, 100);
        // For negative errors the entry is (20, 70, 120), so that the pixel stays in range.
        std::vector<uint8_t> pal = palette;
        Rgb target = entry;
        if (c.e < 0) {
            target = Rgb{20, 70, 120};
            pal = GraysAndOneColour(target);
        }
        row[3] = static_cast<uint8_t>(target.r + c.e);
        row[4] = static_cast<uint8_t>(target.g + c.e);
        row[5] = static_cast<uint8_t>(target.b + c.e);
        DiffuseRowError(row.data(), next.data(), pal.data(), 3, 257);
        EXPECT_EQ((std::vector<uint8_t>{row[3], row[4], row[5]}),
                  (std::vector<uint8_t>{target.r, target.g, target.b}));
        EXPECT_EQ(row[6], 100 + c.right) << "e " << c.e;
        EXPECT_EQ(next[3], 100 + c.below) << "e " << c.e;
        EXPECT_EQ(next[0], 100 + c.left) << "e " << c.e;
        EXPECT_EQ(next[6], 100 + c.belowRight) << "e " << c.e;
        EXPECT_EQ(row[0], 100);
    }
}

TEST(Dither, FirstColumnLastPixelAndLastRow) {
    const Rgb entry{0, 50, 100};
    const std::vector<uint8_t> palette = GraysAndOneColour(entry);
    // In the first column nothing goes below left (there is no such pixel to touch:
    // the pixels of next are exactly the three expected sums).
    std::vector<uint8_t> row = GrayRow(3, 100);
    std::vector<uint8_t> next = GrayRow(3, 100);
    row[0] = 10, row[1] = 60, row[2] = 110; // e = 10
    DiffuseRowError(row.data(), next.data(), palette.data(), 3, 257);
    EXPECT_EQ(next, (std::vector<uint8_t>{103, 103, 103, 101, 101, 101, 100, 100, 100}));
    EXPECT_EQ(row[3], 104);

    // The last pixel of a row becomes its own nearest entry and spreads nothing.
    row = GrayRow(2, 100);
    next = GrayRow(2, 100);
    row[3] = 10, row[4] = 60, row[5] = 110;
    DiffuseRowError(row.data(), next.data(), palette.data(), 2, 257);
    EXPECT_EQ(row, (std::vector<uint8_t>{100, 100, 100, 0, 50, 100}));
    EXPECT_EQ(next, GrayRow(2, 100));

    // Pushed past the next level by its left neighbour, the last pixel takes the
    // entry nearest to its new value: 100 + 4 = 104 lies nearer to 128 than to 64.
    const std::vector<uint8_t> coarse = {0, 0, 0, 64, 64, 64, 128, 128, 128, 1, 50, 100};
    row = {11, 60, 110, 96, 96, 96};
    DiffuseRowError(row.data(), nullptr, coarse.data(), 2, 4); // last row: no next
    EXPECT_EQ((std::vector<uint8_t>(row.begin() + 3, row.end())),
              (std::vector<uint8_t>{128, 128, 128}));
}

TEST(Dither, SixteenColourMatchingPalette) {
    LeakCheck leaks;
    // Three distinct colours: they, then the 8 fixed colours at 3..10, then 5 blacks.
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < 12; ++i) {
        const uint32_t colours[3] = {PackColor(200, 40, 40), PackColor(40, 200, 40),
                                     PackColor(40, 40, 200)};
        v.push_back(colours[i % 3]);
    }
    HGLOBAL image = MakeImage(4, 3, 24, v);
    HGLOBAL palette = 0;
    uint16_t n = 0;
    PrepareDitherPalette(image, 4, 3, 24, 4, 0, &palette, &n);
    ASSERT_EQ(n, 16);
    const std::vector<Rgb> expected = {{47, 47, 207}, {47, 207, 47}, {207, 47, 47}, {255, 255, 255},
                                       {255, 255, 0}, {255, 0, 255}, {0, 255, 255}, {255, 0, 0},
                                       {0, 255, 0},   {0, 0, 255},   {0, 0, 0},     {0, 0, 0},
                                       {0, 0, 0},     {0, 0, 0},     {0, 0, 0},     {0, 0, 0}};
    EXPECT_EQ(PaletteEntries(palette, 16), expected);

    // The same through the one-call form and through an 8-bit source.
    HGLOBAL out = 0;
    HGLOBAL reduced = DitherReduce(image, 4, 3, 24, 4, 0, &out);
    EXPECT_EQ(PaletteEntries(out, 16), expected);
    HGLOBAL srcPalette = MakePalette({{200, 40, 40}, {40, 200, 40}, {40, 40, 200}});
    HGLOBAL indexed = MakeImage(4, 3, 8, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2});
    HGLOBAL out8 = 0;
    PrepareDitherPalette(indexed, 4, 3, 8, 4, srcPalette, &out8, &n);
    EXPECT_EQ(PaletteEntries(out8, 16), expected);
    Free({&image, &palette, &out, &reduced, &srcPalette, &indexed, &out8});
}

TEST(Dither, GrayPixelsTakeAGrayEntryOnlyWhenItIsClose) {
    LeakCheck leaks;
    // A matching palette whose quantized colours are all coloured, one of them close
    // to the grays below ((100, 104, 102) quantizes to (103, 111, 103)): its only
    // exact grays are black and white. A gray pixel far from both takes the nearest
    // entry of all; one within 4 of black or white on every component keeps it.
    std::vector<uint32_t> v(64, PackColor(100, 104, 102));
    for (uint32_t i = 0; i < 8; ++i) {
        v[56 + i] = PackColor(uint8_t(30 * i), 200, 10); // the top row
    }
    HGLOBAL image = MakeImage(8, 8, 24, v);
    HGLOBAL palette = 0;
    uint16_t n = 0;
    PrepareDitherPalette(image, 8, 8, 24, 4, 0, &palette, &n);
    const std::vector<uint8_t> bytes = BlockBytes(palette);
    const std::vector<Rgb> entries = PaletteEntries(palette, 16);
    ASSERT_NE(std::find(entries.begin(), entries.end(), Rgb{103, 111, 103}), entries.end());
    const struct {
        Rgb pixel, expected;
    } cases[] = {
        {{100, 100, 100}, {103, 111, 103}},
        {{100, 104, 102}, {103, 111, 103}},
        {{3, 1, 4}, {0, 0, 0}},
        {{252, 255, 251}, {255, 255, 255}},
        {{5, 5, 5}, {0, 0, 0}}, // 5 away from black, but black is still the nearest
    };
    for (const auto& c : cases) {
        const Rgb& g = c.pixel;
        EXPECT_EQ(entries[NearestPaletteIndex(g.r, g.g, g.b, bytes.data(), n)], c.expected)
            << int{g.r} << "," << int{g.g} << "," << int{g.b};
    }
    // The first pixel of the picture carries no error: it is stored as its nearest
    // entry, the coloured one, not as black.
    HGLOBAL out = 0;
    HGLOBAL reduced = DitherReduce(image, 8, 8, 24, 4, 0, &out);
    EXPECT_EQ(entries[ImageValues(reduced, 8, 8, 4)[0]], (Rgb{103, 111, 103}));
    Free({&image, &palette, &out, &reduced});
}

TEST(Dither, BilevelDithersTowardsBlackAndWhite) {
    LeakCheck leaks;
    // Uniform areas: the share of white pixels follows the gray level (3r + 6g + b) / 10.
    const struct {
        uint32_t colour;
        double white;
    } cases[] = {{PackColor(64, 64, 64), 64 / 255.0},
                 {PackColor(192, 192, 192), 192 / 255.0},
                 {PackColor(255, 0, 0), 76 / 255.0},
                 {PackColor(0, 0, 0), 0.0},
                 {PackColor(255, 255, 255), 1.0}};
    for (const auto& c : cases) {
        HGLOBAL image = MakeImage(40, 40, 24, std::vector<uint32_t>(1600, c.colour));
        HGLOBAL palette = 0;
        HGLOBAL reduced = DitherReduce(image, 40, 40, 24, 1, 0, &palette);
        EXPECT_EQ(PaletteEntries(palette, 2), (std::vector<Rgb>{{0, 0, 0}, {255, 255, 255}}));
        EXPECT_EQ(GlobalSize(palette), 6u);
        const std::vector<uint32_t> bits = ImageValues(reduced, 40, 40, 1);
        const double white = std::accumulate(bits.begin(), bits.end(), 0.0) / 1600.0;
        EXPECT_NEAR(white, c.white, 0.03) << std::hex << c.colour;
        // Padding bits of every row stay 0.
        const std::vector<uint8_t> bytes = BlockBytes(reduced);
        for (uint32_t y = 0; y < 40; ++y) {
            EXPECT_EQ(bytes[y * 8 + 5], 0) << "row " << y;
        }
        Free({&image, &palette, &reduced});
    }
}

TEST(Dither, WithPaletteMatchesPlainFormForEverySource) {
    LeakCheck leaks;
    // A small coloured picture at each source depth, to 4 and 1 bits, fast against
    // plain (a full 24-bit copy, DiffuseRowError and the pixel-by-pixel mapping).
    std::vector<Rgb> entries;
    for (uint32_t i = 0; i < 256; ++i) {
        entries.push_back(Rgb{uint8_t(i * 37), uint8_t(255 - i), uint8_t(i * i)});
    }
    HGLOBAL srcPalette = MakePalette(entries);
    for (int16_t bits : {int16_t{1}, int16_t{4}, int16_t{8}, int16_t{24}}) {
        std::vector<uint32_t> v(13 * 7);
        for (uint32_t i = 0; i < v.size(); ++i) {
            v[i] = bits == 24 ? PackColor(uint8_t(i * 3), uint8_t(255 - i * 2), uint8_t(i * 7))
                              : (i * 5) % (1u << bits);
        }
        HGLOBAL image = MakeImage(13, 7, uint32_t(bits), v);
        for (int16_t target : {int16_t{1}, int16_t{4}}) {
            if (target >= bits) {
                continue;
            }
            HGLOBAL palette = 0;
            HGLOBAL fast = DitherReduce(image, 13, 7, bits, target, srcPalette, &palette);
            HGLOBAL plainPalette = 0;
            HGLOBAL plain =
                DitherReduceReference(image, 13, 7, bits, target, srcPalette, &plainPalette);
            ASSERT_NE(fast, 0u);
            EXPECT_EQ(BlockBytes(fast), BlockBytes(plain)) << bits << " -> " << target;
            EXPECT_EQ(BlockBytes(palette), BlockBytes(plainPalette)) << bits << " -> " << target;
            Free({&palette, &fast, &plainPalette, &plain});
        }
        Free({&image});
    }
    Free({&srcPalette});
}
