// pnm_test.cpp: our own PNM/PAM parser on small made-up files: each variant's rows
// and palette, maxval scaling, alpha, and the header faults. Also the PNG header
// check, which runs before libpng.
#include "reader_test_util.h"

#include <gtest/gtest.h>

namespace dasko_test {
namespace {

// Writes the bytes to a scratch file and reads it back one row a call, so a row-by-row read is
// what each case exercises. The file is named "p" with no extension, which leaves only the content
// to tell the format. The scratch folder is removed on return, after DecodeFile has closed its
// reader.
Decoded DecodeBytes(const std::string& bytes) {
    ScratchDir dir;
    WriteFile(dir.path / "p", bytes);
    return DecodeFile((dir.path / "p").string(), 1);
}

// Builds strings byte by byte, so zero bytes stay in; a plain literal turned into a std::string
// would end at the first zero.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) {
        s.push_back(static_cast<char>(v));
    }
    return s;
}

struct PnmCase {
    const char* name;
    std::string file;
    uint32_t width, height, rowKind, paletteSize;
    // One index a pixel for INDEX8, three bytes a pixel for RGB24. The length is compared too.
    std::string rows; // as delivered
};

TEST(ReaderPnm, VariantsDeliverTheirRows) {
    // Expected values follow from the samples. In P4, 0xB3 0x40 is 10110011 01000000: ten bits are
    // pixels, the other six pad the row, and the next row starts on a new byte. Scaling rounds to
    // nearest: 7 of 15 gives 119, 512 of 1023 gives 127.6 and so 128. At maxval 65535 the high
    // byte is taken instead, so 0x00FF gives 0, where rounding would give 1. Alpha blends with
    // white: 100 at alpha 128 is (100 * 128 + 255 * 127) / 255 = 177.
    const PnmCase kCases[] = {
        {"P1 plain bitmap, comments, digits run together", "P1\n# made by hand\n3 2\n1 0 1\n010\n",
         3, 2, DASKO_ROWS_INDEX8, 2, Bytes({1, 0, 1, 0, 1, 0})},
        {"P4 raw bitmap across a byte", "P4 10 2\n" + Bytes({0xB3, 0x40, 0xFF, 0xC0}), 10, 2,
         DASKO_ROWS_INDEX8, 2, Bytes({1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})},
        {"P2 maxval 15 scaled", "P2 3 1 15\n0 15 7\n", 3, 1, DASKO_ROWS_INDEX8, 256,
         Bytes({0, 255, 119})},
        {"P2 sample above maxval clamps", "P2 2 1 100\n100 250\n", 2, 1, DASKO_ROWS_INDEX8, 256,
         Bytes({255, 255})},
        {"P5 maxval 255", "P5 2 2 255\n" + Bytes({0, 9, 200, 255}), 2, 2, DASKO_ROWS_INDEX8, 256,
         Bytes({0, 9, 200, 255})},
        {"P5 16-bit gives the high byte",
         "P5 3 1 65535\n" + Bytes({0x12, 0x34, 0xFF, 0xFF, 0, 0xFF}), 3, 1, DASKO_ROWS_INDEX8, 256,
         Bytes({0x12, 0xFF, 0})},
        {"P5 maxval 1023 scaled", "P5 2 1 1023\n" + Bytes({0x03, 0xFF, 0x02, 0x00}), 2, 1,
         DASKO_ROWS_INDEX8, 256, Bytes({255, 128})},
        {"P6 raw, comment after maxval", "P6 2 1 255#note\n" + Bytes({1, 2, 3, 4, 5, 6}), 2, 1,
         DASKO_ROWS_RGB24, 0, Bytes({1, 2, 3, 4, 5, 6})},
        {"P3 plain maxval 3", "P3\n1 1\n3\n3 0 1\n", 1, 1, DASKO_ROWS_RGB24, 0,
         Bytes({255, 0, 85})},
        {"P7 RGB_ALPHA over white",
         "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" +
             Bytes({100, 50, 0, 128, 9, 9, 9, 255}),
         2, 1, DASKO_ROWS_RGB24, 0, Bytes({177, 152, 127, 9, 9, 9})},
        {"P7 GRAYSCALE_ALPHA over white",
         "P7\nWIDTH 2\nHEIGHT 1\nDEPTH 2\nMAXVAL 255\nTUPLTYPE GRAYSCALE_ALPHA\nENDHDR\n" +
             Bytes({0, 0, 100, 128}),
         2, 1, DASKO_ROWS_INDEX8, 256, Bytes({255, 177})},
        {"P7 BLACKANDWHITE keeps two entries",
         "P7\nWIDTH 3\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\nENDHDR\n" +
             Bytes({1, 0, 1}),
         3, 1, DASKO_ROWS_INDEX8, 2, Bytes({1, 0, 1})},
        {"P7 16-bit RGB, no tuple type",
         "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 65535\nENDHDR\n" + Bytes({0xAB, 1, 0x10, 2, 0, 3}),
         1, 1, DASKO_ROWS_RGB24, 0, Bytes({0xAB, 0x10, 0})},
    };
    for (const PnmCase& c : kCases) {
        Decoded d = DecodeBytes(c.file);
        ASSERT_EQ(d.result, DASKO_OK) << c.name << ": " << d.message;
        EXPECT_EQ(d.info.format, DASKO_FORMAT_PNM) << c.name;
        EXPECT_EQ(d.info.width, c.width) << c.name;
        EXPECT_EQ(d.info.height, c.height) << c.name;
        EXPECT_EQ(d.info.rowKind, c.rowKind) << c.name;
        EXPECT_EQ(d.info.paletteSize, c.paletteSize) << c.name;
        EXPECT_EQ(d.info.hasResolution, 0u) << c.name;
        EXPECT_EQ(std::string(d.rows.begin(), d.rows.end()), c.rows) << c.name;
    }
    // Bitmaps: index 0 is white, 1 black; a PAM BLACKANDWHITE the other way round.
    Decoded pbm = DecodeBytes("P1 1 1 1");
    ASSERT_EQ(pbm.result, DASKO_OK);
    // The delivered rows hold bare indices, the same for both kinds of bitmap; only the pixels
    // expanded through the palette show which index is black.
    EXPECT_EQ(pbm.rgb, std::vector<uint8_t>({0, 0, 0}));
    EXPECT_EQ(pbm.info.palette[0], 255);
    Decoded pam = DecodeBytes(
        "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\nENDHDR\n" + Bytes({1}));
    ASSERT_EQ(pam.result, DASKO_OK);
    EXPECT_EQ(pam.rgb, std::vector<uint8_t>({255, 255, 255}));
}

