// Allocation failures: every allocation of each conversion fails in turn. No crash,
// no leaked block, and the result is either none or exactly the result of a run
// without failures, except where a failed quantization is documented to leave its
// palette entries black.
#include <gtest/gtest.h>

#include <functional>

#include "color_fixtures.h"

using namespace qv::test;

namespace {

struct Result {
    std::vector<uint8_t> image;
    std::vector<uint8_t> palette;
    bool made = false;
};

using Operation = std::function<Result()>;

struct Fixture {
    HGLOBAL rgb = 0;     // 24-bit 9 x 5
    HGLOBAL indexed = 0; // 8-bit 9 x 5
    HGLOBAL nibbles = 0; // 4-bit 9 x 5
    HGLOBAL palette = 0; // 256 entries
    Fixture() {
        std::vector<uint32_t> v(45), idx(45), nib(45);
        std::vector<Rgb> entries;
        for (uint32_t i = 0; i < 45; ++i) {
            v[i] = PackColor(uint8_t(i * 29), uint8_t(i * 13 + 7), uint8_t(200 - i * 3));
            idx[i] = (i * 11) % 256;
            nib[i] = i % 16;
        }
        for (uint32_t i = 0; i < 256; ++i) {
            entries.push_back(Rgb{uint8_t(i), uint8_t(i * 3), uint8_t(255 - i)});
        }
        rgb = MakeImage(9, 5, 24, v);
        indexed = MakeImage(9, 5, 8, idx);
        nibbles = MakeImage(9, 5, 4, nib);
        palette = MakePalette(entries);
    }
    ~Fixture() { Free({&rgb, &indexed, &nibbles, &palette}); }
};

Result Take(HGLOBAL image, HGLOBAL palette) {
    Result r;
    r.made = image != 0 || palette != 0;
    r.image = BlockBytes(image);
    r.palette = BlockBytes(palette);
    GlobalFree(image);
    GlobalFree(palette);
    return r;
}

Operation Reduce(const Fixture& f, HGLOBAL image, int16_t from, int16_t to, bool reference) {
    return [&f, image, from, to, reference] {
        HGLOBAL palette = from <= 8 ? f.palette : 0;
        HGLOBAL out = reference ? ReduceColorsReference(image, 9, 5, from, to, &palette)
                                : ReduceColors(image, 9, 5, from, to, &palette);
        return Take(out, palette);
    };
}

// True when every entry of the palette that came from the quantizer is black.
bool QuantizedEntriesBlack(const std::vector<uint8_t>& palette, size_t quantized) {
    for (size_t i = 0; i < 3 * quantized && i < palette.size(); ++i) {
        if (palette[i] != 0) {
            return false;
        }
    }
    return true;
}

void RunWithFailures(const char* name, const Operation& op, size_t quantizedEntries) {
    const Result clean = op();
    ASSERT_TRUE(clean.made) << name;
    const uint32_t before = W32AllocCount();
    op();
    const uint32_t allocations = W32AllocCount() - before;
    ASSERT_GT(allocations, 0u) << name;
    for (uint32_t n = 1; n <= allocations; ++n) {
        const uint32_t live = W32LiveBlocks();
        W32SetAllocFailure(n);
        const Result r = op();
        W32SetAllocFailure(0);
        EXPECT_EQ(W32LiveBlocks(), live) << name << ": allocation " << n << " leaked";
        if (!r.made) {
            EXPECT_TRUE(r.palette.empty()) << name << ": allocation " << n;
            continue;
        }
        if (r.image == clean.image && r.palette == clean.palette) {
            continue;
        }
        EXPECT_GT(quantizedEntries, 0u) << name << ": allocation " << n << " changed the result";
        EXPECT_TRUE(QuantizedEntriesBlack(r.palette, quantizedEntries))
            << name << ": allocation " << n;
    }
}

} // namespace

TEST(AllocationFailure, EveryConversionFailsCleanly) {
    LeakCheck leaks;
    Fixture f;
    const struct {
        const char* name;
        HGLOBAL Fixture::*image;
        int16_t from, to;
        size_t quantized; // palette entries a failed quantization leaves black
    } cases[] = {
        {"24->8", &Fixture::rgb, 24, 8, 256}, {"24->4", &Fixture::rgb, 24, 4, 8},
        {"24->1", &Fixture::rgb, 24, 1, 0},   {"8->4", &Fixture::indexed, 8, 4, 8},
        {"8->1", &Fixture::indexed, 8, 1, 0}, {"4->1", &Fixture::nibbles, 4, 1, 0},
        {"4->8", &Fixture::nibbles, 4, 8, 0}, {"8->24", &Fixture::indexed, 8, 24, 0},
        {"24->24", &Fixture::rgb, 24, 24, 0},
    };
    for (const auto& c : cases) {
        for (bool reference : {false, true}) {
            RunWithFailures(c.name, Reduce(f, f.*(c.image), c.from, c.to, reference), c.quantized);
        }
    }
}

TEST(AllocationFailure, ResamplingAndPaletteSteps) {
    LeakCheck leaks;
    Fixture f;
    RunWithFailures(
        "resample 24", [&] { return Take(ResampleImage(f.rgb, 24, 9, 5, 4, 11), 0); }, 0);
    RunWithFailures(
        "resample 4 plain",
        [&] { return Take(ResampleImageReference(f.nibbles, 4, 9, 5, 13, 2), 0); }, 0);
    RunWithFailures(
        "quantize",
        [&] {
            uint16_t n = 16;
            return Take(0, QuantizePalette(f.rgb, 9, 5, &n));
        },
        16);
    RunWithFailures(
        "prepare + dither",
        [&] {
            HGLOBAL palette = 0;
            uint16_t n = 0;
            PrepareDitherPalette(f.indexed, 9, 5, 8, 4, f.palette, &palette, &n);
            HGLOBAL out = DitherWithPalette(f.indexed, 9, 5, 8, 4, f.palette, palette, n);
            if (out == 0) {
                GlobalFree(palette);
                palette = 0;
            }
            return Take(out, palette);
        },
        8);
}
