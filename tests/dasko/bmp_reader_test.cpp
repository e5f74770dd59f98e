// bmp_reader_test.cpp: the BMP reader against Pillow on the corpus BMP suite, the
// corrupt BMP files, and small hand-made files for the run-length and bit-field
// cases that the suite does not pin down.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "reader.h"
#include "reader_test_util.h"

namespace {

using dasko_test::CorpusDir;
using dasko_test::FilesIn;

// Files where this Pillow is wrong, with the file that shows the same picture
// correctly: its run-length decoder repeats one nibble in RLE4 runs and misreads
// deltas. A picture with deltas ("trns") must equal its uncompressed sibling wherever
// a run stored a pixel; the skipped pixels are index 0.
struct Sibling {
    const char* name;
    const char* sibling;
    bool skips;
};
constexpr Sibling kPillowFaults[] = {
    {"bmpsuite_g/pal4rle.bmp", "bmpsuite_g/pal4.bmp", false},
    {"bmpsuite_q/pal4rletrns.bmp", "bmpsuite_g/pal4.bmp", true},
    {"bmpsuite_q/pal8rletrns.bmp", "bmpsuite_g/pal8.bmp", true},
};

const Sibling* PillowFault(const std::string& path) {
    for (const Sibling& s : kPillowFaults) {
        size_t n = std::strlen(s.name);
        if (path.size() >= n && path.compare(path.size() - n, n, s.name) == 0) {
            return &s;
        }
    }
    return nullptr;
}

// Files Pillow decodes that we refuse on purpose: embedded JPEG and PNG data.
bool RefusedOnPurpose(const std::string& path) {
    for (const char* name : {"rgb24jpeg.bmp", "rgb24png.bmp"}) {
        if (path.size() >= std::strlen(name) &&
            path.compare(path.size() - std::strlen(name), std::string::npos, name) == 0) {
            return true;
        }
    }
    return false;
}

TEST(BmpReader, SuiteMatchesPillow) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) {
        GTEST_SKIP() << "corpus not found (QORVU_CORPUS)";
    }
    std::vector<std::string> files;
    for (const auto& f : FilesIn(corpus + "/odd/bmp", true)) {
        if (f.size() > 4 && f.compare(f.size() - 4, 4, ".bmp") == 0) {
            files.push_back(f);
        }
    }
    ASSERT_GT(files.size(), 100u);
    auto refs = dasko_test::PillowDecode(files);
    size_t compared = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        dasko_test::Decoded ours = dasko_test::DecodeFile(files[i], 5);
        const auto& ref = refs[i];
        if (!ref.ok) {
            // Pillow refuses it: we may read it or fail, but with a code.
            EXPECT_NE(ours.result, DASKO_ERR_ARGUMENT) << ref.error;
            continue;
        }
        if (RefusedOnPurpose(files[i])) {
            EXPECT_EQ(ours.result, DASKO_ERR_UNSUPPORTED);
            continue;
        }
        ASSERT_EQ(ours.result, DASKO_OK) << DaskoResultText(ours.result) << ": " << ours.message;
        EXPECT_EQ(ours.info.format, uint32_t{DASKO_FORMAT_BMP});
        if (const Sibling* fault = PillowFault(files[i])) {
            auto sib = dasko_test::DecodeFile(corpus + "/odd/bmp/" + fault->sibling);
            ASSERT_EQ(sib.result, DASKO_OK);
            ASSERT_EQ(sib.rgb.size(), ours.rgb.size());
            size_t stored = 0, wrong = 0;
            for (size_t p = 0; p < ours.rows.size(); ++p) {
                bool same = std::memcmp(&ours.rgb[3 * p], &sib.rgb[3 * p], 3) == 0;
                stored += same ? 1 : 0;
                wrong += same || (fault->skips && ours.rows[p] == 0) ? 0 : 1;
            }
            EXPECT_EQ(wrong, 0u);
            EXPECT_GT(stored, ours.rows.size() / 2);
            continue;
        }
        ASSERT_EQ(ours.info.width, ref.width);
        ASSERT_EQ(ours.info.height, ref.height);
        auto diff = dasko_test::Compare(ours.rgb, ref.rgb, ref.width, 0);
        EXPECT_EQ(diff.count, 0u) << "first difference at " << diff.firstX << "," << diff.firstY
                                  << ", largest " << diff.largest;
        if (ref.indexed) {
            EXPECT_EQ(ours.info.rowKind, uint32_t{DASKO_ROWS_INDEX8});
            EXPECT_EQ(ours.rows, ref.indices);
        }
        ++compared;
    }
    EXPECT_GT(compared, 150u);
}

TEST(BmpReader, CorruptFilesFailCleanly) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) {
        GTEST_SKIP() << "corpus not found (QORVU_CORPUS)";
    }
    auto files = FilesIn(corpus + "/corrupt/bmp", true);
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        SCOPED_TRACE(f);
        DaskoLimits limits{UINT64_C(1) << 26, 0, 0, 0, 0};
        dasko_test::Decoded d = dasko_test::DecodeFile(f, 64, &limits);
        EXPECT_NE(d.result, DASKO_ERR_ARGUMENT);
        EXPECT_NE(d.result, DASKO_ERR_PAST_END);
    }
}

