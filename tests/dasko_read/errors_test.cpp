// errors_test.cpp: sniffing, the failures of opening and reading, the size limits,
// and the whole corrupt/ and odd/huge folders of the corpus.
#include "reader_test_util.h"

#include <gtest/gtest.h>

#include "w32/debug.h"

extern "C" int DaskoHeaderSizeFromC(void);

namespace dasko_test {
namespace {

TEST(ReaderHeader, CompilesAsCWithTheSameLayout) {
    EXPECT_EQ(DaskoHeaderSizeFromC(),
              static_cast<int>(sizeof(DaskoPictureInfo)) + DASKO_RESULT_COUNT);
}

struct SniffCase {
    const char* bytes;
    size_t size;
    DaskoFormat format;
};

TEST(ReaderSniff, FirstBytesNameTheFormat) {
    static const SniffCase kCases[] = {
        {"\x89PNG\r\n\x1a\n", 8, DASKO_FORMAT_PNG},
        {"\x89PNG\r\n\x1a", 7, DASKO_FORMAT_UNKNOWN},
        {"\xFF\xD8\xFF\xE0", 4, DASKO_FORMAT_JPEG},
        {"\xFF\xD8\x00", 3, DASKO_FORMAT_UNKNOWN},
        {"GIF87a", 6, DASKO_FORMAT_GIF},
        {"GIF89a", 6, DASKO_FORMAT_GIF},
        {"GIF88a", 6, DASKO_FORMAT_UNKNOWN},
        {"II*\0", 4, DASKO_FORMAT_TIFF},
        {"MM\0*", 4, DASKO_FORMAT_TIFF},
        {"II+\0", 4, DASKO_FORMAT_TIFF},
        {"MM*\0", 4, DASKO_FORMAT_UNKNOWN},
        {"RIFF\x10\0\0\0WEBPVP8 ", 16, DASKO_FORMAT_WEBP},
        {"RIFF\x10\0\0\0WAVEfmt ", 16, DASKO_FORMAT_UNKNOWN},
        {"P1\n", 3, DASKO_FORMAT_PNM},
        {"P6 ", 3, DASKO_FORMAT_PNM},
        {"P7\n", 3, DASKO_FORMAT_PNM},
        {"P8\n", 3, DASKO_FORMAT_UNKNOWN},
        {"P6x", 3, DASKO_FORMAT_UNKNOWN},
        {"\xD7\xCD\xC6\x9A\0\0", 6, DASKO_FORMAT_WMF},
        {"\x01\0\x09\0\0\x03", 6, DASKO_FORMAT_WMF},
        {"\x02\0\x09\0\0\x01", 6, DASKO_FORMAT_WMF},
        {"\x01\0\x09\0\0\x02", 6, DASKO_FORMAT_UNKNOWN},
        {"BM", 2, DASKO_FORMAT_BMP},
        {"BA", 2, DASKO_FORMAT_UNKNOWN},
        {"", 0, DASKO_FORMAT_UNKNOWN},
    };
    for (const SniffCase& c : kCases) {
        EXPECT_EQ(DaskoSniff(reinterpret_cast<const uint8_t*>(c.bytes), c.size), c.format)
            << "case " << (&c - kCases);
    }
    EXPECT_EQ(DaskoSniff(nullptr, 8), DASKO_FORMAT_UNKNOWN);
}

TEST(ReaderOpen, FailuresHaveTheirOwnCodes) {
    ScratchDir dir;
    WriteFile(dir.path / "text.png", "this is not a picture at all");
    WriteFile(dir.path / "empty", "");
    WriteFile(dir.path / "clip.wmf", std::string("\xD7\xCD\xC6\x9A\0\0\0\0\0\0\0\0", 12));
    // A PNG signature and then nothing: known format, truncated data.
    WriteFile(dir.path / "cut.png", "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR");
    struct Case {
        std::string path;
        DaskoResult result;
    } cases[] = {
        {(dir.path / "missing.png").string(), DASKO_ERR_OPEN},
        {dir.path.string(), DASKO_ERR_OPEN},
        {(dir.path / "text.png").string(), DASKO_ERR_UNKNOWN_FORMAT},
        {(dir.path / "empty").string(), DASKO_ERR_UNKNOWN_FORMAT},
        {(dir.path / "clip.wmf").string(), DASKO_ERR_METAFILE},
        {(dir.path / "cut.png").string(), DASKO_ERR_CORRUPT},
        {std::string(300, 'a'), DASKO_ERR_OPEN},
    };
    const uint32_t blocks = W32LiveBlocks();
    for (const Case& c : cases) {
        DaskoReader* reader = reinterpret_cast<DaskoReader*>(1);
        DaskoPictureInfo info{};
        info.width = 7;
        EXPECT_EQ(DaskoOpenFile(c.path.c_str(), nullptr, &reader, &info), c.result) << c.path;
        EXPECT_EQ(reader, nullptr);
        EXPECT_EQ(info.width, 0u);
        EXPECT_NE(std::string(DaskoResultText(c.result)), "");
    }
    EXPECT_EQ(W32LiveBlocks(), blocks);
    DaskoFormat format = DASKO_FORMAT_PNG;
    EXPECT_EQ(DaskoSniffFile((dir.path / "clip.wmf").c_str(), &format), DASKO_OK);
    EXPECT_EQ(format, DASKO_FORMAT_WMF);
    EXPECT_EQ(DaskoSniffFile(dir.path.c_str(), &format), DASKO_ERR_OPEN);
    EXPECT_EQ(format, DASKO_FORMAT_UNKNOWN);
}

TEST(ReaderOpen, ArgumentsAreChecked) {
    DaskoReader* reader = nullptr;
    DaskoPictureInfo info{};
    EXPECT_EQ(DaskoOpenFile(nullptr, nullptr, &reader, &info), DASKO_ERR_ARGUMENT);
    EXPECT_EQ(DaskoOpenFile("x", nullptr, nullptr, &info), DASKO_ERR_ARGUMENT);
    EXPECT_EQ(DaskoOpenMemory(nullptr, 4, nullptr, &reader, &info), DASKO_ERR_ARGUMENT);
    EXPECT_EQ(DaskoOpenMemory(nullptr, 0, nullptr, &reader, &info), DASKO_ERR_UNKNOWN_FORMAT);
    uint8_t row[16];
    EXPECT_EQ(DaskoReadRows(nullptr, row, 16, 1, nullptr), DASKO_ERR_ARGUMENT);
    DaskoClose(nullptr);
    // Every code has its own text.
    for (int a = 0; a < DASKO_RESULT_COUNT; ++a) {
        for (int b = a + 1; b < DASKO_RESULT_COUNT; ++b) {
            EXPECT_STRNE(DaskoResultText(static_cast<DaskoResult>(a)),
                         DaskoResultText(static_cast<DaskoResult>(b)));
        }
    }
}

// A truncated picture fails while its rows are read, and keeps failing.
TEST(ReaderRead, TruncationIsStickyAndCleanedUp) {
    std::string pnm = "P5 4 3 255\n";
    pnm += std::string(9, '\x40'); // three bytes short
    DaskoReader* reader = nullptr;
    DaskoPictureInfo info{};
    const uint32_t blocks = W32LiveBlocks();
    ASSERT_EQ(DaskoOpenMemory(pnm.data(), pnm.size(), nullptr, &reader, &info), DASKO_OK);
    uint8_t rows[12];
    uint32_t got = 9;
    EXPECT_EQ(DaskoReadRows(reader, rows, 4, 2, &got), DASKO_OK);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(DaskoReadRows(reader, rows, 4, 1, &got), DASKO_ERR_CORRUPT);
    EXPECT_EQ(got, 0u);
    EXPECT_STRNE(DaskoReaderMessage(reader), "");
    EXPECT_EQ(DaskoReadRows(reader, rows, 4, 1, &got), DASKO_ERR_CORRUPT);
    EXPECT_EQ(DaskoReadRows(reader, rows, 3, 1, &got), DASKO_ERR_ARGUMENT); // stride < row
    DaskoClose(reader);
    EXPECT_EQ(W32LiveBlocks(), blocks);
}

// The limits are checked from the header, before the pixels are allocated: a lowered
// limit refuses a small picture, one pixel more than the limit allows.
TEST(ReaderLimits, RefusedByTheHeader) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) {
        GTEST_SKIP() << "corpus not found (set QORVU_CORPUS)";
    }
    // basn0g08.png, ximage_tux.lossless.webp ... are all 32x32 or larger.
    static const char* const kFiles[] = {
        "odd/pngsuite/basn0g08.png",
        "odd/jpeg/go_video-001.jpeg",
        "palette/gif/go_video-001.gif",
        "odd/tiff/ximage_video-001.tiff",
        "odd/webp/ximage_video-001.lossy.webp",
        "odd/pnm/pillow_hopper.ppm",
    };
    for (const char* name : kFiles) {
        const std::string path = corpus + "/" + name;
        Decoded d = DecodeFile(path);
        ASSERT_EQ(d.result, DASKO_OK) << name;
        const uint32_t w = d.info.width, h = d.info.height;
        DaskoLimits exact{uint64_t{w} * h, std::max(w, h), 0, 0, 0};
        EXPECT_EQ(DecodeFile(path, 7, &exact).result, DASKO_OK) << name;
        DaskoLimits pixels{uint64_t{w} * h - 1, 0, 0, 0, 0};
        DaskoLimits side{0, std::max(w, h) - 1, 0, 0, 0};
        const uint32_t before = W32AllocCount();
        EXPECT_EQ(DecodeFile(path, 7, &pixels).result, DASKO_ERR_TOO_LARGE) << name;
        EXPECT_EQ(DecodeFile(path, 7, &side).result, DASKO_ERR_TOO_LARGE) << name;
        // The reader record and the format's state, nothing for the pixels (a WebP
        // file is read whole first: one more block).
        EXPECT_LE(W32AllocCount() - before, 2u * 3u) << name;
    }
}

