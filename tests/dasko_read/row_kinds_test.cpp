// row_kinds_test.cpp: what each kind of source is delivered as (indices with their
// palette size and source bits, or RGB), the resolution each format carries, and
// that the rows do not depend on how they are asked for (band size, file or memory).
#include "reader_test_util.h"

#include <gtest/gtest.h>

namespace dasko_test {
namespace {

// Decodes pictures through the reader and checks both the description it returns and the row bytes
// themselves. Expected values sit in tables or in short checks beside the call, and the failure
// messages in the loops name the file concerned. Some tests read a corpus on disk and skip when it
// is absent; others have Pillow write small pictures into a scratch directory first and then
// decode those. DecodeFile does the open, read and close in one call, while the streaming test
// also drives the open, read and close calls directly, in that order, on a picture held in memory.
struct KindCase {
    const char* file; // below the corpus
    uint32_t rowKind;
    uint32_t paletteSize; // 0 for RGB
    // In the table below an indexed picture has 1 << sourceBits palette entries, so 4 bits go with
    // 16. Sources of 16 bits per sample are expected as 8 bits with 256 entries, and RGB rows as
    // 0.
    uint32_t sourceBits;
};

TEST(ReaderRowKinds, GrayAndPaletteStayIndexed) {
    static const KindCase kCases[] = {
        {"odd/pngsuite/basn0g01.png", DASKO_ROWS_INDEX8, 2, 1},
        {"odd/pngsuite/basn0g02.png", DASKO_ROWS_INDEX8, 4, 2},
        {"odd/pngsuite/basn0g04.png", DASKO_ROWS_INDEX8, 16, 4},
        {"odd/pngsuite/basn0g08.png", DASKO_ROWS_INDEX8, 256, 8},
        {"odd/pngsuite/basn0g16.png", DASKO_ROWS_INDEX8, 256, 8},
        {"odd/pngsuite/basn4a16.png", DASKO_ROWS_INDEX8, 256, 8}, // gray + alpha
        {"odd/pngsuite/tbbn0g04.png", DASKO_ROWS_INDEX8, 16, 4},  // gray + tRNS
        {"odd/pngsuite/basn3p01.png", DASKO_ROWS_INDEX8, 2, 1},
        {"odd/pngsuite/basn3p02.png", DASKO_ROWS_INDEX8, 4, 2},
        {"odd/pngsuite/basn3p04.png", DASKO_ROWS_INDEX8, 16, 4},
        {"odd/pngsuite/tbbn3p08.png", DASKO_ROWS_INDEX8, 256, 8}, // palette + tRNS
        {"odd/pngsuite/basn2c16.png", DASKO_ROWS_RGB24, 0, 0},
        {"odd/pngsuite/basn6a08.png", DASKO_ROWS_RGB24, 0, 0},
        {"odd/pngsuite/tbrn2c08.png", DASKO_ROWS_RGB24, 0, 0}, // RGB + tRNS
        {"odd/gray/skimage_camera.png", DASKO_ROWS_INDEX8, 256, 8},
        {"odd/gray/jxl_flower_q85_gray.jpg", DASKO_ROWS_INDEX8, 256, 8},
        {"odd/cmyk/pillow_pil_sample_cmyk.jpg", DASKO_ROWS_RGB24, 0, 0},
        {"odd/tiff/vips_1bit.tif", DASKO_ROWS_INDEX8, 2, 1},
        {"odd/tiff/vips_2bit.tif", DASKO_ROWS_INDEX8, 4, 2},
        {"odd/tiff/vips_4bit.tif", DASKO_ROWS_INDEX8, 16, 4},
        {"odd/tiff/ximage_video-001-gray.tiff", DASKO_ROWS_INDEX8, 256, 8},
        {"palette/tiff/ximage_video-001-paletted.tiff", DASKO_ROWS_INDEX8, 256, 8},
        {"odd/16bit/skimage_chessboard_GRAY_U16.tif", DASKO_ROWS_INDEX8, 256, 8},
        {"odd/cmyk/sharp_fogra-0-100-100-0.tif", DASKO_ROWS_RGB24, 0, 0},
        {"palette/gif/pillow_transparent.gif", DASKO_ROWS_INDEX8, 256, 8},
        {"odd/onebit/pillow_hopper_1bit.pbm", DASKO_ROWS_INDEX8, 2, 1},
        {"odd/pnm/jxl_flower_small.g.depth16.pgm", DASKO_ROWS_INDEX8, 256, 8},
        {"odd/pnm/jxl_flower_small.rgba.depth8.pam", DASKO_ROWS_RGB24, 0, 0},
        {"odd/webp/ximage_tux.lossless.webp", DASKO_ROWS_RGB24, 0, 0},
    };
    std::string corpus = CorpusDir();
    if (corpus.empty()) {
        GTEST_SKIP() << "corpus not found (set QORVU_CORPUS)";
    }
    for (const KindCase& c : kCases) {
        Decoded d = DecodeFile(corpus + "/" + c.file);
        // A failed decode leaves no description worth checking, so this ends the whole test at
        // that file, while the field checks below let the loop go on.
        ASSERT_EQ(d.result, DASKO_OK) << c.file << ": " << d.message;
        EXPECT_EQ(d.info.rowKind, c.rowKind) << c.file;
        EXPECT_EQ(d.info.paletteSize, c.paletteSize) << c.file;
        EXPECT_EQ(d.info.sourceBits, c.sourceBits) << c.file;
        // Rows are tightly packed, with no alignment padding: a picture 33 pixels wide has 33
        // bytes a row as indices and 99 as RGB.
        EXPECT_EQ(d.info.rowBytes, d.info.width * (c.rowKind == DASKO_ROWS_RGB24 ? 3u : 1u))
            << c.file;
        if (c.rowKind == DASKO_ROWS_INDEX8) {
            // An index must be usable for a palette lookup without a further check. This bites for
            // 2, 4 and 16 entries, since a byte cannot reach 256. Stopping at the first bad index
            // avoids one failure per pixel.
            for (uint8_t index : d.rows) {
                ASSERT_LT(index, d.info.paletteSize) << c.file;
            }
        }
    }
}

// A gray ramp runs from black to white in equal steps; a transparent gray entry is
// white.
TEST(ReaderRowKinds, GrayRampsAndTransparentEntries) {
    std::string corpus = CorpusDir();
    if (corpus.empty()) {
        GTEST_SKIP() << "corpus not found (set QORVU_CORPUS)";
    }
    Decoded d = DecodeFile(corpus + "/odd/pngsuite/basn0g02.png");
    ASSERT_EQ(d.result, DASKO_OK);
    // Two bits give four entries, so the step is 255 / 3 = 85. Each entry takes three equal bytes,
    // and only these first 12 bytes of the palette are compared.
    const uint8_t ramp[12] = {0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255};
    EXPECT_EQ(0, std::memcmp(d.info.palette, ramp, sizeof ramp));
    // tbbn0g04: 4-bit gray, tRNS gray 15: entry 15 becomes white, the rest is the ramp.
    d = DecodeFile(corpus + "/odd/pngsuite/tbbn0g04.png");
    ASSERT_EQ(d.result, DASKO_OK);
    // Palette offsets are entry * 3: byte 3 starts entry 1, where the 4-bit step is 255 / 15 = 17,
    // and byte 45 starts entry 15.
    EXPECT_EQ(d.info.palette[0], 0);
    EXPECT_EQ(d.info.palette[3], 17);
    EXPECT_EQ(d.info.palette[45], 255);
}

struct ResolutionCase {
    // The extension matters: Pillow picks the format to write from it.
    const char* name;
    const char* python; // Pillow code writing the picture to the path in `p`
    uint32_t hasResolution;
    // When hasResolution is 0 both values are expected to be 0 too, not some default such as 72.
    double xDpi, yDpi;
};

// PNG stores whole pixels per metre, so 150 dpi becomes 5906 and reads back as 150.0124.
// Centimetre units are multiplied by 2.54: 100 becomes 254 in the JPEG and 40 becomes 101.6 in the
// TIFF. TIFF tags 282 and 283 hold the two resolutions and 296 the unit, which means inches when
// left out. A unit of "none" (0 in JFIF, 1 in TIFF) gives only an aspect ratio, so no resolution
// is reported.
TEST(ReaderResolution, EachFormatsUnits) {
    // Pictures written by Pillow; the JPEG in centimetres is patched at its JFIF unit
    // byte (offset 13), which Pillow cannot write itself.
    static const ResolutionCase kCases[] = {
        {"a.png", "im.save(p, dpi=(300, 150))", 1, 11811 * 0.0254, 5906 * 0.0254},
        {"b.png", "im.save(p)", 0, 0, 0},
        {"c.jpg", "im.save(p, dpi=(72, 144))", 1, 72, 144},
        {"d.jpg",
         "im.save(p, dpi=(100, 50)); b = bytearray(open(p, 'rb').read()); b[13] = 2; "
         "open(p, 'wb').write(b)",
         1, 254, 127},
        {"e.jpg",
         "im.save(p, dpi=(100, 50)); b = bytearray(open(p, 'rb').read()); b[13] = 0; "
         "open(p, 'wb').write(b)",
         0, 0, 0},
        {"f.tif", "im.save(p, tiffinfo={296: 3, 282: 40.0, 283: 20.0})", 1, 101.6, 50.8},
        {"g.tif", "im.save(p, tiffinfo={282: 300.0, 283: 300.0})", 1, 300, 300},
        {"h.tif", "im.save(p, tiffinfo={296: 1, 282: 300.0, 283: 300.0})", 0, 0, 0},
        {"i.ppm", "im.save(p)", 0, 0, 0},
    };
    ScratchDir dir;
    std::string script = "from PIL import Image\nim = Image.new('RGB', (5, 3), (10, 20, 30))\n";
    for (const ResolutionCase& c : kCases) {
        // Each case sets p again before its own code runs, and all share the one image im. The
        // path is pasted between single quotes, so it must not contain one.
        script += "p = '" + (dir.path / c.name).string() + "'\n" + c.python + "\n";
    }
    WriteFile(dir.path / "make.py", script);
    // An exception in any save makes the script exit with a nonzero status, so the loop below does
    // not start on missing pictures.
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + (dir.path / "make.py").string() + "'").c_str()),
              0);
    for (const ResolutionCase& c : kCases) {
        Decoded d = DecodeFile((dir.path / c.name).string());
        ASSERT_EQ(d.result, DASKO_OK) << c.name << ": " << d.message;
        EXPECT_EQ(d.info.hasResolution, c.hasResolution) << c.name;
        // The tolerance is narrow enough to tell 150.0124 from a rounded 150.
        EXPECT_NEAR(d.info.xDpi, c.xDpi, 1e-3) << c.name;
        EXPECT_NEAR(d.info.yDpi, c.yDpi, 1e-3) << c.name;
    }
}