// Also used by the PNG header test below.
struct FaultCase {
    const char* name;
    std::string file;
    DaskoResult result;
};

TEST(ReaderPnm, HeaderFaults) {
    // Most of these hold no samples at all, so the result has to come from the header alone.
    // 100000 x 100000 is 10^10 pixels, more than 32 bits can count, while 1000001 x 1 is a small
    // area with one overlong side.
    const FaultCase kCases[] = {
        {"zero width", "P5 0 3 255\n", DASKO_ERR_EMPTY},
        {"zero height", "P6 3 0 255\n", DASKO_ERR_EMPTY},
        {"maxval 0", "P5 1 1 0\n\x01", DASKO_ERR_CORRUPT},
        {"maxval above 65535", "P5 1 1 70000\n\x01\x01", DASKO_ERR_CORRUPT},
        {"width beyond 32 bits", "P5 99999999999 1 255\n", DASKO_ERR_CORRUPT},
        {"letters for a size", "P5 a 1 255\n", DASKO_ERR_CORRUPT},
        {"header ends early", "P6 3 ", DASKO_ERR_CORRUPT},
        {"100000 x 100000", "P5 100000 100000 255\n", DASKO_ERR_TOO_LARGE},
        {"side above the limit", "P4 1000001 1\n", DASKO_ERR_TOO_LARGE},
        {"PAM depth 5", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 5\nMAXVAL 255\nENDHDR\n",
         DASKO_ERR_UNSUPPORTED},
        {"PAM without ENDHDR", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 1\nMAXVAL 255\n", DASKO_ERR_CORRUPT},
        {"PAM without DEPTH", "P7\nWIDTH 1\nHEIGHT 1\nMAXVAL 255\nENDHDR\n", DASKO_ERR_CORRUPT},
        {"PAM unknown line", "P7\nWIDTH 1\nCOLOUR 3\nENDHDR\n", DASKO_ERR_CORRUPT},
    };
    for (const FaultCase& c : kCases) {
        Decoded d = DecodeBytes(c.file);
        EXPECT_EQ(d.result, c.result) << c.name << ": " << DaskoResultText(d.result);
    }
    // Data faults show while reading: short raw rows, bad plain samples.
    for (const char* file : {"P6 2 2 255\n123456789", "P2 2 1 255\n1 x", "P1 2 1\n1 2"}) {
        // The P6 picture needs 12 bytes and has 9: its first row is whole, its second is 3 bytes
        // short. The plain ones fail on their second sample, a letter in P2 and a 2 in P1, where
        // only 0 and 1 are digits.
        Decoded d = DecodeBytes(file);
        EXPECT_EQ(d.result, DASKO_ERR_CORRUPT) << file;
        EXPECT_NE(d.message, "") << file;
    }
}

// The CRC that PNG chunks carry, bit by bit: reflected polynomial, all ones at the start, inverted
// at the end.
uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    // Unsigned, because a negative char would be sign-extended and flip the upper 24 bits of crc.
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) {
            // The subtraction makes a mask from the low bit: all ones when it is 1, zero when it
            // is 0, so the polynomial is applied only for a 1.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// Most significant byte first, as PNG stores numbers: 100000 is 00 01 86 A0.
std::string Be32(uint32_t v) {
    return Bytes({static_cast<int>(v >> 24), static_cast<int>(v >> 16 & 0xFF),
                  static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v & 0xFF)});
}

