// gif_screen_test.cpp: a GIF's first image on its logical screen: the uncovered
// screen is white through the transparent entry, an appended entry, an existing
// white entry, or RGB rows when the palette has no room and no white.
#include "reader_test_util.h"

#include <gtest/gtest.h>

namespace dasko_test {
namespace {

// A 256-entry map of dark colours (no white); entry 200 white when asked.
std::string FullMap(bool white200) {
    std::string map;
    for (int i = 0; i < 256; ++i) {
        map += std::string{static_cast<char>(i / 2), 0, static_cast<char>(i % 7)};
    }
    if (white200) {
        map.replace(600, 3, "\xFF\xFF\xFF");
    }
    return map;
}

struct ScreenCase {
    const char* name;
    std::string file;
    uint32_t rowKind, paletteSize;
    std::string rows; // as delivered, 3 x 2 (or 2 x 2)
};

TEST(ReaderGifScreen, UncoveredPixelsAreWhite) {
    const std::string rgbBlack("\0\0\0", 3), white("\xFF\xFF\xFF", 3);
    const std::string full = FullMap(false), entry1 = full.substr(3, 3);
    const ScreenCase kCases[] = {
        {"image covers the screen", Gif(2, 2, kBlackWhite, GifImage(2, 2)), DASKO_ROWS_INDEX8, 2,
         std::string("\0\1\1\0", 4)},
        {"white appended as entry 2", Gif(3, 2, kBlackWhite, GifImage(2, 2)), DASKO_ROWS_INDEX8, 3,
         std::string("\0\1\2\1\0\2", 6)},
        {"transparent entry is the white",
         Gif(3, 2, kBlackWhite, GifTransparent(0) + GifImage(2, 2)), DASKO_ROWS_INDEX8, 2,
         std::string("\0\1\0\1\0\0", 6)},
        {"existing white entry 200", Gif(3, 2, FullMap(true), GifImage(2, 2)), DASKO_ROWS_INDEX8,
         256, std::string("\0\1\xC8\1\0\xC8", 6)},
        {"full palette without white: RGB", Gif(3, 2, full, GifImage(2, 2)), DASKO_ROWS_RGB24, 0,
         rgbBlack + entry1 + white + entry1 + rgbBlack + white},
    };
    for (const ScreenCase& c : kCases) {
        DaskoReader* reader = nullptr;
        DaskoPictureInfo info{};
        ASSERT_EQ(DaskoOpenMemory(c.file.data(), c.file.size(), nullptr, &reader, &info), DASKO_OK)
            << c.name << ": " << info.detail;
        EXPECT_EQ(info.rowKind, c.rowKind) << c.name;
        EXPECT_EQ(info.paletteSize, c.paletteSize) << c.name;
        std::string rows(c.rows.size(), '?');
        EXPECT_EQ(DaskoReadRows(reader, reinterpret_cast<uint8_t*>(rows.data()), info.rowBytes, 2,
                                nullptr),
                  DASKO_OK)
            << c.name;
        DaskoClose(reader);
        EXPECT_EQ(rows, c.rows) << c.name;
        if (c.rowKind == DASKO_ROWS_INDEX8) {
            // The uncovered column (x = 2) is white through the palette.
            if (info.width == 3) {
                EXPECT_EQ(0, std::memcmp(info.palette + 3 * static_cast<uint8_t>(rows[2]),
                                         "\xFF\xFF\xFF", 3))
                    << c.name;
            }
        }
    }
}

} // namespace
} // namespace dasko_test
