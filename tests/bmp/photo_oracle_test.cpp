// The fast row kernels against their plain forms on real photographs: the red/blue
// swap on the 24-bit rows, RLE8 on the 256-colour form and RLE4 on the 16-colour
// form, every row of every photograph of the corpus's JPEG folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/size_math.h"
#include "bench_support.h"
#include "bmp/rle.h"
#include "bmp/row_writer.h"
#include "color/color.h"
#include "oracles/oracles.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Reduces a 24-bit picture to the given depth and returns its index rows, padding included, with
// their stride in rowBytes. The palette is dropped because the row encoders work on indices alone.
Bytes Reduced(const qv::bench::Picture& p, int16_t bits, uint32_t* rowBytes) {
    HGLOBAL image = GlobalAlloc(GHND, p.rows.size());
    std::memcpy(GlobalLock(image), p.rows.data(), p.rows.size());
    GlobalUnlock(image);
    HGLOBAL palette = 0;
    HGLOBAL reduced = ReduceColors(image, p.width, p.height, 24, bits, &palette);
    qv::RowBytes(p.width, static_cast<uint32_t>(bits), rowBytes);
    const auto* q = static_cast<const uint8_t*>(GlobalLock(reduced));
    // The stride must be set before this copy, which uses it for the length. The bytes are copied
    // out while the block is still locked, so the result outlives the handles freed below.
    Bytes out(q, q + size_t{*rowBytes} * p.height);
    GlobalUnlock(reduced);
    for (HGLOBAL h : {image, palette, reduced}) {
        GlobalFree(h);
    }
    return out;
}

TEST(PhotoOracle, FastRowKernelsGiveThePlainBytes) {
    const std::string corpus = qv::bench::CorpusDir();
    if (corpus.empty()) {
        GTEST_SKIP() << "corpus not found (QORVU_CORPUS)";
    }
    int photos = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus + "/photos/jpeg")) {
        qv::bench::Picture p;
        ASSERT_TRUE(qv::bench::LoadJpeg(entry.path().string(), &p, 2)) << entry.path();
        ++photos;
        // The swap works in place, so each form gets its own copy of the same rows. Comparing the
        // whole buffers afterwards covers the row padding too.
        Bytes fast = p.rows, plain = p.rows;
        for (uint32_t y = 0; y < p.height; ++y) {
            qv::SwapRedBlue(fast.data() + size_t{y} * p.rowBytes, p.width);
            qv::SwapRedBlueReference(plain.data() + size_t{y} * p.rowBytes, p.width);
        }
        ASSERT_EQ(fast, plain) << entry.path();
        for (const int16_t bits : {int16_t{8}, int16_t{4}}) {
            uint32_t rowBytes = 0;
            const Bytes rows = Reduced(p, bits, &rowBytes);
            // The worst case is one 2-byte pair for each stored byte, so twice the stride is
            // enough for a row at either depth. A row of 5 pixels at 8 bits has a stride of 8 and
            // needs at most 10 of the 18 bytes.
            Bytes a(2 * size_t{rowBytes} + 2), b(2 * size_t{rowBytes} + 2);
            for (uint32_t y = 0; y < p.height; ++y) {
                const uint8_t* row = rows.data() + size_t{y} * rowBytes;
                const uint32_t n = bits == 8 ? qv::EncodeRle8Row(p.width, row, a.data())
                                             : qv::EncodeRle4Row(p.width, row, a.data());
                const uint32_t m = bits == 8 ? qv::EncodeRle8RowReference(p.width, row, b.data())
                                             : qv::EncodeRle4RowReference(p.width, row, b.data());
                // The lengths are compared first because the buffers are reused from row to row:
                // past the first n bytes they may hold leftovers of a longer row.
                ASSERT_EQ(n, m) << entry.path() << " row " << y << " bits " << bits;
                ASSERT_TRUE(std::equal(a.begin(), a.begin() + n, b.begin()))
                    << entry.path() << " row " << y << " bits " << bits;
            }
        }
    }
    // An empty folder would run no comparison at all, so the test demands at least one photograph.
    EXPECT_GT(photos, 0);
}

} // namespace
