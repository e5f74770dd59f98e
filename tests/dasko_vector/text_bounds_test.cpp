// text_bounds_test.cpp: a metafile without a window whose drawing is text gets its
// bounds from the text as GDI draws it: the selected font's extent and metrics,
// the alignment, the current position, the escapement and an opaque rectangle.
// The expected boxes are measured with the stand-in's GDI in the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "w32/gdi.h"
#include "wmf_source.h"

namespace {

using namespace dasko;
namespace fs = std::filesystem;

using Words = std::vector<uint16_t>;

uint16_t W(int32_t v) {
    return static_cast<uint16_t>(v);
}

// A record: its size in words, the function, the parameters.
Words Record(uint16_t fn, const Words& params) {
    Words r = {W(static_cast<int32_t>(params.size()) + 3), 0, fn};
    r.insert(r.end(), params.begin(), params.end());
    return r;
}

// Text bytes as words, padded with a zero byte to a whole word.
Words Chars(const std::string& s) {
    Words w;
    for (size_t i = 0; i < s.size(); i += 2) {
        const uint8_t lo = static_cast<uint8_t>(s[i]);
        const uint8_t hi = i + 1 < s.size() ? static_cast<uint8_t>(s[i + 1]) : 0;
        w.push_back(static_cast<uint16_t>(lo | hi << 8));
    }
    return w;
}

Words CreateFont(int32_t height, int32_t escapement, const char* face) {
    Words p = {W(height), 0, W(escapement), W(escapement), 400, 0, 0, 0, 0};
    std::string name(face);
    name.push_back('\0');
    const Words f = Chars(name);
    p.insert(p.end(), f.begin(), f.end());
    return Record(0x02FB, p);
}

Words TextOut(int32_t x, int32_t y, const std::string& s) {
    Words p = {W(static_cast<int32_t>(s.size()))};
    const Words c = Chars(s);
    p.insert(p.end(), c.begin(), c.end());
    p.push_back(W(y));
    p.push_back(W(x));
    return Record(0x0521, p);
}

std::vector<uint8_t> File(const std::vector<Words>& records) {
    Words w = {1, 9, 0x300, 0, 0, 0, 64, 0, 0};
    for (const Words& r : records) {
        w.insert(w.end(), r.begin(), r.end());
    }
    w.insert(w.end(), {3, 0, 0});
    std::vector<uint8_t> b;
    for (const uint16_t v : w) {
        b.push_back(static_cast<uint8_t>(v & 0xFF));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    return b;
}

// What GDI reports for the string in the font (face null: the default font).
struct Measure {
    int32_t cx = 0, ascent = 0, descent = 0;
};

Measure MeasureText(const char* face, int32_t height, const std::string& s, int32_t extra = 0) {
    Measure m;
    const HDC dc = CreateCompatibleDC(0);
    HFONT font = 0;
    if (face != nullptr) {
        LOGFONTA lf{};
        lf.lfHeight = height;
        lf.lfWeight = 400;
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
        font = CreateFontIndirectA(&lf);
        SelectObject(dc, font);
    }
    SetTextCharacterExtra(dc, extra);
    SIZE size{};
    TEXTMETRICA tm{};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, s.data(), static_cast<INT>(s.size()), &size));
    EXPECT_TRUE(GetTextMetricsA(dc, &tm));
    DeleteDC(dc);
    if (font != 0) {
        DeleteObject(font);
    }
    m.cx = size.cx, m.ascent = tm.tmAscent, m.descent = tm.tmDescent;
    return m;
}

std::vector<int32_t> Bounds(const std::vector<uint8_t>& bytes, DaskoResult want = DASKO_OK) {
    char detail[MAX_PATH];
    WmfSource wmf{};
    EXPECT_EQ(WmfOpenMemory(bytes.data(), bytes.size(), wmf, detail), want) << detail;
    std::vector<int32_t> box = {wmf.left, wmf.top, wmf.right, wmf.bottom};
    WmfClose(wmf);
    return box;
}

} // namespace