// A BMP file with a 40-byte header: the masks (if any) follow the header, then a gray
// palette of `colors` entries, then `pixels`.
std::string MakeBmp(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                    const std::vector<uint32_t>& masks, uint32_t colors, const std::string& pixels,
                    int32_t ppm = 0) {
    std::string s;
    auto le = [&s](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            s += static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    const uint32_t offset = 14 + 40 + 4 * static_cast<uint32_t>(masks.size()) + 4 * colors;
    s += "BM";
    le(offset + static_cast<uint32_t>(pixels.size()), 4);
    le(0, 4);
    le(offset, 4);
    le(40, 4);
    le(static_cast<uint32_t>(width), 4);
    le(static_cast<uint32_t>(height), 4);
    le(1, 2);
    le(bits, 2);
    le(compression, 4);
    le(static_cast<uint32_t>(pixels.size()), 4);
    le(static_cast<uint32_t>(ppm), 4);
    le(static_cast<uint32_t>(ppm), 4);
    le(colors, 4);
    le(0, 4);
    for (uint32_t m : masks) {
        le(m, 4);
    }
    for (uint32_t i = 0; i < colors; ++i) {
        le(i * 0x010101u, 4);
    }
    return s + pixels;
}

struct Hand {
    const char* name;
    std::string file;
    DaskoResult result;
    std::vector<uint8_t> rows; // delivered rows, top first (when the result is DASKO_OK)
};

std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) {
        s += static_cast<char>(b);
    }
    return s;
}

// Run-length and bit-field cases, each with the rows it must deliver.
TEST(BmpReader, HandMadeCases) {
    // RLE8 4 x 3, bottom row first: a run and an end of line; a delta, a run, a run
    // past the row's end; a literal run of 3 (padded) and the end of the picture.
    const std::string rle8 =
        Bytes({3, 5, 0, 0, 0, 2, 1, 0, 2, 7, 6, 9, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1});
    const std::string rle8Cut = rle8.substr(0, 14);
    const std::string rle4 = Bytes({3, 0x12, 0, 1});
    const std::string rgb16 = Bytes({0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x21, 0x08});
    const std::string argb = Bytes({0, 0, 255, 128, 0, 0, 0, 0});
    const Hand cases[] = {
        {"rle8", MakeBmp(4, 3, 8, 1, {}, 16, rle8), DASKO_OK, {1, 2, 3, 0, 0, 7, 7, 9, 5, 5, 5, 0}},
        {"rle8 cut", MakeBmp(4, 3, 8, 1, {}, 16, rle8Cut), DASKO_ERR_CORRUPT, {}},
        {"rle8 top-down", MakeBmp(4, -3, 8, 1, {}, 16, rle8), DASKO_ERR_CORRUPT, {}},
        {"rle4", MakeBmp(3, 1, 4, 2, {}, 16, rle4), DASKO_OK, {1, 2, 1}},
        {"565",
         MakeBmp(4, 1, 16, 3, {0xF800, 0x07E0, 0x001F}, 0, rgb16),
         DASKO_OK,
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 8, 4, 8}},
        {"alpha fields",
         MakeBmp(2, 1, 32, 6, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, 0, argb),
         DASKO_OK,
         {255, 127, 127, 255, 255, 255}},
        {"split mask",
         MakeBmp(4, 1, 16, 3, {0xF00F, 0x07E0, 0x0010}, 0, rgb16),
         DASKO_ERR_UNSUPPORTED,
         {}},
        {"truncated rows",
         MakeBmp(4, 2, 24, 0, {}, 0, std::string(20, 'x')),
         DASKO_ERR_CORRUPT,
         {}},
        {"jpeg inside",
         MakeBmp(4, 1, 24, 4, {}, 0, std::string(16, 'x')),
         DASKO_ERR_UNSUPPORTED,
         {}},
    };
    for (const Hand& c : cases) {
        SCOPED_TRACE(c.name);
        DaskoReader* reader = nullptr;
        DaskoPictureInfo info{};
        DaskoResult r = DaskoOpenMemory(c.file.data(), c.file.size(), nullptr, &reader, &info);
        std::vector<uint8_t> rows;
        if (r == DASKO_OK) {
            rows.resize(size_t{info.rowBytes} * info.height);
            r = DaskoReadRows(reader, rows.data(), info.rowBytes, info.height, nullptr);
        }
        DaskoClose(reader);
        ASSERT_EQ(r, c.result);
        if (r == DASKO_OK) {
            EXPECT_EQ(rows, c.rows);
        }
    }
}

TEST(BmpReader, ResolutionAndPalette) {
    std::string file = MakeBmp(2, 2, 1, 0, {}, 2, std::string(8, '\x80'), 3780);
    DaskoReader* reader = nullptr;
    DaskoPictureInfo info{};
    ASSERT_EQ(DaskoOpenMemory(file.data(), file.size(), nullptr, &reader, &info), DASKO_OK);
    DaskoClose(reader);
    EXPECT_EQ(info.rowKind, uint32_t{DASKO_ROWS_INDEX8});
    EXPECT_EQ(info.paletteSize, 2u);
    EXPECT_EQ(info.sourceBits, 1u);
    EXPECT_EQ(info.palette[3], 1); // entry 1 is (1, 1, 1)
    EXPECT_EQ(info.hasResolution, 1u);
    EXPECT_NEAR(info.xDpi, 96.012, 1e-9);
    EXPECT_EQ(DaskoSniff(reinterpret_cast<const uint8_t*>(file.data()), 16), DASKO_FORMAT_BMP);
}

} // namespace
