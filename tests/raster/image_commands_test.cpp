// Raster image commands: the width clipped to the extent, the row order with and
// against the extent, row strides per depth, 24-bit translation, bands held
// elsewhere, surplus rows, missing buffers, and the single-band path.
#include <gtest/gtest.h>

#include "platform/result_codes.h"
#include "raster/raster_driver.h"
#include "raster_fixture.h"

namespace {

using namespace rastertest;

class ImageCommands : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(d.Open(setup.handle(), ""), 0); }
    // Opens the output and reaches state 8 with the given extent.
    void Begin(double x0, double y0, double x1, double y1) {
        d.Send(OP_OPEN_OUTPUT);
        d.Send(OP_ENTER_STATE_4);
        d.Send(Extent(x0, y0, x1, y1));
        d.Send(OP_ENTER_STATE_8);
    }
    SetupBlock setup;
    Drawing d;
};

// Rows of one byte per pixel whose bytes are the row's tag.
Bytes TaggedRows(uint32_t width, std::initializer_list<uint8_t> tags) {
    const uint32_t rb = RowBytes(width, 8);
    Bytes b;
    for (uint8_t t : tags) {
        b.insert(b.end(), rb, t);
    }
    return b;
}

TEST_F(ImageCommands, WidthIsClippedToTheExtent) {
    const struct {
        double x0, x1;
        uint32_t imageWidth;
    } cases[] = {{0, 99, 100}, {10.7, 0.2, 11}, {0, 200, 120}, {-3.9, 3.9, 7}, {5, 5, 1}};
    for (const auto& c : cases) {
        Begin(c.x0, 0, c.x1, 1);
        d.Send(ImageBegin(120, 2, 24, 2));
        EXPECT_EQ(d.rs().imageWidth, c.imageWidth) << c.x0 << " .. " << c.x1;
        EXPECT_EQ(d.rs().imageHeight, 2u);
        EXPECT_EQ(GlobalSize(d.rs().imageHandle), 2u * RowBytes(c.imageWidth, 24));
        d.Send(OP_ENTER_STATE_16);
        d.Send(OP_CLOSE_OUTPUT);
    }
}

TEST_F(ImageCommands, RowsFollowTheExtentsDirection) {
    const struct {
        const char* name;
        double ey0, ey1, by0, by1;
        Bytes rows; // buffer rows 0..3 after bands (1, 2) and (3, 4)
    } cases[] = {
        {"with, y up", 0, 3, 0, 1, {1, 2, 3, 4}},
        {"against, y up", 0, 3, 1, 0, {4, 3, 2, 1}},
        {"against, y down", 3, 0, 0, 1, {4, 3, 2, 1}},
        {"with, y down", 3, 0, 1, 0, {1, 2, 3, 4}},
        {"equal band ys count as with", 0, 3, 1, 1, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Begin(0, c.ey0, 2, c.ey1);
        d.Send(ImageBegin(3, 4, 8));
        d.Send(Band(c.by0, c.by1, 3, 2, 8, TaggedRows(3, {1, 2})));
        d.Send(Band(c.by0, c.by1, 3, 2, 8, TaggedRows(3, {3, 4})));
        // A fifth row once the image is full is dropped, in either direction.
        d.Send(Band(c.by0, c.by1, 3, 1, 8, TaggedRows(3, {9})));
        const Bytes image = d.ImageBytes();
        ASSERT_EQ(image.size(), 16u); // 8-bit width 3: rows 4 bytes apart
        for (size_t r = 0; r < 4; ++r) {
            EXPECT_EQ(image[4 * r], c.rows[r]) << "buffer row " << r;
            EXPECT_EQ(image[4 * r + 2], c.rows[r]);
        }
        d.Send(ImageEnd());
        d.Send(OP_ENTER_STATE_16);
        d.Send(OP_CLOSE_OUTPUT);
    }
}

TEST_F(ImageCommands, RowStridesAndBandsHeldElsewhere) {
    const struct {
        uint32_t width;
        int32_t bits;
        uint32_t stride;
    } cases[] = {{3, 8, 4}, {33, 1, 8}, {5, 24, 16}, {33, -32768, 8}, {7, -4, 4}};
    for (const auto& c : cases) {
        Begin(0, 0, c.width - 1, 1);
        const uint32_t b = c.bits == -32768 ? 1 : static_cast<uint32_t>(std::abs(c.bits));
        d.Send(ImageBegin(c.width, 2, static_cast<int32_t>(b)));
        Bytes rows(2 * c.stride);
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i] = static_cast<uint8_t>(i + 1);
        }
        EXPECT_EQ(d.Send(Band(0, 1, c.width, 2, c.bits, rows)), 0);
        EXPECT_EQ(d.ImageBytes(), rows) << c.width << " x " << c.bits;
        d.Send(OP_ENTER_STATE_16);
        d.Send(OP_CLOSE_OUTPUT);
    }
}

