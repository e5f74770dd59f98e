// symbol_text_test.cpp: text in the Symbol character set, recorded into a metafile
// and played back, against the same character drawn as Windows-1252 text in the
// same face: a Symbol code whose character Windows-1252 also has must look exactly
// like it (private-use characters through their standard second choice), and a
// Greek letter must not look like the Latin letter of the same code.
#include "gdi_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using gditest::Canvas;

namespace {

constexpr int kSize = 64;

HFONT Font(BYTE charset) {
    LOGFONTA lf{};
    lf.lfHeight = -40;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = charset;
    std::strncpy(lf.lfFaceName, "Symbol", LF_FACESIZE - 1);
    return CreateFontIndirectA(&lf);
}

void DrawText(HDC dc, BYTE charset, unsigned char code) {
    const HFONT f = Font(charset);
    const HGDIOBJ old = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    const char text[1] = {static_cast<char>(code)};
    TextOutA(dc, 8, 8, text, 1);
    SelectObject(dc, old);
    DeleteObject(f);
}

// The code drawn in the Symbol character set through a recorded metafile.
std::vector<uint32_t> SymbolPixels(unsigned char code) {
    const HDC rec = CreateMetaFileA(nullptr);
    DrawText(rec, SYMBOL_CHARSET, code);
    const HMETAFILE mf = CloseMetaFile(rec);
    Canvas c(kSize, kSize);
    EXPECT_TRUE(PlayMetaFile(c.dc, mf));
    DeleteMetaFile(mf);
    return c.Pixels();
}

// The byte drawn as Windows-1252 text.
std::vector<uint32_t> AnsiPixels(unsigned char byte) {
    Canvas c(kSize, kSize);
    DrawText(c.dc, ANSI_CHARSET, byte);
    return c.Pixels();
}

size_t InkOf(const std::vector<uint32_t>& px) {
    size_t n = 0;
    for (const uint32_t p : px)
        n += p != 0xFFFFFFu ? 1 : 0;
    return n;
}

} // namespace

TEST(SymbolText, SymbolCodesDrawTheirUnicodeCharacters) {
    gditest::Configure("", nullptr);
    if (InkOf(AnsiPixels('H')) == 0)
        GTEST_SKIP() << "no scalable font installed";
    const struct {
        unsigned char code;
        unsigned char ansi; // the same character in Windows-1252; 0: none
        const char* what;
    } cases[] = {
        {'(', '(', "parenthesis"},
        {'=', '=', "equals"},
        {'+', '+', "plus"},
        {0xB1, 0xB1, "plus-minus"},
        {0xB4, 0xD7, "multiplication sign"},
        {0xBC, 0x85, "ellipsis"},
        {0xB7, 0x95, "bullet"},
        {0xD3, 0xA9, "serif copyright (private use, then the copyright sign)"},
        {0xE2, 0xAE, "sans serif registered (private use, then the registered sign)"},
        {'D', 0, "Delta"},
        {'a', 0, "alpha"},
        {'p', 0, "pi"},
        {'s', 0, "sigma"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> symbol = SymbolPixels(c.code);
        EXPECT_GT(InkOf(symbol), 20u);
        if (c.ansi != 0) {
            EXPECT_EQ(symbol, AnsiPixels(c.ansi));
        } else {
            EXPECT_NE(symbol, AnsiPixels(c.code));
        }
    }
}