// odd/huge: 280 and 749 megapixel JPEGs and a 65536 x 65536 PNG, refused by the size
// limit without allocating their pixels (the run stays small and quick).
TEST(ReaderLimits, HugePicturesAreRefused) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) {
        GTEST_SKIP() << "corpus not found (set QORVU_CORPUS)";
    }
    std::vector<std::string> files = FilesIn(corpus + "/odd/huge");
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        const uint32_t before = W32AllocCount();
        Decoded d = DecodeFile(f);
        EXPECT_EQ(d.result, DASKO_ERR_TOO_LARGE) << f << ": " << d.message;
        EXPECT_LE(W32AllocCount() - before, 2u) << f;
    }
}

// Every file of corrupt/ gives an error code or, when it can be decoded after all, a
// picture within the limits; never a crash (run under the sanitizers too).
TEST(ReaderCorrupt, EveryFileEndsCleanly) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) {
        GTEST_SKIP() << "corpus not found (set QORVU_CORPUS)";
    }
    std::vector<std::string> files = FilesIn(corpus + "/corrupt", true);
    ASSERT_GT(files.size(), 100u);
    const uint32_t blocks = W32LiveBlocks();
    size_t refused = 0, read = 0;
    for (const auto& f : files) {
        Decoded d = DecodeFile(f, 16);
        if (d.result == DASKO_OK) {
            ++read;
            EXPECT_LE(uint64_t{d.info.width} * d.info.height, DASKO_DEFAULT_MAX_PIXELS) << f;
        } else {
            ++refused;
            EXPECT_NE(d.result, DASKO_ERR_ARGUMENT) << f;
        }
    }
    EXPECT_EQ(W32LiveBlocks(), blocks);
    EXPECT_GT(refused, read);
    std::printf("corrupt/: %zu refused, %zu read\n", refused, read);
}

