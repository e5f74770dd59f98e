// Record writers: values and fixed-layout records reach the stream packed and
// little-endian, read from naturally aligned C records.
#include <cstddef>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "support.h"

using namespace vxtest;

namespace {

// Runs write on a callback stream and returns what the host received.
template <typename Fn>
Bytes Written(Fn write) {
    // The stream is closed before host.bytes is returned, since output is handed over on the
    // commit at close. The checks inside write and on the close report failures without ending the
    // test.
    Collector host;
    StreamTarget t = CallbackTarget(host);
    VXSTREAM s = VxStreamOpen(nullptr, &t, VX_OPEN_WRITE);
    write(s);
    EXPECT_EQ(VxStreamClose(s), 0);
    return host.bytes;
}

std::string Hex(const Bytes& b) {
    std::string out;
    // Three characters for each byte plus the terminator; the space after the last byte stays, so
    // expected strings end in one too.
    char two[4];
    for (unsigned char c : b) {
        std::snprintf(two, sizeof two, "%02X ", c);
        out += two;
    }
    return out;
}

// In memory two padding bytes follow type, giving 16 bytes; packed, S takes 2 and L takes 4,
// giving 14.
struct FileHeader { // "SLSSL"
    uint16_t type;
    uint32_t size;
    uint16_t reserved1;
    uint16_t reserved2;
    uint32_t offBits;
};
static_assert(sizeof(FileHeader) == 16 && offsetof(FileHeader, size) == 4);

struct InfoHeader { // "LLLSSLLLLLL"
    uint32_t size;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression, sizeImage;
    int32_t xPels, yPels;
    uint32_t clrUsed, clrImportant;
};
static_assert(sizeof(InfoHeader) == 40);

// Takes 12 bytes in memory, with one padding byte after a and three after c, but 8 when packed.
struct Mixed { // "CSCL": padding after both bytes
    uint8_t a;
    uint16_t b;
    uint8_t c;
    uint32_t d;
};
static_assert(sizeof(Mixed) == 12 && offsetof(Mixed, d) == 8);

struct Tail { // "SC": the record is rounded up to its largest field
    uint16_t s;
    uint8_t c;
};
static_assert(sizeof(Tail) == 4);

TEST(RecordWriters, StructsArePackedLittleEndian) {
    // The size is 0x436 + 64 = 0x476, which comes out as 76 04 00 00 directly after the two type
    // bytes.
    FileHeader fh{0x4D42, 0x00000436 + 64, 0, 0, 0x436};
    EXPECT_EQ(Hex(Written([&](VXSTREAM s) { EXPECT_EQ(VxWriteStruct(s, "SLSSL", &fh, 1), 1); })),
              "42 4D 76 04 00 00 00 00 00 00 36 04 00 00 ");

    // The height of -2 checks that signed fields keep their two's complement bytes, FE FF FF FF.
    InfoHeader ih{40, 3, -2, 1, 8, 1, 0x1234, 2835, 2835, 256, 0};
    EXPECT_EQ(
        Hex(Written([&](VXSTREAM s) { EXPECT_EQ(VxWriteStruct(s, "LLLSSLLLLLL", &ih, 1), 1); })),
        "28 00 00 00 03 00 00 00 FE FF FF FF 01 00 08 00 01 00 00 00 34 12 00 00 "
        "13 0B 00 00 13 0B 00 00 00 01 00 00 00 00 00 00 ");

    const uint8_t palette[3][4] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
    EXPECT_EQ(Hex(Written([&](VXSTREAM s) { EXPECT_EQ(VxWriteStruct(s, "CCCC", palette, 3), 3); })),
              "01 02 03 00 04 05 06 00 07 08 09 00 ");

    const Mixed mixed[2] = {{0x11, 0x2233, 0x44, 0x55667788}, {0xAA, 0xBBCC, 0xDD, 0x01020304}};
    EXPECT_EQ(Hex(Written([&](VXSTREAM s) { EXPECT_EQ(VxWriteStruct(s, "CSCL", mixed, 2), 2); })),
              "11 33 22 44 88 77 66 55 AA CC BB DD 04 03 02 01 ");

    // Two records are needed to test the step between them: the second starts at offset 4, not at
    // the packed size of 3, and neither padding byte may reach the output.
    const Tail tails[2] = {{0x0102, 0x03}, {0x0405, 0x06}};
    EXPECT_EQ(Hex(Written([&](VXSTREAM s) { EXPECT_EQ(VxWriteStruct(s, "SC", tails, 2), 2); })),
              "02 01 03 05 04 06 ");
}

TEST(RecordWriters, ValuesAreWrittenLittleEndian) {
    const uint8_t bytes[3] = {0xFE, 0x00, 0x7F};
    const uint16_t words[2] = {0x1234, 0xABCD};
    const uint32_t dwords[2] = {0x12345678, 12};
    EXPECT_EQ(Hex(Written([&](VXSTREAM s) {
                  EXPECT_EQ(VxWriteBytes(s, bytes, 3), 3);
                  EXPECT_EQ(VxWriteWords(s, words, 2), 2);
                  EXPECT_EQ(VxWriteDwords(s, dwords, 2), 2);
                  // A count of 0 succeeds, returns 0 and adds no bytes, so the output ends with
                  // the dword 12.
                  EXPECT_EQ(VxWriteDwords(s, dwords, 0), 0);
              })),
              "FE 00 7F 34 12 CD AB 78 56 34 12 0C 00 00 00 ");
}

TEST(RecordWriters, LongRunsCrossTheWritersChunks) {
    std::vector<uint32_t> dwords(3001);
    std::vector<InfoHeader> headers(150); // 150 * 40 packed bytes: more than one chunk
    for (size_t i = 0; i < dwords.size(); ++i) {
        // The product wraps modulo 2^32 and spreads the index over all four bytes, so a lost or
        // repeated piece shows up as a mismatch.
        dwords[i] = static_cast<uint32_t>(i) * 2654435761u;
    }
    for (size_t i = 0; i < headers.size(); ++i) {
        headers[i] = InfoHeader{static_cast<uint32_t>(i), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    }
    Bytes got = Written([&](VXSTREAM s) {
        EXPECT_EQ(VxWriteDwords(s, dwords.data(), 3001), 3001);
        EXPECT_EQ(VxWriteStruct(s, "LLLSSLLLLLL", headers.data(), 150), 150);
    });
    // Fatal, because the loops below index got without checks. The total is 12004 + 6000 = 18004
    // bytes.
    ASSERT_EQ(got.size(), 3001u * 4 + 150u * 40);
    for (size_t i = 0; i < dwords.size(); ++i) {
        for (size_t k = 0; k < 4; ++k) {
            ASSERT_EQ(got[4 * i + k], static_cast<unsigned char>(dwords[i] >> (8 * k))) << i;
        }
    }
    for (size_t i = 0; i < headers.size(); ++i) {
        // Only the low byte of each record's size field is compared; with 150 records the index
        // fits in it. The records start at offset 12004.
        ASSERT_EQ(got[3001 * 4 + 40 * i], static_cast<unsigned char>(i)) << i;
    }
}

TEST(RecordWriters, BadFormatsAreRefusedAndFailTheStream) {
    const uint32_t value = 0;
    // The cast gives the null entry the same type as the literals, which the braced list needs to
    // deduce its element type. "SLX" starts with two valid letters, yet it must be refused without
    // output.
    for (const char* format : {"", "SLX", "s", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(format == nullptr ? "(null)" : format);
        Collector host;
        StreamTarget t = CallbackTarget(host);
        VXSTREAM s = VxStreamOpen(nullptr, &t, VX_OPEN_WRITE);
        EXPECT_EQ(VxWriteStruct(s, format, &value, 1), -1);
        // The refusal sticks to the stream: closing it fails as well, and the host receives
        // nothing.
        EXPECT_NE(VxStreamClose(s), 0);
        EXPECT_TRUE(host.bytes.empty());
    }
}

} // namespace
