// The median-cut quantizer: the palette when there are fewer colours than wanted,
// the cut itself (N = 4 and N = 2), saturating counters and the 5-bit expansion.
#include <gtest/gtest.h>

#include "color_fixtures.h"

using namespace qv::test;

namespace {

// 10 red, 5 blue, 3 green and 2 near-white pixels in a 5 x 4 image.
HGLOBAL FourColourImage() {
    std::vector<uint32_t> v;
    v.insert(v.end(), 10, PackColor(255, 0, 0));
    v.insert(v.end(), 5, PackColor(0, 0, 255));
    v.insert(v.end(), 3, PackColor(0, 255, 0));
    v.insert(v.end(), 2, PackColor(250, 250, 250));
    return MakeImage(5, 4, 24, v);
}

struct QuantizeCase {
    const char* name;
    uint16_t wanted;
    uint16_t produced;
    std::vector<Rgb> palette;
};

} // namespace

TEST(Quantize, PalettesOfTheFourColourImage) {
    LeakCheck leaks;
    const QuantizeCase cases[] = {
        // Fewer distinct keys than wanted: every key in key order.
        {"N=8", 8, 4, {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}, {}, {}, {}, {}}},
        // Distinct = N: the cut stops at 3 boxes; blue and green share a box and slot 2
        // keeps the mean of the box split last.
        {"N=4", 4, 4, {{255, 0, 0}, {0, 95, 159}, {255, 47, 47}, {255, 255, 255}}},
    };
    HGLOBAL image = FourColourImage();
    for (const QuantizeCase& c : cases) {
        for (auto quantize : {QuantizePalette, QuantizePaletteReference}) {
            uint16_t colors = c.wanted;
            HGLOBAL palette = quantize(image, 5, 4, &colors);
            EXPECT_EQ(colors, c.produced) << c.name;
            EXPECT_EQ(GlobalSize(palette), size_t{c.wanted} * 3) << c.name;
            EXPECT_EQ(PaletteEntries(palette, c.wanted), c.palette) << c.name;
            Free({&palette});
        }
    }
    Free({&image});
}

TEST(Quantize, NoSplitForTwoColours) {
    LeakCheck leaks;
    // 3 black, 1 white, N = 2: one box; its mean (red 7 -> 63), then the untouched slot.
    HGLOBAL image = MakeImage(
        2, 2, 24,
        {PackColor(0, 0, 0), PackColor(0, 0, 0), PackColor(255, 255, 255), PackColor(0, 0, 0)});
    uint16_t colors = 2;
    HGLOBAL palette = QuantizePalette(image, 2, 2, &colors);
    EXPECT_EQ(colors, 2);
    EXPECT_EQ(PaletteEntries(palette, 2), (std::vector<Rgb>{{63, 63, 63}, {0, 0, 0}}));
    Free({&image, &palette});
}

TEST(Quantize, CountersSaturateAndOneColourStaysOne) {
    LeakCheck leaks;
    // 70 000 pixels of one colour: the 24 -> 8 palette holds only that colour.
    HGLOBAL image = MakeImage(350, 200, 24, std::vector<uint32_t>(70000, PackColor(40, 80, 120)));
    HGLOBAL palette = 0;
    HGLOBAL mapped = ReduceColors(image, 350, 200, 24, 8, &palette);
    const std::vector<Rgb> entries = PaletteEntries(palette, 256);
    EXPECT_EQ(entries[0], (Rgb{47, 87, 127}));
    for (uint32_t i = 1; i < 256; ++i) {
        EXPECT_EQ(entries[i], (Rgb{0, 0, 0}));
    }
    const std::vector<uint32_t> indices = ImageValues(mapped, 350, 200, 8);
    EXPECT_EQ(std::count(indices.begin(), indices.end(), 0u), 70000);
    Free({&image, &palette, &mapped});
}

TEST(Quantize, SaturatedCountersDecideTheCut) {
    LeakCheck leaks;
    // 131 070 red pixels count 65535 like the 65535 blue ones; one green pixel.
    // Unsaturated, red would weigh twice as much (mean red 20 instead of 15).
    std::vector<uint32_t> v(131070, PackColor(255, 0, 0));
    v.insert(v.end(), 65535, PackColor(0, 0, 255));
    v.push_back(PackColor(0, 255, 0));
    for (auto quantize : {QuantizePalette, QuantizePaletteReference}) {
        HGLOBAL image = MakeImage(98303, 2, 24, v);
        uint16_t colors = 3;
        HGLOBAL palette = quantize(image, 98303, 2, &colors);
        EXPECT_EQ(colors, 3);
        // Slot 0 keeps the first box's mean 31 * 65535 / 131071 = 15 (-> 127); sorted by
        // red the list is green, blue, red and the split leaves green + blue in slot 1
        // (blue 31 * 65535 / 65536 = 30 -> 247) and red alone in slot 2.
        EXPECT_EQ(PaletteEntries(palette, 3),
                  (std::vector<Rgb>{{127, 0, 127}, {0, 0, 247}, {255, 0, 0}}));
        Free({&image, &palette});
    }
}

TEST(Quantize, FiveBitExpansion) {
    LeakCheck leaks;
    const struct {
        uint8_t in, out;
    } cases[] = {{0, 0}, {7, 0}, {8, 15}, {16, 23}, {128, 135}, {247, 247}, {248, 255}, {255, 255}};
    for (const auto& c : cases) {
        HGLOBAL image = MakeImage(1, 1, 24, {PackColor(c.in, c.in, c.in)});
        uint16_t colors = 4;
        HGLOBAL palette = QuantizePalette(image, 1, 1, &colors);
        EXPECT_EQ(colors, 1);
        EXPECT_EQ(PaletteEntries(palette, 1)[0], (Rgb{c.out, c.out, c.out})) << int{c.in};
        Free({&image, &palette});
    }
}

TEST(Quantize, EmptyImageAndZeroColours) {
    LeakCheck leaks;
    HGLOBAL image = MakeImage(4, 4, 24, std::vector<uint32_t>(16, PackColor(9, 9, 9)));
    uint16_t colors = 16;
    HGLOBAL palette = QuantizePalette(image, 0, 0, &colors);
    EXPECT_EQ(colors, 0);
    Free({&palette});
    colors = 0;
    palette = QuantizePalette(image, 4, 4, &colors);
    EXPECT_NE(palette, 0u);
    EXPECT_EQ(colors, 0);
    Free({&image, &palette});
}
