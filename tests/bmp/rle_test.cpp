// Row encoders and the row writer: the documented RLE examples in the standard
// form (rows cover the picture's pixels, not the padding, and end with the
// end-of-line escape), the fast encoders and the red/blue swap against their plain
// forms, and short writes.
#include <gtest/gtest.h>

#include <random>

#include "bmp/bmp_header.h"
#include "bmp/rle.h"
#include "bmp/row_writer.h"
#include "bmp_fixture.h"
#include "oracles/oracles.h"

namespace {

using bmptest::Bytes;
using bmptest::Hex;

Bytes Encode(bool rle4, uint32_t width, const Bytes& row) {
    Bytes out(2 * row.size() + 2, 0xEE);
    const uint32_t n = rle4 ? qv::EncodeRle4Row(width, row.data(), out.data())
                            : qv::EncodeRle8Row(width, row.data(), out.data());
    out.resize(n);
    return out;
}

// Each case shows the stored row, the pairs that cover the padding as well (the
// form no decoder reads correctly: every row shifts by its padding), and the pairs
// written now.
TEST(Rle, DocumentedRowsInTheStandardForm) {
    struct Case {
        const char* what;
        bool rle4;
        uint32_t width;
        Bytes row;
        Bytes coveringPadding; // before: pairs over rowBytes, padding included
        Bytes written;         // now: pairs over the width
    };
    const Case cases[] = {
        {"RLE8 width 6: 05 05 05 05 07 09",
         false,
         6,
         {5, 5, 5, 5, 7, 9, 0, 0},
         {0x04, 0x05, 0x01, 0x07, 0x01, 0x09, 0x01, 0x00, 0x01, 0x00},
         {0x04, 0x05, 0x01, 0x07, 0x01, 0x09}},
        {"RLE8 300 bytes of 03",
         false,
         300,
         Bytes(300, 3),
         {0xFE, 3, 0x2D, 3, 0x01, 3},
         {0xFE, 3, 0x2D, 3, 0x01, 3}},
        {"RLE8 4 bytes of 07", false, 4, Bytes(4, 7), {0x03, 7, 0x01, 7}, {0x03, 7, 0x01, 7}},
        {"RLE4 width 5: 1 1 1 1 2",
         true,
         5,
         {0x11, 0x11, 0x20, 0x00},
         {0x04, 0x11, 0x02, 0x20, 0x02, 0x00},
         {0x04, 0x11, 0x01, 0x20}},
        {"RLE4 132 bytes of 44",
         true,
         264,
         Bytes(132, 0x44),
         {0xFC, 0x44, 0x0A, 0x44, 0x02, 0x44},
         {0xFC, 0x44, 0x0A, 0x44, 0x02, 0x44}},
        {"RLE4 width 7 of 3",
         true,
         7,
         {0x33, 0x33, 0x33, 0x30},
         {0x06, 0x33, 0x02, 0x30},
         {0x06, 0x33, 0x01, 0x30}},
        {"RLE4 width 1",
         true,
         1,
         {0x50, 0, 0, 0},
         {0x02, 0x50, 0x04, 0x00, 0x02, 0x00},
         {0x01, 0x50}},
        {"RLE8 width 1", false, 1, {9, 0, 0, 0}, {0x01, 9, 0x02, 0, 0x01, 0}, {0x01, 9}},
    };
    for (const Case& c : cases) {
        const uint32_t stored = static_cast<uint32_t>(c.row.size());
        const uint32_t paddedWidth = c.rle4 ? 2 * stored : stored;
        EXPECT_EQ(Hex(Encode(c.rle4, paddedWidth, c.row)), Hex(c.coveringPadding)) << c.what;
        EXPECT_EQ(Hex(Encode(c.rle4, c.width, c.row)), Hex(c.written)) << c.what;
    }
}

// The row writer adds the end-of-line escape to every row and counts it.
TEST(Rle, RowsEndWithTheEndOfLineEscape) {
    bmptest::Settings s;
    s.colorFormat = qv::kFormat256;
    s.compression = qv::kCompressRle;
    bmptest::EncoderJob setup(s);
    bmptest::Output out;
    HGLOBAL info = 0;
    ASSERT_EQ(qv::WriteBmpHeader(setup.get(), out.stream(), 6, 2, 8, nullptr, &info), 1);
    HGLOBAL rows = bmptest::BlockOf({5, 5, 5, 5, 7, 9, 0, 0});
    ASSERT_EQ(qv::WriteBmpRows(setup.get(), out.stream(), rows, 6, 1, 8, 0, info), 0);
    auto* record = static_cast<qv::BmpWriteInfo*>(GlobalLock(info));
    EXPECT_EQ(record->compressedSize, 8u);
    GlobalUnlock(info);
    ASSERT_EQ(qv::WriteBmpRows(setup.get(), out.stream(), rows, 6, 1, 8, 0, info), 0);
    qv::FinishBmpFile(setup.get(), out.stream(), info);
    GlobalFree(rows);
    const Bytes file = out.Close();
    EXPECT_EQ(Hex(Bytes(file.begin() + 1078, file.end())),
              "04 05 01 07 01 09 00 00 04 05 01 07 01 09 00 00 00 01");
}

// Rows built from runs of random lengths (1 to 300, or single bytes) over few or many
// values, so that every limit, long stretches of single bytes and the end-of-row cut
// are met at every alignment of the fast scan.
TEST(Rle, FastEncodersGiveThePlainBytes) {
    std::mt19937 rng(12345);
    for (uint32_t width = 1; width <= 700; width += (width < 80 ? 1 : 7)) {
        for (int trial = 0; trial < 8; ++trial) {
            Bytes row((width + 7) & ~3u, 0);
            const uint32_t maxRun = trial < 2 ? 2 : trial < 4 ? 20 : trial < 6 ? 300 : 1;
            for (uint32_t x = 0; x < width;) {
                const auto run = static_cast<uint32_t>(1 + rng() % maxRun);
                const auto v = static_cast<uint8_t>(rng() % (trial % 2 == 0 ? 3 : 256));
                for (uint32_t k = 0; k < run && x < width; ++k) {
                    row[x++] = v;
                }
            }
            for (const bool rle4 : {false, true}) {
                Bytes fast(2 * row.size() + 34), plain(2 * row.size() + 34);
                const uint32_t a = rle4 ? qv::EncodeRle4Row(width, row.data(), fast.data())
                                        : qv::EncodeRle8Row(width, row.data(), fast.data());
                const uint32_t b =
                    rle4 ? qv::EncodeRle4RowReference(width, row.data(), plain.data())
                         : qv::EncodeRle8RowReference(width, row.data(), plain.data());
                ASSERT_EQ(a, b) << "width " << width << " rle4 " << rle4;
                ASSERT_EQ(Bytes(fast.begin(), fast.begin() + a),
                          Bytes(plain.begin(), plain.begin() + b))
                    << "width " << width << " rle4 " << rle4;
                ASSERT_LE(a, 2u * (rle4 ? (width + 1) / 2 : width));
            }
        }
    }
}

TEST(RowWriter, SwapsRedAndBlueOnlyForRgbRows) {
    for (const int16_t order : {int16_t{1}, int16_t{4}}) {
        bmptest::EncoderJob setup;
        bmptest::Output out;
        HGLOBAL info = 0;
        ASSERT_EQ(qv::WriteBmpHeader(setup.get(), out.stream(), 2, 1, 24, nullptr, &info), 1);
        HGLOBAL rows = bmptest::BlockOf({0x0A, 0x0B, 0x0C, 0x1A, 0x1B, 0x1C, 0xF1, 0xF2});
        ASSERT_EQ(qv::WriteBmpRows(setup.get(), out.stream(), rows, 2, 1, 24, order, info), 0);
        qv::FinishBmpFile(setup.get(), out.stream(), info);
        GlobalFree(rows);
        const Bytes file = out.Close();
        EXPECT_EQ(Hex(Bytes(file.begin() + 54, file.end())),
                  order == 1 ? "0C 0B 0A 1C 1B 1A F1 F2" : "0A 0B 0C 1A 1B 1C F1 F2");
    }
}

TEST(RowWriter, FastSwapGivesThePlainBytes) {
    std::mt19937 rng(7);
    for (uint32_t width = 1; width <= 90; ++width) {
        Bytes row(3 * width + 5);
        for (uint8_t& b : row) {
            b = static_cast<uint8_t>(rng());
        }
        Bytes fast = row, plain = row;
        qv::SwapRedBlue(fast.data(), width);
        qv::SwapRedBlueReference(plain.data(), width);
        ASSERT_EQ(fast, plain) << width;
    }
}

// A memory stream that cannot grow writes short: the compressed rows report it.
TEST(RowWriter, ShortCompressedWriteIsReported) {
    bmptest::Settings s;
    s.colorFormat = qv::kFormat256;
    s.compression = qv::kCompressRle;
    bmptest::EncoderJob setup(s);
    HGLOBAL block = GlobalAlloc(GHND, 1);
    void* address = GlobalLock(block);
    StreamTarget t{};
    t.target = reinterpret_cast<uintptr_t>(&address);
    t.growBy = 16;
    const VXSTREAM stream = VxStreamOpen(nullptr, &t, VX_OPEN_WRITE);
    ASSERT_NE(stream, 0u);
    HGLOBAL info = 0;
    ASSERT_EQ(qv::WriteBmpHeader(setup.get(), stream, 400, 4, 8, nullptr, &info), 1);
    // Rows of 400 different neighbours encode to 802 bytes: more than the stream's
    // growth step, so the one growth that fails is not retried smaller.
    Bytes pixels(400 * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<uint8_t>(i * 7);
    }
    HGLOBAL rows = bmptest::BlockOf(pixels);
    W32SetAllocFailure(1); // the stream's next growth fails
    EXPECT_EQ(qv::WriteBmpRows(setup.get(), stream, rows, 400, 4, 8, 0, info), -1);
    W32SetAllocFailure(0);
    qv::DiscardBmpFile(setup.get(), info);
    EXPECT_EQ(setup.job().rleBufferHandle, 0u);
    VxStreamAbort(stream, nullptr);
    GlobalFree(rows);
    GlobalUnlock(GlobalHandle(address));
    GlobalFree(GlobalHandle(address));
}

} // namespace
