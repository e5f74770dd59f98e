// Header writer: the golden openings of both layouts, header sizes per format,
// when compression applies, the completion of a compressed file, and refusals.
#include <gtest/gtest.h>

#include "bmp/bmp_header.h"
#include "bmp/row_writer.h"
#include "bmp_fixture.h"

namespace {

using bmptest::Bytes;
using bmptest::EncoderJob;
using bmptest::Hex;
using bmptest::Le32;
using bmptest::Output;
using bmptest::Settings;

// The two palette entries hold three bytes each, black first, so index 0 is black and index 1 is
// white. The Windows layout widens each entry to four bytes with a trailing zero, while the OS/2
// layout keeps three.
const uint8_t kBlackWhite[6] = {0, 0, 0, 255, 255, 255};

// Writes a complete file of width x height at the setup's format from rows of bytes.
Bytes WriteFile(const Settings& s, uint32_t width, uint32_t height, int32_t bits,
                const uint8_t* palette, const Bytes& rows, int32_t* headerResult = nullptr) {
    // The job and the output are declared before the header call because the header, row and
    // finish steps share them. The info handle carries the writer's record from one step to the
    // next.
    EncoderJob setup(s);
    Output out;
    HGLOBAL info = 0;
    const int32_t r =
        qv::WriteBmpHeader(setup.get(), out.stream(), width, height, bits, palette, &info);
    if (headerResult != nullptr) {
        *headerResult = r;
    }
    // A result of 1 means the header was written and the record in info is live, so rows and
    // completion must follow. Completion also has to give up the RLE buffer, which the job's
    // handle shows by returning to 0.
    if (r == 1) {
        HGLOBAL pixels = bmptest::BlockOf(rows);
        EXPECT_EQ(qv::WriteBmpRows(setup.get(), out.stream(), pixels, width, height,
                                   static_cast<uint32_t>(bits), 0, info),
                  0);
        GlobalFree(pixels);
        EXPECT_EQ(qv::FinishBmpFile(setup.get(), out.stream(), info), 0);
        EXPECT_EQ(setup.job().rleBufferHandle, 0u);
    } else {
        // A refused header must leave the caller's handle at 0, since this path makes no finish
        // call that could release a record.
        EXPECT_EQ(info, 0u);
    }
    return out.Close();
}

TEST(BmpHeader, WindowsBiLevelOpeningIsGolden) {
    Settings s;
    s.colorFormat = qv::kFormatBiLevel;
    // Ten pixels at 1 bit need 2 bytes, padded to 4, so two rows take 8 bytes.
    const Bytes file = WriteFile(s, 10, 2, 1, kBlackWhite, Bytes(8, 0));
    const Bytes golden =
        {0x42, 0x4D, 0x46, 0, 0,    0,    0,    0, 0,    0, 0x3E, 0, 0,    0, // file header
         0x28, 0,    0,    0, 0x0A, 0,    0,    0, 0x02, 0, 0,    0, 0x01, 0,
         0x01, 0,    0,    0, 0,    0,    0,    0, 0,    0, 0,    0, 0,    0,
         0,    0,    0,    0, 0,    0,    0,    0, 0,    0, 0,    0, // info
         0,    0,    0,    0, 0xFF, 0xFF, 0xFF, 0};                  // palette
    // The headers take 14 + 40 + 2 * 4 = 62 bytes (0x3E, the pixel offset), and 8 bytes of rows
    // make 70 (0x46, the file size). The length is asserted first because the next line slices the
    // first 62 bytes.
    ASSERT_EQ(file.size(), 70u);
    EXPECT_EQ(Hex(Bytes(file.begin(), file.begin() + 62)), Hex(golden));
}

TEST(BmpHeader, Os2BiLevelOpeningIsGolden) {
    Settings s;
    s.colorFormat = qv::kFormatBiLevel;
    s.fileType = qv::kFileOs2;
    const Bytes file = WriteFile(s, 10, 2, 1, kBlackWhite, Bytes(8, 0));
    // The info header is 12 bytes here, with 16-bit width and height, and palette entries take 3
    // bytes: 14 + 12 + 6 = 32 (0x20), and 40 (0x28) with the rows.
    const Bytes golden = {0x42, 0x4D, 0x28, 0,    0, 0, 0, 0,    0,    0,    0x20,
                          0,    0,    0,    0x0C, 0, 0, 0, 0x0A, 0,    0x02, 0,
                          0x01, 0,    0x01, 0,    0, 0, 0, 0xFF, 0xFF, 0xFF};
    ASSERT_EQ(file.size(), 40u);
    EXPECT_EQ(Hex(Bytes(file.begin(), file.begin() + 32)), Hex(golden));
}

TEST(BmpHeader, HeaderBytesPerFormatAndLayout) {
    struct Row {
        uint32_t format;
        int32_t bits;
        uint32_t windows, os2;
    };
    // The sizes are 54 or 26 bytes of headers plus a full palette of 4 or 3 bytes per entry. At 4
    // bits that gives 54 + 16 * 4 = 118 and 26 + 16 * 3 = 74; 24-bit files have no palette.
    const Row rows[] = {{qv::kFormatBiLevel, 1, 62, 32},
                        {qv::kFormat16, 4, 118, 74},
                        {qv::kFormat256, 8, 1078, 794},
                        {qv::kFormat24, 24, 54, 26}};
    for (const Row& row : rows) {
        for (const uint32_t type : {qv::kFileWin3, qv::kFileOs2}) {
            Settings s;
            s.colorFormat = row.format;
            s.fileType = type;
            // Bits are rounded up to bytes, then to a multiple of 4. Three pixels at 24 bits give
            // 9 bytes, stored as 12; the other depths give 4.
            const uint32_t rowBytes = ((static_cast<uint32_t>(row.bits) * 3 + 7) / 8 + 3) & ~3u;
            // The null palette does not shorten the header: the expected sizes still include every
            // entry of the indexed formats.
            const Bytes file = WriteFile(s, 3, 1, row.bits, nullptr, Bytes(rowBytes, 0));
            const uint32_t expected = type == qv::kFileWin3 ? row.windows : row.os2;
            ASSERT_EQ(file.size(), expected + rowBytes) << row.bits << " bits, type " << type;
            EXPECT_EQ(Le32(file, 10), expected);
            EXPECT_EQ(Le32(file, 2), expected + rowBytes);
        }
    }
}

// Compression applies only to 4- and 8-bit Windows files with compression 228.
TEST(BmpHeader, CompressionOnlyFor4And8BitWindowsFiles) {
    struct Row {
        uint32_t format, fileType, compression;
        int32_t bits;
        uint32_t field; // the header's compression field (Windows)
        bool buffer;
    };
    const Row rows[] = {
        {qv::kFormatBiLevel, qv::kFileWin3, qv::kCompressRle, 1, 0, false},
        {qv::kFormat24, qv::kFileWin3, qv::kCompressRle, 24, 0, false},
        {qv::kFormat16, qv::kFileWin3, qv::kCompressRle, 4, 2, true},
        {qv::kFormat256, qv::kFileWin3, qv::kCompressRle, 8, 1, true},
        {qv::kFormat256, qv::kFileWin3, qv::kCompressDefault, 8, 0, false},
        {qv::kFormat256, qv::kFileOs2, qv::kCompressRle, 8, 0, false},
    };
    for (const Row& row : rows) {
        Settings s;
        s.colorFormat = row.format;
        s.fileType = row.fileType;
        s.compression = row.compression;
        EncoderJob setup(s);
        Output out;
        HGLOBAL info = 0;
        // No rows are written in this test, so what the file holds comes from the header and
        // finish steps alone.
        ASSERT_EQ(qv::WriteBmpHeader(setup.get(), out.stream(), 4, 2, row.bits, nullptr, &info), 1);
        EXPECT_EQ(setup.job().rleBufferHandle != 0, row.buffer) << row.bits;
        qv::FinishBmpFile(setup.get(), out.stream(), info);
        const Bytes file = out.Close();
        // Offset 30 is the compression field only in the 40-byte info header. In an OS/2 file the
        // palette starts at 26, so the same offset would read colour bytes.
        if (row.fileType == qv::kFileWin3) {
            EXPECT_EQ(Le32(file, 30), row.field) << row.bits;
        }
        if (!row.buffer) {
            // Nothing appended or patched: the file is exactly its headers.
            EXPECT_EQ(file.size(), Le32(file, 10));
        }
    }
}

// A compressed file carries its real length at offset 2 and the compressed length
// (escapes included) at offset 34.
TEST(BmpHeader, CompressedFileIsCompletedWithItsRealSizes) {
    Settings s;
    s.colorFormat = qv::kFormat256;
    s.compression = qv::kCompressRle;
    // Six pixels at 8 bits are stored in 8 bytes, so each row ends with two padding bytes that
    // must not reach the compressed data.
    Bytes rows(8 * 2, 0);
    for (int i = 0; i < 6; ++i) {
        rows[static_cast<size_t>(i)] = 5; // row 0: 05 05 05 05 05 05, row 1: zeros
    }
    const Bytes file = WriteFile(s, 6, 2, 8, nullptr, rows);
    // Row 0: 05 05 05 05 05 05 -> 05 05 01 05 00 00; row 1: 05 00 01 00 00 00; 00 01.
    const Bytes pixels = {0x05, 0x05, 0x01, 0x05, 0, 0, 0x05, 0, 0x01, 0, 0, 0, 0, 0x01};
    ASSERT_EQ(file.size(), 1078u + pixels.size());
    EXPECT_EQ(Hex(Bytes(file.begin() + 1078, file.end())), Hex(pixels));
    // The compressed length is known only once the rows are encoded. Here it is 6 bytes for each
    // row with its escape plus 2 for the closing one, 14 in all, and the file length is 1078 + 14
    // = 1092.
    EXPECT_EQ(Le32(file, 2), file.size());
    EXPECT_EQ(Le32(file, 34), pixels.size());
    EXPECT_EQ(Le32(file, 30), 1u);
}

TEST(BmpHeader, RefusalsWriteNothingAndKeepNothing) {
    struct Row {
        const char* what;
        uint32_t format, fileType;
        uint32_t width, height;
        int32_t bits;
    };
    // Each case breaks one condition. For the 4 GiB case, 40000 pixels take 120000 bytes a row,
    // and 40000 such rows make 4,800,000,000 bytes, which a 32-bit size cannot hold.
    const Row rows[] = {
        {"hidden format 216", 216, qv::kFileWin3, 4, 4, 8},
        {"format 0", 0, qv::kFileWin3, 4, 4, 8},
        {"depth disagrees with the format", qv::kFormat256, qv::kFileWin3, 4, 4, 4},
        {"zero width", qv::kFormat24, qv::kFileWin3, 0, 4, 24},
        {"zero height", qv::kFormat24, qv::kFileWin3, 4, 0, 24},
        {"OS/2 width above 65535", qv::kFormat24, qv::kFileOs2, 65536, 1, 24},
        {"OS/2 height above 65535", qv::kFormat256, qv::kFileOs2, 1, 65536, 8},
        {"file above 4 GiB", qv::kFormat24, qv::kFileWin3, 40000, 40000, 24},
        {"row above 4 GiB", qv::kFormat24, qv::kFileWin3, 0xFFFFFFFFu, 1, 24},
    };
    // The baseline is taken before the first case, so a block kept by one refusal also shows in
    // the cases after it.
    const uint32_t live = W32LiveBlocks();
    for (const Row& row : rows) {
        Settings s;
        s.colorFormat = row.format;
        s.fileType = row.fileType;
        s.compression = qv::kCompressRle;
        // The start value is neither 1 nor 0, so the check below passes only if the header call's
        // result was really stored.
        int32_t r = -7;
        const Bytes file = WriteFile(s, row.width, row.height, row.bits, nullptr, {}, &r);
        EXPECT_EQ(r, 0) << row.what;
        EXPECT_TRUE(file.empty()) << row.what;
        EXPECT_EQ(W32LiveBlocks(), live) << row.what;
    }
    // The largest OS/2 size is still written.
    Settings s;
    s.colorFormat = qv::kFormatBiLevel;
    s.fileType = qv::kFileOs2;
    int32_t r = 0;
    // A row of 65535 one-bit pixels fills 8192 bytes, already a multiple of 4.
    const Bytes file = WriteFile(s, 65535, 1, 1, kBlackWhite, Bytes(8192, 0), &r);
    EXPECT_EQ(r, 1);
    // The OS/2 width is a 16-bit field at offset 18, so 65535 sets both of its bytes to FF.
    EXPECT_EQ(file[18], 0xFF);
    EXPECT_EQ(file[19], 0xFF);
}

// Rows that disagree with the header are refused before anything is written.
TEST(BmpRows, RowsMustMatchTheHeader) {
    Settings s;
    s.colorFormat = qv::kFormat256;
    EncoderJob setup(s);
    Output out;
    HGLOBAL info = 0;
    ASSERT_EQ(qv::WriteBmpHeader(setup.get(), out.stream(), 6, 2, 8, nullptr, &info), 1);
    HGLOBAL small = bmptest::BlockOf(Bytes(8, 1)); // one row of 8 bytes
    // At 48 bytes this block is large enough for the 12-pixel row asked of it, so only the width
    // can cause that refusal.
    HGLOBAL wide = bmptest::BlockOf(Bytes(16 * 3, 1));
    EXPECT_EQ(qv::WriteBmpRows(setup.get(), out.stream(), small, 6, 2, 8, 0, info),
              -1); // block too small
    EXPECT_EQ(qv::WriteBmpRows(setup.get(), out.stream(), wide, 12, 1, 8, 0, info),
              -1); // other width
    EXPECT_EQ(qv::WriteBmpRows(setup.get(), out.stream(), small, 6, 1, 4, 0, info),
              -1);                                                                  // other depth
    // A missing block counts as success but uses up no row: both rows of the picture are still
    // accepted after it.
    EXPECT_EQ(qv::WriteBmpRows(setup.get(), out.stream(), 0, 6, 1, 8, 0, info), 0); // no block
    EXPECT_EQ(qv::WriteBmpRows(setup.get(), out.stream(), small, 6, 1, 8, 0, info), 0);
    EXPECT_EQ(qv::WriteBmpRows(setup.get(), out.stream(), small, 6, 1, 8, 0, info), 0);
    EXPECT_EQ(qv::WriteBmpRows(setup.get(), out.stream(), small, 6, 1, 8, 0, info),
              -1); // a third row
    qv::FinishBmpFile(setup.get(), out.stream(), info);
    GlobalFree(small);
    GlobalFree(wide);
    // Only the two accepted rows of 8 bytes follow the 1078 header bytes; the refused calls added
    // nothing.
    EXPECT_EQ(out.Close().size(), 1078u + 16u);
}

} // namespace
