// Raster image source: the description, the output palette chosen at SOURCE_OPEN,
// and the conversion steps of SOURCE_BAND for each pair of depths and sizes.
#include <gtest/gtest.h>

#include "color/color.h"
#include "raster/raster_image_source.h"
#include "raster_fixture.h"

namespace {

using namespace rastertest;
using qv::RasterImageDescriptor;
using qv::RasterImageSource;

// Checks the raster image source by sending it the messages a band writer would send and comparing
// its answers with direct calls of the conversion functions. Picture owns the source image and
// palette blocks; Writer holds the output state, whose context points into the Picture, so the
// Picture must stay alive while messages are sent. A conversion test opens the source, which
// settles the output palette, then asks for the band, and closes last. The band handle stays with
// the source, so tests free their expected blocks but not the band.
HGLOBAL BlockOf(const Bytes& b) {
    const HGLOBAL h = GlobalAlloc(GHND, b.size());
    std::memcpy(GlobalLock(h), b.data(), b.size());
    GlobalUnlock(h);
    return h;
}

// Copies as many bytes as GlobalSize reports, so comparing two results also compares the block
// sizes and the padding at the row ends.
Bytes BytesOf(HGLOBAL h) {
    const auto* p = static_cast<const uint8_t*>(GlobalLock(h));
    Bytes b(p, p + GlobalSize(h));
    GlobalUnlock(h);
    return b;
}

// A picture at bits: 24-bit pixels of many colours, or indices cycling through the
// depth; its palette (below 24 bits) has distinct entries.
struct Picture {
    RasterImageDescriptor desc{};
    Picture(uint32_t width, uint32_t height, uint32_t bits) {
        desc.bitCount = bits;
        desc.width = width;
        desc.height = height;
        desc.widthValue = width;
        desc.heightValue = height;
        // Starts from zeros because indices below 24 bits are ORed into their bytes and must not
        // meet old bits.
        Bytes image(size_t{RowBytes(width, bits)} * height, 0);
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                uint8_t* row = image.data() + size_t{RowBytes(width, bits)} * y;
                if (bits == 24) {
                    row[3 * x] = static_cast<uint8_t>(x * 37 + y * 11);
                    row[3 * x + 1] = static_cast<uint8_t>(x * 5 + y * 59);
                    row[3 * x + 2] = static_cast<uint8_t>(255 - x * 13);
                } else {
                    // The index moves on by 3 per row and wraps at the depth: at 4 bits, x = 5 in
                    // row 4 gives 17 % 16 = 1.
                    const uint32_t v = (x + 3 * y) % (1u << bits);
                    const uint32_t bit = x * bits;
                    // Packs the leftmost pixel into the highest bits. At 4 bits, x = 3 starts at
                    // bit 12, so it goes into byte 1 with a shift of 0, the low half; at 1 bit, x
                    // = 9 goes into byte 1 with a shift of 6.
                    row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | v << (8 - bits - bit % 8));
                }
            }
        }
        desc.imageHandle = BlockOf(image);
        if (bits < 24) {
            Bytes palette(3 * (size_t{1} << bits));
            for (size_t i = 0; i < palette.size() / 3; ++i) {
                // 13 is odd, so i * 13 + 1 takes a different value modulo 256 for each of up to
                // 256 entries.
                palette[3 * i] = static_cast<uint8_t>(i * 13 + 1);
                palette[3 * i + 1] = static_cast<uint8_t>(255 - i * 7);
                palette[3 * i + 2] = static_cast<uint8_t>(i * 3);
            }
            desc.paletteHandle = BlockOf(palette);
        }
    }
    // Both blocks belong to the Picture, so the source must leave them allocated, even when the
    // band it hands out is the image handle.
    ~Picture() {
        GlobalFree(desc.imageHandle);
        if (desc.paletteHandle != 0) {
            GlobalFree(desc.paletteHandle);
        }
    }
    Bytes Palette() const { return BytesOf(desc.paletteHandle); }
};

// The band writer's side: its state and palette buffer for an output geometry.
struct Writer {
    qv::ImageSourceState state{};
    HGLOBAL paletteBlock = 0;
    Writer(Picture& picture, uint32_t width, uint32_t height, uint16_t bits) {
        state.context = &picture.desc;
        state.callback = RasterImageSource;
        state.width = width;
        state.height = height;
        state.bitCount = bits;
        // Above 8 bits there is no palette, so colors stays 0 and palette stays null.
        if (bits <= 8) {
            state.colors = static_cast<uint16_t>(1u << bits);
            paletteBlock = GlobalAlloc(GHND, 3 * size_t{state.colors});
            // The block stays locked, which keeps state.palette valid until the destructor frees
            // it.
            state.palette = static_cast<uint8_t*>(GlobalLock(paletteBlock));
        }
    }
    ~Writer() {
        if (paletteBlock != 0) {
            GlobalFree(paletteBlock);
        }
    }
    // What the result means depends on the message: SOURCE_OPEN gives the output height, or 0 on
    // refusal, and SOURCE_BAND gives a memory handle.
    uint32_t Send(uint32_t message, uintptr_t b = 0, uintptr_t c = 0) {
        return RasterImageSource(message, reinterpret_cast<uintptr_t>(&state), b, c);
    }
    uint32_t Open() {
        qv::ImageSourceRequest request{state.width, state.height, state.bitCount, state.colors,
                                       state.palette};
        return Send(qv::SOURCE_OPEN, reinterpret_cast<uintptr_t>(&request));
    }
    // Uses the colour count as it stands after the open, which can be lower than the 2^bits set at
    // construction: 16 colours give 48 bytes of a 768-byte buffer.
    Bytes OutputPalette() const {
        return Bytes(state.palette, state.palette + 3 * size_t{state.colors});
    }
    // Needs a successful open and no close yet, because sourceHandle must name a live block; the
    // caller gets a snapshot.
    qv::RasterSourceScratch Scratch() const {
        qv::RasterSourceScratch s;
        std::memcpy(&s, GlobalLock(state.sourceHandle), sizeof s);
        GlobalUnlock(state.sourceHandle);
        return s;
    }
};