TEST(WmfTextBounds, TextCountsTowardsTheBoundsOfAFileWithoutAWindow) {
    const Measure plain = MeasureText(nullptr, 0, "Hello");
    ASSERT_GT(plain.cx, 0) << "no font to measure with";
    const Measure sans = MeasureText("Sans", -20, "Hi there");
    const Measure wide = MeasureText("Sans", -20, "Hi", 10);
    const int32_t plainCell = plain.ascent + plain.descent;
    const int32_t sansCell = sans.ascent + sans.descent;
    const Words font = CreateFont(-20, 0, "Sans");
    const Words select0 = Record(0x012D, {0});
    const Words dx = Record(0x0A32, {50, 100, 3, 0, 0x6241, 0x63, 7, 8, 9}); // "Abc"
    struct Row {
        const char* name;
        std::vector<Words> records;
        std::vector<int32_t> box; // left, top, right, bottom
    } rows[] = {
        {"the default font, top left",
         {TextOut(10, 20, "Hello")},
         {10, 20, 10 + plain.cx, 20 + plainCell}},
        {"a selected font, right and baseline aligned, with advances",
         {font, select0, Record(0x012E, {24 | 2}), dx},
         {100 - 24, 50 - sans.ascent, 100, 50 + sans.descent}},
        {"centred at the bottom",
         {font, select0, Record(0x012E, {8 | 6}), TextOut(100, 60, "Hi there")},
         {static_cast<int32_t>(std::floor(100 - sans.cx / 2.0)), 60 - sansCell,
          static_cast<int32_t>(std::ceil(100 + sans.cx / 2.0)), 60}},
        {"from the current position",
         {font, select0, Record(0x0214, {40, 5}), Record(0x012E, {1}),
          TextOut(3000, 3000, "Hi there")},
         {5, 40, 5 + sans.cx, 40 + sansCell}},
        {"character extra",
         {font, select0, Record(0x0108, {10}), TextOut(0, 0, "Hi")},
         {0, 0, wide.cx, sansCell}},
        {"turned by a quarter: the baseline runs up",
         {CreateFont(-20, 900, "Sans"), select0, TextOut(50, 200, "Hi there")},
         {50, 200 - sans.cx, 50 + sansCell, 200}},
        {"a deleted font's slot is taken by the next, the selection stays",
         {font, Record(0x02FC, {0, 0, 0, 0}), select0, Record(0x01F0, {0}),
          TextOut(0, 0, "Hi there")},
         {0, 0, sans.cx, sansCell}},
        {"an opaque rectangle counts",
         {Record(0x0A32, {5, 5, 0, 2, 1, 2, 300, 400})},
         {1, 2, 300, 400}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Bounds(File(row.records)), row.box);
    }
    // Text counts together with the other drawing.
    EXPECT_EQ(Bounds(File({Record(0x041B, {30, 30, 25, 25}), TextOut(10, 20, "Hello")})),
              (std::vector<int32_t>{10, 20, 10 + plain.cx, 20 + plainCell}));
    // No text and nothing else with a size: still refused.
    Bounds(File({TextOut(10, 20, "")}), DASKO_ERR_UNSUPPORTED);
}

// The corpus's text-only file: every string's reference point and cell lies inside,
// and the strings turned by 60 degrees reach above the first line.
TEST(WmfTextBounds, TheCorpusTextFileHasBounds) {
    const char* c = std::getenv("QORVU_CORPUS");
    const fs::path file = fs::path(c != nullptr ? c : "/work/shared/corpus") / "wmf" / "libwmf" /
                          "examples__text.wmf";
    if (!fs::exists(file)) {
        GTEST_SKIP() << "no corpus file " << file;
    }
    char detail[MAX_PATH];
    WmfSource wmf{};
    ASSERT_EQ(WmfOpen(file.c_str(), wmf, detail), DASKO_OK) << detail;
    EXPECT_EQ(wmf.left, 0);
    EXPECT_LT(wmf.top, 0);
    EXPECT_GT(wmf.right, 170);
    EXPECT_GE(wmf.bottom, 340);
    WmfClose(wmf);
}
