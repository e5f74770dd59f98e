// Picture setup: units to resolution, the palette command, the area and extent
// queries, and the five color translations.
#include <gtest/gtest.h>

#include "raster/raster_driver.h"
#include "raster_fixture.h"

namespace {

using namespace rastertest;

// Sends the setup commands of a raster drawing and checks what they leave in the raster state, the
// reply buffer and the record itself. The fixture opens a drawing and sends the commands that
// bring it to state 4 before each of its tests, because commands sent outside their states do
// nothing; the palette test moves on to state 8. TranslateColors is also called directly, without
// a drawing.
class PictureSetup : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(d.Open(setup.handle(), ""), 0);
        d.Send(OP_OPEN_OUTPUT);
        d.Send(OP_ENTER_STATE_4);
    }
    // Declared before the drawing, so it is destroyed after it.
    SetupBlock setup;
    Drawing d;
};

TEST_F(PictureSetup, UnitsGiveTheRoundedResolution) {
    const struct {
        int16_t mode;
        double mm;
        uint32_t resolution; // after resolution was 7
    } cases[] = {
        {1, 0.254, 100}, {1, 0.1, 254},  {1, 0.5, 51},   {1, 0.0, 0},
        {0, 0.254, 0},   {2, 0.254, 0},  {3, 0.254, 7},  {-1, 0.254, 7},
        {1, 300.0, 0},   {1, -0.254, 0}, {1, 1e-300, 0},
    };
    for (const auto& c : cases) {
        // Preset to 7 so that a mode that leaves the value alone differs from one that sets 0.
        // Mode 1 gives 25.4 / mm rounded: 0.5 mm gives 50.8, so 51.
        d.rs().resolution = 7;
        EXPECT_EQ(d.Send(Units(c.mode, c.mm)), 0);
        EXPECT_EQ(d.rs().resolution, c.resolution) << "mode " << c.mode << ", " << c.mm << " mm";
    }
}

TEST_F(PictureSetup, ExtentAndAreaComeBackThroughTheQueries) {
    EXPECT_EQ(d.Send(OP_GET_EXTENT), 0);
    EXPECT_EQ(d.Reply(), Bytes(48, 0)); // right after the open
    d.Send(Extent(1, 2, 4, 5, 3, 6));
    Bytes area = Command(OP_SET_AREA, 48);
    const double items[6] = {10, 11, 12, 13, 14, 15};
    std::memcpy(area.data() + 16, items, sizeof items);
    d.Send(area);
    d.Send(OP_GET_EXTENT);
    d.Send(OP_GET_AREA);
    const Bytes reply = d.Reply();
    ASSERT_EQ(reply.size(), 3 * 48u);
    double got[12];
    // Skips the 48 bytes of the first query, as replies are appended.
    std::memcpy(got, reply.data() + 48, sizeof got);
    // The area sent as 10 to 15 comes back as items 0, 4, 1 and 3, with 0 in the third place of
    // both corners; 12 and 15 are dropped.
    const double expected[12] = {1, 2, 3, 4, 5, 6, 10, 14, 0, 11, 13, 0};
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(got[i], expected[i]) << "item " << i;
    }
    EXPECT_EQ(d.rs().area[2], 0.0);
    EXPECT_EQ(d.rs().area[5], 0.0);
}

TEST_F(PictureSetup, PaletteStoresWhatFitsAndTranslatesEveryEntry) {
    d.Send(OP_ENTER_STATE_8);
    d.rs().colorTranslation = 1;
    Bytes entries;
    for (int i = 0; i < 10; ++i) {
        entries.insert(entries.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)});
    }
    Bytes record = Palette(250, entries);
    EXPECT_EQ(d.Send(record), 0);
    // Hand the same record in by address to see it translated in place.
    Bytes again = Palette(250, entries);
    d.entry()(0, qv::DD_COMMAND, again.data(), 0);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(again[20 + 3 * i], 255 - i) << "record entry " << i;
    }
    // 250 + 10 passes the 256 entries, so just 250 to 255 are stored, although all ten were
    // translated in the record.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(d.rs().palette[3 * (250 + i)], 255 - i);
        EXPECT_EQ(d.rs().palette[3 * (250 + i) + 2], 255 - 3 * i);
    }
    EXPECT_EQ(d.rs().palette[3 * 249], 0); // below the first index: untouched

    // L = 2 (no entries), L = 4 (n = 0), first index 256: nothing stored.
    d.rs().colorTranslation = 0;
    for (const auto& [length, first] : {std::pair{2u, 0u}, {4u, 0u}, {5u, 256u}}) {
        Bytes r = Palette(first, {9, 9, 9, 9, 9, 9});
        Put(r, 4, length);
        d.Send(r);
    }
    EXPECT_EQ(d.rs().palette[0], 0);
    EXPECT_EQ(d.rs().palette[3], 0);
}

// Mode 3 results match weights of 0.3, 0.6 and 0.1 with the fraction cut: 76.5 gives 76. Mode 4 is
// its inverse, 255 - 76 = 179.
TEST(TranslateColors, EachModeOnItsCases) {
    const struct {
        uint32_t mode;
        uint8_t in[3];
        uint8_t out[3];
    } cases[] = {
        {0, {1, 2, 3}, {1, 2, 3}},
        {1, {0, 100, 255}, {255, 155, 0}},
        {2, {100, 105, 110}, {155, 150, 145}},
        {2, {100, 111, 100}, {100, 111, 100}},
        {2, {0, 10, 20}, {0, 10, 20}}, // |b0 - b2| = 20
        {3, {255, 0, 0}, {76, 76, 76}},
        {3, {0, 255, 0}, {153, 153, 153}},
        {3, {0, 0, 255}, {25, 25, 25}},
        {4, {255, 255, 255}, {0, 0, 0}},
        {4, {255, 0, 0}, {179, 179, 179}},
        {5, {1, 2, 3}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        uint8_t e[6] = {c.in[0], c.in[1], c.in[2], 7, 8, 9};
        qv::TranslateColors(1, e, c.mode);
        EXPECT_EQ((Bytes{e[0], e[1], e[2]}), (Bytes{c.out[0], c.out[1], c.out[2]}))
            << "mode " << c.mode;
        EXPECT_EQ(e[3], 7); // only count entries change
    }
    uint8_t e[3] = {1, 2, 3};
    // A count of -1 or 0 changes nothing; mode 1 would have turned the 1 into 254.
    qv::TranslateColors(-1, e, 1);
    qv::TranslateColors(0, e, 1);
    EXPECT_EQ(e[0], 1);
}

} // namespace