// A PNG signature and an IHDR chunk (8-bit RGB) of the given size, nothing more.
std::string PngHeader(uint32_t width, uint32_t height) {
    // The last five bytes are bit depth 8, colour type 2 (RGB), then compression, filter and
    // interlace methods, all 0.
    std::string chunk = "IHDR" + Be32(width) + Be32(height) + Bytes({8, 2, 0, 0, 0});
    // The length 13 counts the data only, while the CRC covers type and data. It is right for bad
    // sizes too, so a refusal cannot be put down to a checksum error.
    return "\x89PNG\r\n\x1a\n" + Be32(13) + chunk + Be32(Crc32(chunk));
}

TEST(ReaderPngHeader, SizesAreCheckedBeforeDecoding) {
    // Each file is 33 bytes with no image data. The 16 x 16 one shows that an acceptable size gets
    // past the size checks and fails only for the missing data.
    const FaultCase kCases[] = {
        {"100000 x 100000", PngHeader(100000, 100000), DASKO_ERR_TOO_LARGE},
        {"2^31 wide", PngHeader(0x80000000u, 1), DASKO_ERR_TOO_LARGE},
        {"zero width", PngHeader(0, 10), DASKO_ERR_EMPTY},
        {"zero height", PngHeader(10, 0), DASKO_ERR_EMPTY},
        {"valid header, no data", PngHeader(16, 16), DASKO_ERR_CORRUPT},
    };
    for (const FaultCase& c : kCases) {
        Decoded d = DecodeBytes(c.file);
        EXPECT_EQ(d.result, c.result) << c.name << ": " << DaskoResultText(d.result);
    }
}

} // namespace
} // namespace dasko_test
