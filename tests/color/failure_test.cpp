// Allocation failures: every allocation of each conversion fails in turn. No crash,
// no leaked block, and the result is either none (no image, no palette) or exactly
// the result of a run without failures; a quantization that runs out of memory
// fails its conversion rather than handing out a palette it never computed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "color_fixtures.h"

using namespace qv::test;

namespace {

// Each test wraps a conversion in a closure that makes its output anew on every call, copies the
// bytes out and frees the blocks, so it can be repeated. RunWithFailures calls it once for the
// expected bytes, once to count allocations, then once per allocation with that one made to fail.
// The closures read their inputs from a Fixture, which must outlive them. Fast and plain forms are
// each held to their own clean result, not to each other's.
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

// Takes ownership of both handles: the bytes are copied first, then the blocks are freed, so
// neither handle may belong to the fixture.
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
        // A fresh copy of the handle for each run, because the conversion overwrites it. Take
        // frees what is left there, so the conversion must have replaced f.palette with a new
        // palette or 0.
        HGLOBAL palette = from <= 8 ? f.palette : 0;
        HGLOBAL out = reference ? ReduceColorsReference(image, 9, 5, from, to, &palette)
                                : ReduceColors(image, 9, 5, from, to, &palette);
        return Take(out, palette);
    };
}

void RunWithFailures(const char* name, const Operation& op) {
    const Result clean = op();
    ASSERT_TRUE(clean.made) << name;
    const uint32_t before = W32AllocCount();
    op();
    const uint32_t allocations = W32AllocCount() - before;
    ASSERT_GT(allocations, 0u) << name;
    uint32_t failed = 0;
    for (uint32_t n = 1; n <= allocations; ++n) {
        const uint32_t live = W32LiveBlocks();
        W32SetAllocFailure(n);
        const Result r = op();
        // Switched off before the checks, so that a failure the run never reached can't strike a
        // later allocation.
        W32SetAllocFailure(0);
        EXPECT_EQ(W32LiveBlocks(), live) << name << ": allocation " << n << " leaked";
        if (!r.made) {
            ++failed;
            continue;
        }
        // A run may survive a lost allocation, but then nothing may differ: an image without the
        // palette that the clean run had counts as made and fails here.
        EXPECT_TRUE(r.image == clean.image && r.palette == clean.palette)
            << name << ": allocation " << n << " changed the result";
    }
    // Guards the test itself: if the injected failures had no effect, every run would match and
    // the loop alone would pass.
    EXPECT_GT(failed, 0u) << name << ": no allocation failure reached the caller";
}

} // namespace

TEST(AllocationFailure, EveryConversionFailsCleanly) {
    LeakCheck leaks;
    Fixture f;
    const struct {
        const char* name;
        HGLOBAL Fixture::*image;
        int16_t from, to;
    } cases[] = {
        {"24->8", &Fixture::rgb, 24, 8},   {"24->4", &Fixture::rgb, 24, 4},
        {"24->1", &Fixture::rgb, 24, 1},   {"8->4", &Fixture::indexed, 8, 4},
        {"8->1", &Fixture::indexed, 8, 1}, {"4->1", &Fixture::nibbles, 4, 1},
        {"4->8", &Fixture::nibbles, 4, 8}, {"8->24", &Fixture::indexed, 8, 24},
        {"24->24", &Fixture::rgb, 24, 24},
    };
    for (const auto& c : cases) {
        for (bool reference : {false, true}) {
            RunWithFailures(c.name, Reduce(f, f.*(c.image), c.from, c.to, reference));
        }
    }
}

TEST(AllocationFailure, ResamplingAndPaletteSteps) {
    LeakCheck leaks;
    Fixture f;
    RunWithFailures("resample 24", [&] { return Take(ResampleImage(f.rgb, 24, 9, 5, 4, 11), 0); });
    RunWithFailures("resample 4 plain",
                    [&] { return Take(ResampleImageReference(f.nibbles, 4, 9, 5, 13, 2), 0); });
    // 45 distinct keys: 16 wanted runs the cut, 64 wanted lists every key.
    for (auto quantize : {QuantizePalette, QuantizePaletteReference}) {
        for (const uint16_t wanted : {uint16_t{16}, uint16_t{64}}) {
            RunWithFailures("quantize", [&] {
                uint16_t n = wanted;
                const HGLOBAL palette = quantize(f.rgb, 9, 5, &n);
                // The count is both input and output: 16 wanted gives min(16, 45) = 16, 64 wanted
                // gives 45, and a failed call must leave it as it was.
                EXPECT_EQ(n, palette != 0 ? std::min<uint16_t>(wanted, 45) : wanted);
                return Take(0, palette);
            });
        }
    }
    RunWithFailures("prepare + dither", [&] {
        HGLOBAL palette = 0;
        uint16_t n = 0;
        PrepareDitherPalette(f.indexed, 9, 5, 8, 4, f.palette, &palette, &n);
        HGLOBAL out = DitherWithPalette(f.indexed, 9, 5, 8, 4, f.palette, palette, n);
        // A palette prepared before the dither failed is dropped here; returned alone it would
        // count as made and differ from the clean result.
        if (out == 0) {
            GlobalFree(palette);
            palette = 0;
        }
        return Take(out, palette);
    });
}

// An image block smaller than its rows gives no palette at all, never a black one.
TEST(AllocationFailure, QuantizingAShortImageGivesNoPalette) {
    LeakCheck leaks;
    HGLOBAL image = MakeImage(4, 4, 24, std::vector<uint32_t>(16, PackColor(200, 10, 10)));
    for (auto quantize : {QuantizePalette, QuantizePaletteReference}) {
        uint16_t n = 8;
        // Rows of 4 pixels take 12 bytes, so 4 x 5 needs 60 where the image was made with 48.
        EXPECT_EQ(quantize(image, 4, 5, &n), 0u);
        EXPECT_EQ(n, 8u);
        EXPECT_EQ(quantize(0, 4, 4, &n), 0u);
    }
    Free({&image});
}
