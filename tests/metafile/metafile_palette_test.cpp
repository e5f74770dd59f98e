// The BMP palette prepared from the chained driver's palette and the default
// tables, and the in-place mapping of 24-bit rows to 8 and 4 bits with its runs.
#include <gtest/gtest.h>

#include <random>

#include "metafile_fixture.h"
#include "vector/metafile_palette.h"
#include "w32/debug.h"

namespace {

using mftest::Bytes;
using mftest::Chain;
using mftest::Rgb;

// Checks palette preparation and row mapping apart from the metafile source. The palette tests
// reset the shared Chain(), load it with driver entries, and let Prepare run the real code with
// FakeEscape as the driver. The mapping tests describe pixels as 0xRRGGBB numbers, which Map lays
// out as 24-bit rows, converts in place and cuts to the output size. Expected indices are written
// out by hand, except in the last test, where PlainNearest searches for each pixel separately.
Rgb Hex(uint32_t v) {
    return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

// Distinct driver colors: (i, 2i, 3i) + 1.
std::vector<Rgb> DriverEntries(size_t n) {
    std::vector<Rgb> e;
    for (size_t i = 0; i < n; ++i) {
        // The casts wrap for large i, yet the entries stay distinct because the first byte differs
        // for all 256 values of i: entry 255 is (0, 255, 254).
        e.push_back({static_cast<uint8_t>(i + 1), static_cast<uint8_t>(2 * i + 1),
                     static_cast<uint8_t>(3 * i + 1)});
    }
    return e;
}

std::vector<Rgb> Prepare(uint32_t colors, bool withEscape = true) {
    // The filler is neither a driver color nor a default that the tests expect, so an entry left
    // unwritten shows up in the comparison.
    std::vector<uint8_t> palette(3 * colors, 0xEE);
    EXPECT_TRUE(qv::PrepareMetafilePalette(withEscape ? &mftest::FakeEscape : nullptr, 0x1234,
                                           colors, palette.data()));
    std::vector<Rgb> out;
    for (uint32_t i = 0; i < colors; ++i) {
        out.push_back({palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]});
    }
    return out;
}

TEST(MetafilePalette, FiveDriverEntriesForSixteenColorsThenTheGrayRamp) {
    Chain() = {};
    Chain().entries = DriverEntries(5);
    const std::vector<Rgb> p = Prepare(16);
    EXPECT_EQ(Chain().calls, 1);
    EXPECT_EQ(Chain().code, 7);
    EXPECT_EQ(Chain().size, 256);
    EXPECT_TRUE(Chain().inputNull);
    EXPECT_EQ(Chain().flag, 0);
    // The version has to be in the block before the driver is called, since FakeEscape reads it on
    // entry.
    EXPECT_EQ(Chain().version, 0x300);
    const std::vector<Rgb> driver = DriverEntries(5);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(p[i], driver[i]) << i;
    }
    // The ramp goes by position in the palette and does not restart after the driver's colors. The
    // values equal (i - 1) * 255 / 14 rounded: entry 5 is 72.9, so 0x49, and entry 8 is 127.5, so
    // 0x80.
    const uint32_t ramp[] = {0x494949, 0x5B5B5B, 0x6D6D6D, 0x808080, 0x929292, 0xA4A4A4,
                             0xB6B6B6, 0xC8C8C8, 0xDBDBDB, 0xEDEDED, 0xFFFFFF};
    for (size_t i = 5; i < 16; ++i) {
        EXPECT_EQ(p[i], Hex(ramp[i - 5])) << i;
    }
}