// Named faults from the corpus and their codes.
TEST(ReaderCorrupt, NamedFaults) {
    struct Case {
        const char* file;
        DaskoResult result;
    };
    static const Case kCases[] = {
        {"corrupt/gif/pillow_zero_width.gif", DASKO_ERR_EMPTY},
        {"corrupt/jpeg/pillow_truncated_jpeg.jpg", DASKO_ERR_CORRUPT},
        {"corrupt/png/pngsuite_xd0n2c08.png", DASKO_ERR_CORRUPT},
        {"corrupt/png/pillow_truncated_image.png", DASKO_ERR_CORRUPT},
        {"corrupt/pnm/pillow_negative_size.ppm", DASKO_ERR_UNKNOWN_FORMAT}, // "P632 ..."
        // 32 x 32 screen, an image of 65535 x 10751 pixels, then the file ends.
        {"corrupt/gif/pillow_decompression_bomb.gif", DASKO_ERR_CORRUPT},
    };
    std::string corpus = CorpusDir();
    if (corpus.empty()) {
        GTEST_SKIP() << "corpus not found (set QORVU_CORPUS)";
    }
    for (const Case& c : kCases) {
        Decoded d = DecodeFile(corpus + "/" + c.file);
        EXPECT_EQ(d.result, c.result)
            << c.file << ": " << DaskoResultText(d.result) << " (" << d.message << ")";
    }
}

