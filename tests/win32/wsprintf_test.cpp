// wsprintf_test.cpp: wsprintfA's conversions, flags, 32-bit 'l', the 1024-byte limit.
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>

#include "w32/w32.h"

namespace {

// Runs wsprintfA on rows of formats and compares both the text and the returned length. Each row
// wraps its call in a function, because the number and types of the arguments differ from row to
// row. Separate tests cover the output limit and independence from the locale.
struct Case {
    const char* expected;
    std::function<INT(char*)> format;
};

TEST(W32Wsprintf, Conversions) {
    // Some rows need care. In "%05d" the sign counts towards the width, so -42 gives "-0042";
    // "%5.3d" first makes "007", then pads with blanks. 'l' stays 32 bits, so ULONG(-5) prints
    // 4294967291, and "%hd" cuts 0xFFFF to -1. A zero gets no "0x" prefix. An unknown conversion
    // loses its '%' and prints the letter, and a '%' at the very end prints nothing.
    const Case cases[] = {
        {"42 -7 0", [](char* b) { return wsprintfA(b, "%d %i %u", 42, -7, 0u); }},
        {"4294967295", [](char* b) { return wsprintfA(b, "%u", 0xFFFFFFFFu); }},
        {"-2147483648", [](char* b) { return wsprintfA(b, "%d", INT32_MIN); }},
        {"ff FF 0x1a 0X1A 0",
         [](char* b) { return wsprintfA(b, "%x %X %#x %#X %#x", 255, 255, 26, 26, 0); }},
        {"[   42][42   ][00042][-0042]",
         [](char* b) { return wsprintfA(b, "[%5d][%-5d][%05d][%05d]", 42, 42, 42, -42); }},
        {"[  007][0007]", [](char* b) { return wsprintfA(b, "[%5.3d][%.4x]", 7, 7); }},
        {"-5 4294967291 fffffffb",
         [](char* b) { return wsprintfA(b, "%ld %lu %lx", LONG{-5}, ULONG(-5), ULONG(-5)); }},
        {"-1 65535", [](char* b) { return wsprintfA(b, "%hd %hu", 0xFFFF, 0xFFFF); }},
        {"[abc][  abc][abc  ][ab]",
         [](char* b) { return wsprintfA(b, "[%s][%5s][%-5s][%.2s]", "abc", "abc", "abc", "abc"); }},
        {"(null)", [](char* b) { return wsprintfA(b, "%s", static_cast<const char*>(nullptr)); }},
        {"x=[  Q] 100%", [](char* b) { return wsprintfA(b, "x=[%3c] 100%%", 'Q'); }},
        {"Windows Bitmap,1,.BMP",
         [](char* b) { return wsprintfA(b, "%s,%d,%s", "Windows Bitmap", 1, ".BMP"); }},
        {"qk", [](char* b) { return wsprintfA(b, "q%k"); }},
        {"end", [](char* b) { return wsprintfA(b, "end%"); }},
    };
    for (const Case& c : cases) {
        char buffer[1100];
        INT n = c.format(buffer);
        EXPECT_EQ(std::string(buffer), c.expected);
        EXPECT_EQ(n, static_cast<INT>(std::string(c.expected).size())) << c.expected;
    }
}

TEST(W32Wsprintf, OutputStopsAt1023Characters) {
    std::string big(3000, 'a');
    char buffer[2048];
    std::fill(std::begin(buffer), std::end(buffer), '#');
    // Of 3004 characters 1023 are kept, with the null at index 1023, so index 1024 must still hold
    // its '#'.
    EXPECT_EQ(wsprintfA(buffer, "%s%s", big.c_str(), "tail"), 1023);
    EXPECT_EQ(std::string(buffer), std::string(1023, 'a'));
    EXPECT_EQ(buffer[1024], '#') << "nothing written past the limit";
    // Padding counts towards the limit as well: the 1999 blanks are cut and the digit is never
    // reached.
    EXPECT_EQ(wsprintfA(buffer, "%2000d", 5), 1023);
}

TEST(W32Wsprintf, IgnoresTheLocale) {
    const char* old = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale call may overwrite the string it returned. The
    // locale belongs to the whole process, so the test has to put it back.
    std::string saved = old != nullptr ? old : "C";
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_ALL, "C.UTF-8") == nullptr) {
        GTEST_SKIP() << "no other locale installed";
    }
    char buffer[64];
    wsprintfA(buffer, "%d %u", 1234567, 7654321u);
    EXPECT_STREQ(buffer, "1234567 7654321");
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
