// Band writer: the even height, band splitting and progress, stop requests, the
// 24-bit path, what the source delivers wrong, and every allocation failing in turn.
#include <gtest/gtest.h>

#include "bmp/band_writer.h"
#include "bmp_fixture.h"
#include "platform/result_codes.h"
#include "test_source.h"

namespace {

using bmptest::Bytes;
using bmptest::EncoderJob;
using bmptest::Le32;
using bmptest::Output;
using bmptest::Settings;
using bmptest::StatusProbe;
using bmptest::TestPicture;

// The result and the bytes are kept side by side because a failed run can still have written part
// of a file.
struct Written {
    int32_t result = 0;
    Bytes file;
};

// Runs one whole encoding with a job and stream of its own. The collecting callback delivers the
// bytes at Close, so the file is taken only after that, and for failed runs too. The picture
// belongs to the caller, who reads the recorded requests, bands and messages from it afterwards.
Written Write(const Settings& s, TestPicture* picture, StatusProbe* probe = nullptr) {
    EncoderJob setup(s);
    setup.job().statusRecord = probe != nullptr ? &probe->record : nullptr;
    Output out;
    Written run;
    run.result = qv::WriteBandedPicture(setup.get(), out.stream(), picture, &TestPicture::Source);
    run.file = out.Close();
    return run;
}

Settings Format(uint32_t colorFormat, uint32_t compression = qv::kCompressNone) {
    Settings s;
    s.colorFormat = colorFormat;
    s.compression = compression;
    return s; // no resolution: the source's pixels are the output's
}

TEST(BandWriter, OddHeightBecomesEven) {
    TestPicture picture;
    picture.width = 10;
    picture.height = 75.0;
    const Written run = Write(Format(qv::kFormat24), &picture);
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(picture.request.height, 76u);
    EXPECT_EQ(picture.request.width, 10u);
    // Offset 22 is the height field: 14 bytes of file header, then 8 into the info header.
    EXPECT_EQ(Le32(run.file, 22), 76u);
    // Ten pixels of three bytes make 30, padded to 32 because bitmap rows end on a multiple of
    // four.
    EXPECT_EQ(run.file.size(), 54u + 32u * 76u);
    // 75.5 truncates to 75 first, then becomes 76 as well.
    picture = {};
    picture.height = 75.5;
    EXPECT_EQ(Write(Format(qv::kFormat24), &picture).result, 0);
    EXPECT_EQ(picture.request.height, 76u);
}

TEST(BandWriter, BandsAndProgress) {
    struct Case {
        uint32_t rowsPerBand;
        std::vector<std::pair<uint32_t, uint32_t>> bands;
        std::vector<uint32_t> percents;
    };
    // Bands are half-open row ranges, so ten rows in fours leave {8, 10} as a shorter last band. A
    // percentage is finished bands over all bands, cut to a whole number: 1 of 3 gives 33, 2 of 3
    // gives 66. Zero rows per band means one band of the full height.
    const Case cases[] = {
        {4, {{0, 4}, {4, 8}, {8, 10}}, {33, 66, 100}},
        {0, {{0, 10}}, {100}},
        {10, {{0, 10}}, {100}},
        {25, {{0, 10}}, {100}}, // more rows than the picture: one band of its height
        {3, {{0, 3}, {3, 6}, {6, 9}, {9, 10}}, {25, 50, 75, 100}},
    };
    for (const Case& c : cases) {
        TestPicture picture;
        picture.rowsPerBand = c.rowsPerBand;
        StatusProbe probe;
        const Written run = Write(Format(qv::kFormat256), &picture, &probe);
        ASSERT_EQ(run.result, 0) << c.rowsPerBand;
        EXPECT_EQ(picture.bands, c.bands) << c.rowsPerBand;
        EXPECT_EQ(probe.percents, c.percents) << c.rowsPerBand;
        EXPECT_EQ(picture.messages.front(), qv::SOURCE_DESCRIBE);
        EXPECT_EQ(picture.messages.back(), qv::SOURCE_CLOSE);
        // Rows arrive in order, bottom row first: row y holds (y + 1) * 3.
        ASSERT_EQ(run.file.size(), 1078u + 12u * 10u);
        for (uint32_t y = 0; y < 10; ++y) {
            EXPECT_EQ(run.file[1078 + 12 * y], TestPicture::RowByte(y)) << y;
        }
        // The palette is the one the source filled (0, 1, 2), (3, 4, 5), ... reversed.
        EXPECT_EQ(run.file[54], 2);
        EXPECT_EQ(run.file[56], 0);
        // Palette entries take four bytes, blue first, so the source's first byte lands third. For
        // entry 255 that byte is 765, which wraps to 253 in eight bits, at offset 1076.
        EXPECT_EQ(run.file[54 + 4 * 255 + 2], static_cast<uint8_t>(3 * 255));
    }
}

TEST(BandWriter, StopAfterTheFirstBandLeavesTheFileUnpatched) {
    TestPicture picture;
    picture.rowsPerBand = 4;
    StatusProbe probe;
    // The first report is answered with a stop, which the probe then has to confirm. That second
    // call is counted in confirmations and adds no percentage, so percents holds just the 33 of
    // one band in three.
    probe.stopAt = 1;
    const Written run = Write(Format(qv::kFormat256, qv::kCompressRle), &picture, &probe);
    EXPECT_EQ(run.result, qv::ERR_ABORTED);
    EXPECT_EQ(probe.percents, std::vector<uint32_t>{33});
    EXPECT_EQ(probe.confirmations, 1);
    EXPECT_EQ(picture.bands.size(), 1u);
    EXPECT_EQ(picture.messages.back(), qv::SOURCE_CLOSE);
    EXPECT_EQ(Le32(run.file, 34), 0u); // image size not patched
    // Four rows of one run each: 0B v 01 v 00 00.
    EXPECT_EQ(run.file.size(), 1078u + 4u * 6u);
}

TEST(BandWriter, TwentyFourBitRowsAreSwappedWhenTheSourceSaysRgb) {
    for (const uint16_t order : {uint16_t{1}, uint16_t{4}}) {
        TestPicture picture;
        picture.width = 3;
        picture.height = 2;
        picture.pixelOrder = order;
        picture.mixed = true; // pixel bytes v, v + 1, v + 2
        const Written run = Write(Format(qv::kFormat24), &picture);
        ASSERT_EQ(run.result, 0);
        EXPECT_EQ(picture.request.bitCount, 24u);
        EXPECT_EQ(picture.request.colors, 0u);
        EXPECT_EQ(picture.request.palette, nullptr);
        ASSERT_EQ(run.file.size(), 54u + 12u * 2u);
        const uint8_t v = TestPicture::RowByte(0);
        const Bytes first(run.file.begin() + 54, run.file.begin() + 57);
        const Bytes swapped = {static_cast<uint8_t>(v + 2), static_cast<uint8_t>(v + 1), v};
        const Bytes kept = {v, static_cast<uint8_t>(v + 1), static_cast<uint8_t>(v + 2)};
        EXPECT_EQ(first, order == 1 ? swapped : kept);
        // Three pixels fill nine bytes of the twelve-byte row, so this is the first padding byte.
        // The source's pattern starts again there with v; a swap running over the padding would
        // put v + 2 here.
        EXPECT_EQ(run.file[54 + 9], v + 0) << "padding is not swapped";
    }
}

TEST(BandWriter, FailuresWriteNothingOrStopTheFile) {
    struct Case {
        const char* what;
        uint32_t colorFormat;
        double width, height;
        bool openFails;
        // Band indexes count from 0, and -1 means that no band fails this way.
        int missingBand, shortBand;
        int32_t result;
        bool headerWritten;
        bool closeSent;
    };
    // A bad format or an unusable width is refused before the source is opened, so no close is
    // due. The 60000 x 60000 case needs 180000 bytes a row, about 10.8 billion in all, and is
    // refused after opening but before the header. Band failures come later and leave a partial
    // file.
    const Case cases[] = {
        {"hidden color format", 217, 10, 10, false, -1, -1, qv::ERR_WRITE_SETUP, false, false},
        {"no rows from SOURCE_OPEN", qv::kFormat256, 10, 10, true, -1, -1, qv::ERR_WRITE_SETUP,
         false, true},
        {"zero width", qv::kFormat256, 0, 10, false, -1, -1, qv::ERR_WRITE_SETUP, false, true},
        {"width beyond 32 bits", qv::kFormat256, 5e9, 10, false, -1, -1, qv::ERR_WRITE_SETUP, false,
         false},
        {"file above 4 GiB", qv::kFormat24, 60000, 60000, false, -1, -1, qv::ERR_WRITE_SETUP, false,
         true},
        {"second band missing", qv::kFormat256, 10, 10, false, 1, -1, qv::ERR_WRITE_SETUP, true,
         true},
        {"first band too small", qv::kFormat256, 10, 10, false, -1, 0, qv::ERR_WRITE_SETUP, true,
         true},
    };
    for (const Case& c : cases) {
        TestPicture picture;
        picture.width = c.width;
        picture.height = c.height;
        picture.rowsPerBand = 4;
        picture.openFails = c.openFails;
        picture.missingBand = c.missingBand;
        picture.shortBand = c.shortBand;
        // Counted with the picture already built and compared while it still exists, so its own
        // blocks cancel out.
        const uint32_t live = W32LiveBlocks();
        const Written run = Write(Format(c.colorFormat), &picture);
        EXPECT_EQ(run.result, c.result) << c.what;
        EXPECT_EQ(!run.file.empty(), c.headerWritten) << c.what;
        EXPECT_EQ(!picture.messages.empty() && picture.messages.back() == qv::SOURCE_CLOSE,
                  c.closeSent)
            << c.what;
        EXPECT_EQ(W32LiveBlocks(), live) << c.what;
    }
}

// Every allocation of a compressed export fails in turn: the writer reports a
// code, the source is closed whenever it was opened, and nothing leaks.
TEST(BandWriter, EachAllocationFailingInTurn) {
    for (const uint32_t format : {qv::kFormat256, qv::kFormat16, qv::kFormat24}) {
        bool completed = false;
        // Each round fails one allocation later. If a run needs five, rounds 1 to 5 fail and round
        // 6 never reaches its failure, which ends the loop. The bound of 200 only stops a run that
        // never completes.
        for (uint32_t n = 1; n < 200 && !completed; ++n) {
            TestPicture picture;
            picture.rowsPerBand = 3;
            EncoderJob setup(Format(format, qv::kCompressRle));
            Output out;
            // The job and the open stream exist before this count and outlive the check, so only
            // blocks left by the writer can change it.
            const uint32_t live = W32LiveBlocks();
            const uint32_t before = W32AllocCount();
            W32SetAllocFailure(n);
            const int32_t r =
                qv::WriteBandedPicture(setup.get(), out.stream(), &picture, &TestPicture::Source);
            // Disarmed at once, since a completed run leaves the failure pending and it could hit
            // later allocations.
            W32SetAllocFailure(0);
            completed = W32AllocCount() - before < n;
            EXPECT_TRUE(r == 0 || r == qv::ERR_WRITE_SETUP || r == -1) << n << ": " << r;
            EXPECT_EQ(r == 0, completed) << "allocation " << n;
            // A single message is the describe request, which opens nothing and needs no close.
            if (picture.messages.size() > 1) {
                EXPECT_EQ(picture.messages.back(), qv::SOURCE_CLOSE) << n;
            }
            EXPECT_EQ(W32LiveBlocks(), live) << "allocation " << n;
            // The job outlives the call, so a handle left in it would name a block already freed.
            EXPECT_EQ(setup.job().rleBufferHandle, 0u);
        }
        EXPECT_TRUE(completed) << format;
    }
}

} // namespace
