// text_test.cpp: the fixed-buffer copies and the locale-independent number text.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "setup/text.h"

namespace {

// Exercises the qv text helpers: bounded copy and append, number formatting, and the lenient and
// strict decimal readers. Most tests run a table of inputs against exact results, while the last
// one repeats a few conversions under a locale with a decimal comma. That locale belongs to the
// whole process, so the test puts "C" back before it ends.
TEST(TextTest, CopiesAreCutToTheBuffer) {
    char buf[5];
    EXPECT_TRUE(qv::CopyText(buf, "abcd"));
    EXPECT_STREQ(buf, "abcd");
    EXPECT_FALSE(qv::CopyText(buf, "abcde"));
    EXPECT_STREQ(buf, "abcd");
    EXPECT_TRUE(qv::CopyText(buf, nullptr));
    EXPECT_STREQ(buf, "");
    EXPECT_TRUE(qv::CopyText(buf, "ab"));
    EXPECT_FALSE(qv::AppendText(buf, "cde"));
    EXPECT_STREQ(buf, "abcd");
    EXPECT_FALSE(qv::AppendText(buf, "x"));
    EXPECT_STREQ(buf, "abcd");
}

// Precision counts significant digits, as in %g. At 6 digits 1234567 has exponent 6, which is not
// below the precision, so it turns to exponent form; 0.0001 has exponent -4 and stays plain, while
// 0.00001 with -5 does not.
TEST(TextTest, NumbersAreFormattedAsPrintfDoesInTheCLocale) {
    const struct {
        double value;
        int precision;
        const char* text;
    } cases[] = {
        {6.67, 6, "6.67"},
        {5.0, 6, "5"},
        {4.0, 6, "4"},
        {0.0, 6, "0"},
        {8.333333333, 6, "8.33333"},
        {1234567.0, 6, "1.23457e+06"},
        {0.0001, 6, "0.0001"},
        {0.00001, 6, "1e-05"},
        {-2.5, 6, "-2.5"},
        {6.666, 3, "6.67"},
        {123.4, 3, "123"},
        {1234.5, 3, "1.23e+03"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(qv::FormatG(c.value, c.precision).text, c.text) << c.value;
    }
    EXPECT_STREQ(qv::FormatInt(-32768).text, "-32768");
    EXPECT_STREQ(qv::FormatInt(2147483647).text, "2147483647");
}

// Leading blanks are skipped and reading stops at the first character that cannot continue the
// number, so "4in" gives 4. Text without a number, inf, nan, overflow and null all give 0, the
// same as a real zero.
TEST(TextTest, DecimalsAreReadFromTheTextsStart) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"6.67", 6.67}, {"  5.00", 5.0}, {"\t4in", 4.0}, {"+2.5", 2.5},
        {"-1.5", -1.5}, {".5", 0.5},     {"1e1", 10.0},  {"3,5", 3.0},
        {"wide", 0.0},  {"", 0.0},       {"-", 0.0},     {".", 0.0},
        {"inf", 0.0},   {"nan", 0.0},    {"1e999", 0.0}, {nullptr, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(qv::ParseDecimal(c.text), c.value) << (c.text ? c.text : "(null)");
    }
    // Only the low 16 bits count, read as signed: 70000 - 65536 = 4464, and 0xFFFF is -1.
    EXPECT_EQ(qv::Low16(70000), 4464);
    EXPECT_EQ(qv::Low16(0xFFFFFFFFu), -1);
}

TEST(TextTest, WholeDecimalsHoldOneNumberAndNothingElse) {
    const struct {
        const char* text;
        bool whole;
        double value;
    } cases[] = {
        {"6.67", true, 6.67},  {" 22 ", true, 22.0},  {"1e9", true, 1e9},  {"-3", true, -3.0},
        {"\t.5\t", true, 0.5}, {"4in", false, 0.0},   {"3,5", false, 0.0}, {"1 2", false, 0.0},
        {"", false, 0.0},      {"  ", false, 0.0},    {"nan", false, 0.0}, {"1e999", false, 0.0},
        {"abc", false, 0.0},   {nullptr, false, 0.0},
    };
    for (const auto& c : cases) {
        // Starts at -1 so that a rejected text passes only if the call itself stores 0.
        double value = -1.0;
        EXPECT_EQ(qv::ParseWholeDecimal(c.text, &value), c.whole) << (c.text ? c.text : "(null)");
        EXPECT_DOUBLE_EQ(value, c.value) << (c.text ? c.text : "(null)");
    }
}

// Switches LC_NUMERIC to a locale with a decimal comma: an installed one, else one
// compiled with localedef into a temporary folder. False when neither is possible.
bool UseCommaLocale(std::string& folder) {
    for (const char* n : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        // A failed setlocale leaves the locale unchanged, so the next name can simply be tried.
        if (std::setlocale(LC_NUMERIC, n) != nullptr) {
            return true;
        }
    }
    char pattern[] = "/tmp/qv_locale_XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return false;
    }
    // Set before localedef runs, so the caller removes the folder even when the command fails.
    folder = pattern;
    const std::string command =
        "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return false;
    }
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(TextTest, NumbersIgnoreTheProcessLocale) {
    std::string folder;
    const bool comma = UseCommaLocale(folder);
    if (comma) {
        char printed[16];
        // Proves that the comma is in force; without it the checks below would pass under any
        // locale.
        std::snprintf(printed, sizeof printed, "%g", 6.67);
        EXPECT_STREQ(printed, "6,67"); // the locale is in force for the C library
        EXPECT_STREQ(qv::FormatG(6.67).text, "6.67");
        EXPECT_DOUBLE_EQ(qv::ParseDecimal("6.67"), 6.67);
        EXPECT_DOUBLE_EQ(qv::ParseDecimal("6,67"), 6.0);
    }
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    if (!folder.empty()) {
        std::filesystem::remove_all(folder);
    }
    // Skipping returns from the test, so it comes after the cleanup.
    if (!comma) {
        GTEST_SKIP() << "no locale with a decimal comma is installed and localedef failed";
    }
}

} // namespace