TEST(RasterImageSource, DescribesInInchesWithAResolutionElseInPixels) {
    for (const uint32_t resolution : {100u, 0u}) {
        Picture picture(300, 200, 24);
        picture.desc.resolution = resolution;
        qv::ImageSourceInfo info{};
        EXPECT_EQ(RasterImageSource(qv::SOURCE_DESCRIBE, reinterpret_cast<uintptr_t>(&picture.desc),
                                    reinterpret_cast<uintptr_t>(&info), 0),
                  0u);
        // 300 pixels at 100 per inch are exactly 3.0 inches, so plain equality holds; at
        // resolution 0 the pixel count comes back undivided.
        EXPECT_EQ(info.width, resolution != 0 ? 3.0 : 300.0);
        EXPECT_EQ(info.height, resolution != 0 ? 2.0 : 200.0);
        EXPECT_EQ(info.resolution, resolution);
        EXPECT_EQ(info.pixelOrder, 1);
    }
}

TEST(RasterImageSource, TwentyFourBitsToEightQuantizesThenMaps) {
    // Counted before the inner scope, whose end destroys the Writer and the Picture, so the check
    // at the end covers their blocks as well.
    const uint32_t start = W32LiveBlocks();
    {
        Picture picture(40, 30, 24);
        Writer w(picture, 40, 30, 8);
        EXPECT_EQ(w.Open(), 30u);
        uint16_t n = 256;
        const HGLOBAL expected = QuantizePalette(picture.desc.imageHandle, 40, 30, &n);
        EXPECT_EQ(w.state.colors, n);
        const Bytes palette = BytesOf(expected);
        // Compares 3 * n bytes, so anything the block holds past the n entries does not count.
        EXPECT_EQ(w.OutputPalette(), Bytes(palette.begin(), palette.begin() + 3 * n));
        EXPECT_EQ(BytesOf(w.Scratch().targetPalette), w.OutputPalette());

        const HGLOBAL band = w.Send(qv::SOURCE_BAND, 0, 30);
        ASSERT_NE(band, 0u);
        const HGLOBAL mapped =
            MapToPalette(picture.desc.imageHandle, 40, 30, 24, 8, 0, expected, n);
        EXPECT_EQ(BytesOf(band), BytesOf(mapped));
        // The source remembers the band it made, and SOURCE_CLOSE has to free it. The test frees
        // just its own two blocks, so a band left over would show in the live count.
        EXPECT_EQ(w.Scratch().convertedImage, band);
        GlobalFree(mapped);
        GlobalFree(expected);
        EXPECT_EQ(w.Send(qv::SOURCE_CLOSE), 1u);
    }
    EXPECT_EQ(W32LiveBlocks(), start);
}

TEST(RasterImageSource, ReductionsBelowEightBitsDither) {
    for (const uint16_t t : {uint16_t{4}, uint16_t{1}}) {
        for (const uint32_t s : {24u, 8u}) {
            SCOPED_TRACE(std::to_string(s) + " to " + std::to_string(t) + " bits");
            // 17 pixels at 1 bit take two whole bytes and one bit more, so these rows end inside a
            // byte.
            Picture picture(17, 9, s);
            Writer w(picture, 17, 9, t);
            ASSERT_EQ(w.Open(), 9u);
            HGLOBAL palette = 0;
            uint16_t n = 0;
            PrepareDitherPalette(picture.desc.imageHandle, 17, 9, static_cast<int16_t>(s),
                                 static_cast<int16_t>(t), picture.desc.paletteHandle, &palette, &n);
            EXPECT_EQ(w.state.colors, n);
            const Bytes p = BytesOf(palette);
            EXPECT_EQ(w.OutputPalette(), Bytes(p.begin(), p.begin() + 3 * n));
            const HGLOBAL dithered =
                DitherWithPalette(picture.desc.imageHandle, 17, 9, static_cast<int16_t>(s),
                                  static_cast<int16_t>(t), picture.desc.paletteHandle, palette, n);
            // With both band arguments at 0 the whole image is still expected, as with 0 and 30 in
            // the 8-bit test above.
            EXPECT_EQ(BytesOf(w.Send(qv::SOURCE_BAND)), BytesOf(dithered));
            GlobalFree(dithered);
            GlobalFree(palette);
            w.Send(qv::SOURCE_CLOSE);
        }
    }
}