TEST(MetafilePalette, MoreEntriesThanTheFileHoldsGiveTheFixedTables) {
    Chain() = {};
    // Twenty entries do not fit in 16 colors, and the driver's palette is then dropped whole
    // instead of being cut to its first 16.
    Chain().entries = DriverEntries(20);
    const uint32_t sixteen[] = {0xFFFFFF, 0x000080, 0x008000, 0x008080, 0x800000, 0x600080,
                                0x805000, 0xA0A0A0, 0x303030, 0x0000FF, 0x00FF00, 0x00FFFF,
                                0xFF0000, 0xFF00FF, 0xFFFF00, 0x000000};
    const std::vector<Rgb> p16 = Prepare(16);
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(p16[i], Hex(sixteen[i])) << i;
    }
    Chain().entries = DriverEntries(3);
    // The fixed pair is white first, then black.
    EXPECT_EQ(Prepare(2), (std::vector<Rgb>{Hex(0xFFFFFF), Hex(0x000000)}));
    // Exactly as many as the file holds: the driver's own.
    Chain().entries = DriverEntries(2);
    EXPECT_EQ(Prepare(2), DriverEntries(2));
    Chain().entries = DriverEntries(16);
    EXPECT_EQ(Prepare(16), DriverEntries(16));
}

TEST(MetafilePalette, TheDefault256TableFillsWhatTheDriverLeaves) {
    struct Case {
        const char* what;
        bool withEscape;
        size_t entries;
        int32_t answer;
        size_t driverEntries; // how many of the result come from the driver
    };
    // A negative answer discards the 10 entries that FakeEscape did write, while an answer of 300
    // is limited to the 256 entries the block can hold.
    const Case cases[] = {
        {"no EscapeSetup", false, 0, -2, 0},          {"no entries", true, 0, -2, 0},
        {"a negative answer", true, 10, -5, 0},       {"40 entries", true, 40, -2, 40},
        {"an answer above 256", true, 256, 300, 256},
    };
    const std::pair<uint32_t, uint32_t> spots[] = {
        {0, 0x000000},   {1, 0x000000},   {15, 0xFFFFFF},  {16, 0x330000},  {41, 0xFF5500},
        {100, 0x339900}, {127, 0xCCFFCC}, {176, 0x001A33}, {200, 0x2D2DFF}, {255, 0xFFCCE6},
    };
    for (const Case& c : cases) {
        Chain() = {};
        Chain().entries = DriverEntries(c.entries);
        Chain().answer = c.answer;
        const std::vector<Rgb> p = Prepare(256, c.withEscape);
        const std::vector<Rgb> driver = DriverEntries(c.entries);
        for (size_t i = 0; i < c.driverEntries; ++i) {
            ASSERT_EQ(p[i], driver[i]) << c.what << " " << i;
        }
        for (const auto& [index, color] : spots) {
            // Only spots beyond the driver's part are compared with the default table: with 40
            // entries the check starts at index 41, and with 256 none remain.
            if (index >= c.driverEntries) {
                EXPECT_EQ(p[index], Hex(color)) << c.what << " " << index;
            }
        }
    }
}

TEST(MetafilePalette, WithoutMemoryForTheQueryTheDefaultsAreUsed) {
    Chain() = {};
    Chain().entries = DriverEntries(5);
    std::vector<uint8_t> palette(48, 0xEE);
    const uint32_t live = W32LiveBlocks();
    // Makes the first allocation fail; 0 below switches the failure off again before the other
    // checks.
    W32SetAllocFailure(1);
    // False reports that the driver could not be asked, but the palette must still be filled.
    EXPECT_FALSE(qv::PrepareMetafilePalette(&mftest::FakeEscape, 0x1234, 16, palette.data()));
    W32SetAllocFailure(0);
    EXPECT_EQ(Chain().calls, 0);
    // The gray ramp's first 16 entries, not the band writer's zero palette.
    EXPECT_EQ(std::vector<uint8_t>(palette.begin(), palette.begin() + 9),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x12, 0x12, 0x12}));
    EXPECT_EQ(std::vector<uint8_t>(palette.end() - 3, palette.end()),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(W32LiveBlocks(), live);
}