// Pictures that the corpus lacks (TIFF alpha in each layout, planar CMYK, tiles),
// written by Pillow and read back by both sides: an odd-sized, asymmetric gradient
// with an alpha ramp.
TEST(ReaderMadeByPillow, MatchesPillow) {
    // Each entry must write exactly one file under its own name, because the file count is checked
    // against this list. Tags 322 and 323 set the tile width and height: at 37 x 29, tiles of 16
    // make 3 columns and 2 rows, with the last ones only partly filled.
    static const char* const kSaves[] = {
        "rgba.save(d + '/rgba_deflate.tif', compression='tiff_adobe_deflate')",
        "rgba.convert('LA').save(d + '/la.tif')",
        "rgba.convert('LA').save(d + '/la.png')",
        "rgb.convert('CMYK').save(d + '/cmyk_lzw.tif', compression='tiff_lzw')",
        "rgb.save(d + '/tiled.tif', tiffinfo={322: 16, 323: 16})",
        "rgb.save(d + '/jpeg_in.tif', compression='jpeg')",
        "rgb.convert('P').save(d + '/palette.tif', compression='packbits')",
        "rgba.save(d + '/rgba.webp', lossless=True)",
        "rgb.convert('P').save(d + '/p_trns.png', transparency=3)",
    };
    ScratchDir dir;
    // The factors keep the first two channels within a byte without wrapping (36 * 7 and 28 * 9
    // are both 252); the other two wrap at 256.
    std::string script =
        "import numpy as np\nfrom PIL import Image\n"
        "y, x = np.mgrid[0:29, 0:37]\n"
        "a = np.stack([x * 7, y * 9, (x * y) % 256, (x * 13 + y * 5) % 256], axis=2)\n"
        "rgba = Image.fromarray(a.astype(np.uint8), 'RGBA')\n"
        "rgb = rgba.convert('RGB')\n"
        "d = '" +
        dir.path.string() + "'\n";
    for (const char* save : kSaves) {
        script += std::string(save) + "\n";
    }
    WriteFile(dir.path / "make.py", script);
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + (dir.path / "make.py").string() + "'").c_str()),
              0);
    std::vector<std::string> files;
    for (const auto& f : FilesIn(dir.path.string())) {
        // The script lies in the same directory and is left out. The length test comes first
        // because size() - 3 would wrap round for a shorter name.
        if (f.size() < 3 || f.compare(f.size() - 3, 3, ".py") != 0) {
            files.push_back(f);
        }
    }
    ASSERT_EQ(files.size(), std::size(kSaves));
    // References are matched to files by position, so the list must keep its order from here on.
    std::vector<Reference> refs = PillowDecode(files);
    for (size_t i = 0; i < files.size(); ++i) {
        // Bands of 5 do not divide the 29 rows, so the last band has only 4.
        Decoded ours = DecodeFile(files[i], 5);
        ASSERT_EQ(ours.result, DASKO_OK) << files[i] << ": " << ours.message;
        ASSERT_TRUE(refs[i].ok) << files[i] << ": " << refs[i].error;
        // The comparison uses the rgb form rather than rows, which hold palette indices for
        // indexed pictures.
        Difference d = Compare(ours.rgb, refs[i].rgb, ours.info.width, 0);
        EXPECT_EQ(d.count, 0u) << files[i] << ": largest " << d.largest << " at " << d.firstX << ","
                               << d.firstY;
    }
}