TEST(RasterImageSource, PaletteImagesExpandOrKeepTheirPalette) {
    {
        // 8 bits to 24: no palette; every pixel becomes its palette colour.
        Picture picture(5, 3, 8);
        Writer w(picture, 5, 3, 24);
        ASSERT_EQ(w.Open(), 3u);
        EXPECT_EQ(w.Scratch().targetPalette, 0u);
        const Bytes out = BytesOf(w.Send(qv::SOURCE_BAND));
        const Bytes in = BytesOf(picture.desc.imageHandle);
        const Bytes pal = picture.Palette();
        for (uint32_t y = 0; y < 3; ++y) {
            for (uint32_t x = 0; x < 5; ++x) {
                // Pixel (4, 2) has index 4 + 3 * 2 = 10, so its output bytes must be palette entry
                // 10: 131, 185, 30.
                const uint8_t index = in[RowBytes(5, 8) * y + x];
                const size_t at = RowBytes(5, 24) * y + 3 * x;
                EXPECT_EQ((Bytes{out[at], out[at + 1], out[at + 2]}),
                          Bytes(pal.begin() + 3 * index, pal.begin() + 3 * index + 3));
            }
        }
        w.Send(qv::SOURCE_CLOSE);
    }
    {
        // 4 bits to 8: the 16 entries start the palette; the other 240 stay zero.
        Picture picture(6, 2, 4);
        Writer w(picture, 6, 2, 8);
        // Zeroed so that a write past the 16 entries would show in the check of bytes 48 to 767.
        std::memset(w.state.palette, 0, 768);
        ASSERT_EQ(w.Open(), 2u);
        EXPECT_EQ(w.state.colors, 16);
        EXPECT_EQ(w.OutputPalette(), picture.Palette());
        EXPECT_EQ(Bytes(w.state.palette + 48, w.state.palette + 768), Bytes(720, 0));
        const Bytes out = BytesOf(w.Send(qv::SOURCE_BAND));
        const Bytes in = BytesOf(picture.desc.imageHandle);
        for (uint32_t x = 0; x < 6; ++x) {
            // Even x sits in the high half of its byte. The first row alone is read, so no row
            // offset is needed.
            const uint32_t index = (in[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 15;
            EXPECT_EQ(out[x], index) << x; // distinct entries map to themselves
        }
        w.Send(qv::SOURCE_CLOSE);
    }
}

TEST(RasterImageSource, SameSizeAndDepthHandsBackTheImageItself) {
    Picture picture(7, 4, 24);
    Writer w(picture, 7, 4, 24);
    ASSERT_EQ(w.Open(), 4u);
    EXPECT_EQ(w.Send(qv::SOURCE_BAND), picture.desc.imageHandle);
    // No conversion took place, so SOURCE_CLOSE has no band to free; the image block still belongs
    // to the Picture.
    EXPECT_EQ(w.Scratch().convertedImage, 0u);
    w.Send(qv::SOURCE_CLOSE);
}

TEST(RasterImageSource, ResamplesOnceToTheOutputSize) {
    // The cases shrink the width while growing the height, grow both, and shrink both.
    const struct {
        uint32_t sw, sh, tw, th;
    } cases[] = {{8, 2, 4, 6}, {3, 3, 6, 5}, {10, 10, 5, 5}};
    for (const auto& c : cases) {
        Picture picture(c.sw, c.sh, 24);
        Writer w(picture, c.tw, c.th, 24);
        ASSERT_EQ(w.Open(), c.th);
        const HGLOBAL expected =
            ResampleImage(picture.desc.imageHandle, 24, c.sw, c.sh, c.tw, c.th);
        EXPECT_EQ(BytesOf(w.Send(qv::SOURCE_BAND)), BytesOf(expected))
            << c.sw << "x" << c.sh << " to " << c.tw << "x" << c.th;
        GlobalFree(expected);
        w.Send(qv::SOURCE_CLOSE);
    }
}

TEST(RasterImageSource, UnsupportedDepthsAndMissingScratchDeliverNothing) {
    Picture picture(4, 4, 24);
    // The depth is changed after construction, so the image block itself still holds 24-bit
    // pixels.
    picture.desc.bitCount = 16;
    Writer w(picture, 4, 4, 24);
    EXPECT_EQ(w.Open(), 0u);
    EXPECT_EQ(w.Send(qv::SOURCE_CLOSE), 1u);

    picture.desc.bitCount = 24;
    Writer again(picture, 4, 4, 24);
    // Makes the next allocation fail. The Writer is built before this, so the failure falls on the
    // source's open.
    W32SetAllocFailure(1);
    EXPECT_EQ(again.Open(), 0u);
    W32SetAllocFailure(0);
    EXPECT_EQ(again.state.sourceHandle, 0u);
    EXPECT_EQ(again.Send(qv::SOURCE_CLOSE), 1u);
    EXPECT_EQ(again.Send(99), 0u);
}

} // namespace