// A little-endian TIFF of 8-bit gray, 4 x 2, one uncompressed strip, with the given
// compression tag.
std::string Tiff(uint32_t width, uint32_t compression) {
    struct Entry {
        uint16_t tag, type;
        uint32_t value;
    } entries[] = {{256, 4, width},       {257, 4, 2}, {258, 3, 8},
                   {259, 3, compression}, {262, 3, 1}, {273, 4, 8 + 2 + 8 * 12 + 4},
                   {278, 4, 2},           {279, 4, 8}};
    std::string s = std::string("II*\0", 4) + Le(8, 4) + Le(8, 2);
    for (const Entry& e : entries) {
        s += Le(e.tag, 2) + Le(e.type, 2) + Le(1, 4) + Le(e.value, 4);
    }
    s += Le(0, 4);
    s += std::string("\x00\x40\x80\xFF\x10\x20\x30\x40", 8);
    return s;
}

// Every metafile of the corpus is recognised, and refused by the raster readers with
// its own code.
TEST(ReaderSniff, CorpusMetafiles) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) {
        GTEST_SKIP() << "corpus not found (set QORVU_CORPUS)";
    }
    std::vector<std::string> files = FilesIn(corpus + "/wmf", true);
    ASSERT_GT(files.size(), 300u);
    for (const auto& f : files) {
        DaskoFormat format = DASKO_FORMAT_UNKNOWN;
        EXPECT_EQ(DaskoSniffFile(f.c_str(), &format), DASKO_OK) << f;
        EXPECT_EQ(format, DASKO_FORMAT_WMF) << f;
        EXPECT_EQ(DecodeFile(f).result, DASKO_ERR_METAFILE) << f;
    }
}

// Hostile inputs made by hand, next to a well-formed control of the same shape.
TEST(ReaderHostile, MadeUpFiles) {
    struct Case {
        const char* name;
        std::string file;
        DaskoResult result;
    } cases[] = {
        {"GIF control", Gif(2, 2, kBlackWhite, GifImage(2, 2)), DASKO_OK},
        {"GIF without an image", Gif(2, 2, kBlackWhite, ""), DASKO_ERR_CORRUPT},
        {"GIF image of 60000 x 60000", Gif(2, 2, kBlackWhite, GifImage(60000, 60000)),
         DASKO_ERR_TOO_LARGE},
        {"TIFF control", Tiff(4, 1), DASKO_OK},
        {"TIFF of unknown compression", Tiff(4, 12345), DASKO_ERR_UNSUPPORTED},
        {"TIFF 2^20 wide", Tiff(1u << 20, 1), DASKO_ERR_TOO_LARGE},
    };
    const uint32_t blocks = W32LiveBlocks();
    for (const Case& c : cases) {
        DaskoReader* reader = nullptr;
        DaskoPictureInfo info{};
        EXPECT_EQ(DaskoOpenMemory(c.file.data(), c.file.size(), nullptr, &reader, &info), c.result)
            << c.name << ": " << info.detail;
        if (reader != nullptr) {
            std::vector<uint8_t> rows(size_t{info.rowBytes} * info.height);
            EXPECT_EQ(DaskoReadRows(reader, rows.data(), info.rowBytes, info.height, nullptr),
                      DASKO_OK)
                << c.name << ": " << DaskoReaderMessage(reader);
            if (info.format == DASKO_FORMAT_TIFF) {
                EXPECT_EQ(rows,
                          std::vector<uint8_t>({0x00, 0x40, 0x80, 0xFF, 0x10, 0x20, 0x30, 0x40}));
            }
            DaskoClose(reader);
        }
    }
    EXPECT_EQ(W32LiveBlocks(), blocks);
}

} // namespace
} // namespace dasko_test
