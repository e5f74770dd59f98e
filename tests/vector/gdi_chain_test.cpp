// The vector driver with the import filter's real chained driver DASKOGDI32.DRV: a
// bitmap drawn over the picture reaches the file at every colour format, with the
// chained driver's palette in the indexed files.
#include <cstring>

#include "outside/dasko/gdi/chain_driver.h"
#include "platform/result_codes.h"
#include "tests/vector/vector_fixture.h"

namespace vtest {
namespace {

namespace chain = dasko::chain;

class GdiChainTest : public VectorTest {
  protected:
    void SetUp() override {
        VectorTest::SetUp();
        gdi_ = LoadLibraryA(QORVU_OUT_DIR "/DASKOGDI32.DRV");
        if (gdi_ == 0) {
            GTEST_SKIP() << "DASKOGDI32.DRV is not built";
        }
    }
    void TearDown() override {
        VectorTest::TearDown();
        if (gdi_ != 0) {
            FreeLibrary(gdi_);
        }
    }

    int32_t Send(const uint8_t* record) {
        return dd_entry32(0, qv::DD_COMMAND, const_cast<uint8_t*>(record), 0);
    }

    HMODULE gdi_ = 0;
};

// A 2 x 1 bitmap, red then blue, stretched over a 400 x 200 window: the left half of
// the picture red, the right half blue, at 24, 8 and 4 bits.
TEST_F(GdiChainTest, ABitmapDrawnOverTheWindowReachesTheFileAtEveryFormat) {
    const struct {
        uint32_t format;
        uint16_t bits;
    } cases[] = {{qv::kFormat24, 24}, {qv::kFormat256, 8}, {qv::kFormat16, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        EditSetup([&](qv::SetupRecord& r) { r.colorFormat = c.format; });
        ASSERT_EQ(Open(out_, gdi_), 0);
        Extent(0, 0, 400, 200);

        uint8_t begin[chain::kBeginRecordBytes] = {};
        const uint32_t beginOp = chain::kOpChainBegin, flags = chain::kBeginFlagWindow;
        const int32_t window[4] = {0, 0, 400, 200};
        std::memcpy(begin, &beginOp, 4);
        std::memcpy(begin + chain::kBeginFlags, &flags, 4);
        std::memcpy(begin + chain::kBeginWindow, window, sizeof window);
        EXPECT_EQ(Send(begin), 0);

        // Packed DIB: header, a colour table of two entries (red, blue; blue, green,
        // red, 0 each), one 8-bit row of two pixels padded to 4 bytes. Its table joins
        // the chained driver's palette, so the indexed files hold both colours.
        uint8_t dib[40 + 8 + 4] = {};
        const uint32_t headerSize = 40, compression = 0, used = 2;
        const int32_t size[2] = {2, 1};
        const uint16_t planes = 1, bits = 8;
        std::memcpy(dib, &headerSize, 4);
        std::memcpy(dib + 4, size, 8);
        std::memcpy(dib + 12, &planes, 2);
        std::memcpy(dib + 14, &bits, 2);
        std::memcpy(dib + 16, &compression, 4);
        std::memcpy(dib + 32, &used, 4);
        const uint8_t table[8] = {0, 0, 255, 0, 255, 0, 0, 0};
        std::memcpy(dib + 40, table, sizeof table);
        dib[49] = 1; // pixels 0 (red) and 1 (blue)
        uint8_t bitmap[chain::kBitmapRecordBytes] = {};
        const uint32_t bitmapOp = chain::kOpChainBitmap, bytes = sizeof dib;
        const int32_t rect[4] = {0, 0, 400, 200};
        const uint8_t* address = dib;
        std::memcpy(bitmap, &bitmapOp, 4);
        std::memcpy(bitmap + chain::kBitmapRect, rect, sizeof rect);
        std::memcpy(bitmap + chain::kBitmapBytes, &bytes, 4);
        std::memcpy(bitmap + chain::kBitmapDib, &address, sizeof address);
        EXPECT_EQ(Send(bitmap), 0);
        uint8_t end[chain::kEndRecordBytes] = {};
        const uint32_t endOp = chain::kOpChainEnd;
        std::memcpy(end, &endOp, 4);
        EXPECT_EQ(Send(end), 0);
        ASSERT_EQ(Close(), 0);

        const Bmp bmp = ParseBmp(ReadWholeFile(out_));
        ASSERT_TRUE(bmp.valid);
        ASSERT_EQ(bmp.width, 40);
        ASSERT_EQ(bmp.height, 20);
        ASSERT_EQ(bmp.bits, c.bits);
        // The colour of column x in the top row, through the palette when indexed.
        const auto color = [&](int32_t x) -> uint32_t {
            if (c.bits == 24) {
                return bmp.Pixel24(x, 0);
            }
            const size_t stride = static_cast<size_t>((40 * c.bits + 31) / 32 * 4);
            const size_t at = bmp.dataOffset + 19 * stride + static_cast<size_t>(x * c.bits / 8);
            uint32_t index = bmp.bytes[at];
            if (c.bits == 4) {
                index = x % 2 == 0 ? index >> 4 : index & 15;
            }
            const size_t entry = 54 + index * 4;
            return static_cast<uint32_t>(bmp.bytes[entry + 2]) << 16 |
                   static_cast<uint32_t>(bmp.bytes[entry + 1]) << 8 | bmp.bytes[entry];
        };
        EXPECT_EQ(color(0), 0xFF0000u);
        EXPECT_EQ(color(19), 0xFF0000u);
        EXPECT_EQ(color(20), 0x0000FFu);
        EXPECT_EQ(color(39), 0x0000FFu);
        std::remove(out_.c_str());
    }
}

} // namespace
} // namespace vtest