// Rows asked one at a time, in odd bands or all at once, from a file or from memory,
// are the same rows.
TEST(ReaderStreaming, BandSizeAndSourceDoNotMatter) {
    static const char* const kFiles[] = {
        "odd/pngsuite/basn3p04.png",
        "odd/interlaced/go_benchRGB-interlace.png",
        "odd/jpeg/go_video-001.progressive.jpeg",
        "odd/cmyk/pillow_pil_sample_cmyk.jpg",
        "palette/gif/go_video-001.interlaced.gif",
        "odd/tiff/ximage_video-001-strip-64.tiff",
        "odd/tiff/ximage_video-001-tile-64x64.tiff",
        "odd/tiff/pillow_tiff_strip_planar_lzw.tiff",
        "odd/webp/ximage_yellow_rose.lossy-with-alpha.webp",
        "odd/pnm/pillow_hopper_8bit_plain.ppm",
    };
    std::string corpus = CorpusDir();
    if (corpus.empty()) {
        GTEST_SKIP() << "corpus not found (set QORVU_CORPUS)";
    }
    for (const char* name : kFiles) {
        const std::string path = corpus + "/" + name;
        // A band this large asks for the picture in one go and gives the baseline for the other
        // ways of reading.
        Decoded whole = DecodeFile(path, 1000000);
        ASSERT_EQ(whole.result, DASKO_OK) << name << ": " << whole.message;
        for (uint32_t band : {1u, 13u}) {
            Decoded banded = DecodeFile(path, band);
            ASSERT_EQ(banded.result, DASKO_OK) << name;
            EXPECT_EQ(banded.rows, whole.rows) << name << " in bands of " << band;
        }
        // From memory, into a buffer with a stride wider than the row.
        std::string bytes = ReadFile(path);
        DaskoReader* reader = nullptr;
        DaskoPictureInfo info{};
        ASSERT_EQ(DaskoOpenMemory(bytes.data(), bytes.size(), nullptr, &reader, &info), DASKO_OK);
        // The five spare bytes show whether the reader steps by the caller's stride: if it stepped
        // by rowBytes, the second row would already be misplaced.
        const size_t stride = info.rowBytes + 5;
        std::vector<uint8_t> buf(stride * info.height);
        uint32_t got = 0;
        // Asking for ten rows too many succeeds and is cut to the rows that exist. The buffer has
        // room for exactly height rows, so the reader must not write beyond them.
        ASSERT_EQ(DaskoReadRows(reader, buf.data(), stride, info.height + 10, &got), DASKO_OK);
        EXPECT_EQ(got, info.height);
        // Only a read that starts after the last row is an error, and it must still set got, which
        // held the height until now, to 0.
        EXPECT_EQ(DaskoReadRows(reader, buf.data(), stride, 1, &got), DASKO_ERR_PAST_END);
        EXPECT_EQ(got, 0u);
        DaskoClose(reader);
        for (uint32_t y = 0; y < info.height; ++y) {
            // The two sides step differently, by stride in the buffer and by rowBytes in the
            // baseline, and the spare bytes are not compared.
            ASSERT_EQ(0, std::memcmp(buf.data() + y * stride, whole.rows.data() + y * info.rowBytes,
                                     info.rowBytes))
                << name << " row " << y;
        }
    }
}

} // namespace
} // namespace dasko_test