TEST(MetafilePalette, RenderPaletteBlockIsALogicalPalette) {
    const uint8_t rgb[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const HGLOBAL h = qv::NewRenderPalette(rgb, 3);
    ASSERT_NE(h, 0u);
    // The size is that of a full palette although only 3 colors are given: 8 bytes for a
    // LOGPALETTE with its one entry, plus 256 entries of 4 bytes.
    EXPECT_EQ(GlobalSize(h), 1032u);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(h));
    // Twenty bytes take in the 4-byte header, the three entries and one more entry, which must be
    // zero.
    const Bytes head(p, p + 20);
    GlobalUnlock(h);
    GlobalFree(h);
    EXPECT_EQ(head, (Bytes{0x00, 0x03, 3, 0, 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 0}));
}

// ---- Mapping 24-bit rows -----------------------------------------------------

const std::vector<Rgb> kPalette = {Hex(0x000000), Hex(0xFF0000), Hex(0x00FF00),
                                   Hex(0x0000FF), Hex(0xFFFFFF), Hex(0x808080)};

std::vector<PALETTEENTRY> Entries(const std::vector<Rgb>& rgb) {
    std::vector<PALETTEENTRY> e;
    for (const Rgb& c : rgb) {
        e.push_back({c[0], c[1], c[2], 0});
    }
    return e;
}

// Rows of 24-bit pixels (given as 0xRRGGBB, row by row) in a block of renderStride
// rows; mapped in place to bits; the output rows, outputStride bytes each.
Bytes Map(const std::vector<std::vector<uint32_t>>& pixels, uint32_t bits,
          const std::vector<Rgb>& palette = kPalette) {
    // The first row sets the width for all, so every row must have the same length.
    const auto width = static_cast<uint32_t>(pixels[0].size());
    const uint32_t in = mftest::Stride(width, 24), out = mftest::Stride(width, bits);
    // Padding starts as 0xAB, so input bytes that survive into the output's padding are noticed.
    Bytes rows(in * pixels.size(), 0xAB);
    for (size_t r = 0; r < pixels.size(); ++r) {
        for (size_t x = 0; x < width; ++x) {
            const Rgb c = Hex(pixels[r][x]);
            rows[r * in + 3 * x] = c[2];
            rows[r * in + 3 * x + 1] = c[1];
            rows[r * in + 3 * x + 2] = c[0];
        }
    }
    const std::vector<PALETTEENTRY> e = Entries(palette);
    qv::MapRowsToPalette(rows.data(), static_cast<uint32_t>(pixels.size()), width, in, out, bits,
                         e.data(), static_cast<uint32_t>(e.size()));
    // The mapped rows lie packed at the start of the block, and what follows is leftover input:
    // two rows of 4 pixels shrink from 24 bytes to 8 at 8 bits.
    rows.resize(out * pixels.size());
    return rows;
}

TEST(MetafileMapping, EightBitsFourWideMapsEveryPixelOfEveryRow) {
    // 12 bytes of 24-bit row end exactly at the last pixel; row 1 moves from
    // offset 12 to 4.
    EXPECT_EQ(
        Map({{0xFF0000, 0xFF0000, 0x00FF00, 0x0000F0}, {0xFFFFFF, 0x7F7F7F, 0x101010, 0xFF0000}},
            8),
        (Bytes{1, 1, 2, 3, 4, 5, 0, 1}));
    // Width 3: each output row has one padding byte, written as 0.
    EXPECT_EQ(Map({{0x0000FF, 0x0000FF, 0x0000FF}, {0xFFFFFF, 0xFFFFFF, 0x000000}}, 8),
              (Bytes{3, 3, 3, 0, 4, 4, 0, 0}));
}