TEST_F(ImageCommands, WideBandsAreCutAtTheirRowsAndTranslatedAt24Bits) {
    d.rs().colorTranslation = 3; // gray
    Begin(0, 0, 1, 1);           // two pixels wide
    d.Send(ImageBegin(4, 2, 24));
    EXPECT_EQ(d.rs().imageWidth, 2u);
    Bytes rows(2 * RowBytes(4, 24), 0); // two rows of four pixels, 12 bytes apart
    const uint8_t red[3] = {255, 0, 0};
    const uint8_t blue[3] = {0, 0, 255};
    for (int x = 0; x < 4; ++x) {
        std::memcpy(&rows[3 * x], red, 3);
        std::memcpy(&rows[12 + 3 * x], blue, 3);
    }
    d.Send(Band(0, 1, 4, 2, 24, rows));
    // Each row copies D = 8 bytes (two pixels and two bytes of the third, untranslated).
    const Bytes expect = {76, 76, 76, 76, 76, 76, 255, 0, 25, 25, 25, 25, 25, 25, 0, 0};
    EXPECT_EQ(d.ImageBytes(), expect);

    // An 8-bit band is copied unchanged (its palette carries the translation).
    d.Send(ImageBegin(2, 1, 8));
    d.Send(Band(0, 1, 2, 1, 8, {200, 100, 0, 0}));
    EXPECT_EQ(d.ImageBytes(), (Bytes{200, 100, 0, 0}));
}

TEST_F(ImageCommands, BandsOfAnotherDepthStayInsideTheirRow) {
    Begin(0, 0, 7, 1);
    d.Send(ImageBegin(8, 2, 1)); // rows of 4 bytes
    const Bytes wide(2 * RowBytes(8, 24), 0xAB);
    d.Send(Band(0, 1, 8, 2, 24, wide));
    EXPECT_EQ(d.ImageBytes(), Bytes(8, 0xAB));
}

TEST_F(ImageCommands, MissingBuffersAndEndsWithoutBegin) {
    Begin(0, 0, 3, 1);
    // IMAGE_END without IMAGE_BEGIN: nothing written, the writer's 27 recorded.
    EXPECT_EQ(d.Send(ImageEnd()), qv::ERR_WRITE_SETUP);
    // A buffer that cannot be had: the bands report 300, IMAGE_END 27.
    W32SetAllocFailure(1);
    d.Send(ImageBegin(4, 2, 24));
    W32SetAllocFailure(0);
    EXPECT_EQ(d.rs().imageHandle, 0u);
    EXPECT_EQ(d.Send(Band(0, 1, 4, 1, 24, Bytes(12, 1))), qv::ERR_MEMORY);
    EXPECT_EQ(d.Send(ImageEnd()), qv::ERR_WRITE_SETUP);
    // A picture of no pixels is no picture either.
    d.Send(ImageBegin(0, 0, 24));
    EXPECT_EQ(d.Send(ImageEnd()), qv::ERR_WRITE_SETUP);
}

TEST(SingleBand, RowsAreWrittenInTheBandsOrientation) {
    for (const bool against : {false, true}) {
        SCOPED_TRACE(against ? "against the extent" : "with the extent");
        Settings s;
        s.colorFormat = qv::kFormat256;
        SetupBlock setup(s);
        StatusProbe probe;
        Drawing d;
        ASSERT_EQ(d.Open(setup.handle(), "", &probe), 0);
        d.ToImageState(3, 2);
        Bytes palette;
        for (int i = 0; i < 256; ++i) {
            palette.insert(palette.end(), {uint8_t(i), uint8_t(i / 2), uint8_t(255 - i)});
        }
        d.Send(Palette(0, palette));
        // Rows as sent: tags 1 then 2. With the extent the first row is the bottom one.
        EXPECT_EQ(d.Send(Band(against ? 1 : 0, against ? 0 : 1, 3, 2, 8, TaggedRows(3, {1, 2}))),
                  0);
        EXPECT_EQ(d.rs().imageHandle, 0u);
        EXPECT_EQ(d.Send(OP_CLOSE_OUTPUT), 0);
        const HGLOBAL block = probe.record.picture[0];
        ASSERT_NE(block, 0u);
        const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
        const Bytes file(p, p + GlobalSize(block));
        GlobalUnlock(block);
        GlobalFree(block);
        ASSERT_EQ(file.size(), 14u + 40 + 1024 + 8);
        EXPECT_EQ(Le32(file, 18), 3u);
        EXPECT_EQ(Le32(file, 22), 2u);
        const size_t bits = Le32(file, 10);
        const Bytes bottom = {uint8_t(against ? 2 : 1), uint8_t(against ? 2 : 1),
                              uint8_t(against ? 2 : 1)};
        EXPECT_EQ(Bytes(file.begin() + bits, file.begin() + bits + 3), bottom);
        EXPECT_EQ(file[bits + 4], against ? 1 : 2);
    }
}

TEST(SingleBand, ABandOfNothingOrWithoutMemoryFails) {
    SetupBlock setup;
    Drawing d;
    ASSERT_EQ(d.Open(setup.handle(), ""), 0);
    d.ToImageState(3, 2);
    EXPECT_EQ(d.Send(Band(0, 1, 3, 0, 24, {})), qv::ERR_WRITE_SETUP);
    W32SetAllocFailure(1);
    EXPECT_EQ(d.Send(Band(0, 1, 3, 1, 24, Bytes(12, 1))), qv::ERR_MEMORY);
    W32SetAllocFailure(0);
    EXPECT_EQ(d.rs().imageHandle, 0u);
}

} // namespace