TEST(MetafileMapping, FourBitsPairsAndRuns) {
    struct Case {
        const char* what;
        std::vector<uint32_t> row;
        Bytes expected;
    };
    // The left pixel of a pair takes the high four bits. In the broken run the pairs are (1,2),
    // (1,2), (1,3), (3,3), so the third byte must be 0x13 and not a repeated 0x12; an odd last
    // pixel leaves the low half 0.
    const Case cases[] = {
        {"two equal then a different one", {0xFF0000, 0xFF0000, 0x0000FF}, {0x11, 0x30, 0, 0}},
        {"a run of pairs ending on an odd pixel",
         {0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00, 0xFF0000},
         {0x12, 0x12, 0x12, 0x10}},
        {"a run of pairs broken by its second pixel",
         {0xFF0000, 0x00FF00, 0xFF0000, 0x00FF00, 0xFF0000, 0x0000FF, 0x0000FF, 0x0000FF},
         {0x12, 0x12, 0x13, 0x33}},
        {"one pixel", {0x808080}, {0x50, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Map({c.row}, 4), c.expected) << c.what;
    }
}

// Ties go to the lower index: 0x404040 is 0x40 away from both black and 0x808080 in each channel,
// a squared distance of 12288 either way.
TEST(MetafileMapping, NearestEntryTiesAndEmptyPalette) {
    // Two entries equally near gray 0x404040: black (0) and 0x808080 (5): 0 wins.
    EXPECT_EQ(Map({{0x404040}}, 8)[0], 0);
    // The same color twice: the lower index.
    const std::vector<Rgb> twice = {Hex(0x112233), Hex(0xFFFFFF), Hex(0xFFFFFF)};
    EXPECT_EQ(Map({{0xFFFFFF}}, 8, twice)[0], 1);
    // With a count of 0 the null pointer must not be read.
    EXPECT_EQ(qv::NearestPaletteEntry(nullptr, 0, 9, 9, 9), 0u);
    // Without entries each pixel becomes index 0, and the bytes are still written, replacing the
    // input.
    EXPECT_EQ(Map({{0xFFFFFF, 0x123456}}, 4, {}), (Bytes{0, 0, 0, 0}));
}

// Rows of few colors in long and short runs, at many widths, agree with a plain
// per-pixel search: the run reuse and the in-place layout lose nothing.
TEST(MetafileMapping, RunsAgreeWithAPlainSearch) {
    // The fixed seed gives the same rows on each run, so a failure can be repeated.
    std::mt19937 random(42);
    // The last three colors are not in kPalette and need a real nearest search.
    const uint32_t colors[] = {0xFF0000, 0x00FF00, 0x123456, 0xFEFEFE, 0x7F8081};
    for (const uint32_t bits : {8u, 4u}) {
        // Widths 1 to 13 cover odd and even ends and rows with and without padding at both depths.
        for (uint32_t width = 1; width <= 13; ++width) {
            std::vector<std::vector<uint32_t>> pixels(4, std::vector<uint32_t>(width));
            for (auto& row : pixels) {
                for (uint32_t x = 0; x < width; ++x) {
                    const bool repeat = x >= 2 && random() % 3 != 0;
                    // About two times in three a pixel copies one of the two before it, which
                    // yields both single-color runs and alternating pairs.
                    row[x] = repeat ? row[x - 2 + random() % 2] : colors[random() % 5];
                }
            }
            const Bytes mapped = Map(pixels, bits);
            const uint32_t stride = mftest::Stride(width, bits);
            for (size_t r = 0; r < pixels.size(); ++r) {
                for (uint32_t x = 0; x < width; ++x) {
                    const Rgb c = Hex(pixels[r][x]);
                    const uint8_t bgr[3] = {c[2], c[1], c[0]};
                    const uint8_t byte = mapped[r * stride + (bits == 8 ? x : x / 2)];
                    // At 4 bits, x = 5 is read from byte 2 and, being odd, from its low half.
                    const uint32_t got = bits == 8 ? byte : (x & 1) ? byte & 15u : byte >> 4u;
                    ASSERT_EQ(got, mftest::PlainNearest(kPalette, bgr))
                        << bits << " bits, width " << width << ", row " << r << ", x " << x;
                }
            }
        }
    }
}

} // namespace
