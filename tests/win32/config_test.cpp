// config_test.cpp: the Windows directory and QORVU_DISPLAY parsing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config_internal.h"
#include "test_util.h"
#include "w32/w32.h"

namespace {

namespace fs = std::filesystem;
using w32test::ScopedEnv;
using w32test::TempDir;

// On success the result is the length without the NUL; for a buffer that is too small it is the
// size needed. A result below the buffer size therefore means the text is there, and anything else
// becomes an empty string.
std::string WindowsDir() {
    char buffer[MAX_PATH];
    UINT n = GetWindowsDirectoryA(buffer, sizeof buffer);
    return n < sizeof buffer ? std::string(buffer, n) : std::string();
}

TEST(W32WindowsDirectory, EnvironmentOrderAndCreation) {
    TempDir dir;
    {
        // Each inner block holds its own overrides, so that one case's variables don't decide the
        // next.
        ScopedEnv windir("QORVU_WINDIR", dir / "win/");
        EXPECT_EQ(WindowsDir(), dir / "win") << "no trailing separator";
        EXPECT_TRUE(fs::is_directory(dir / "win")) << "created on first use";
    }
    {
        // The sources are tried in the order QORVU_WINDIR, XDG_CONFIG_HOME, HOME. Each case takes
        // the stronger ones out with nullopt, or the weaker one would not be reached.
        ScopedEnv windir("QORVU_WINDIR", std::nullopt);
        ScopedEnv xdg("XDG_CONFIG_HOME", dir / "xdg");
        EXPECT_EQ(WindowsDir(), dir / "xdg/qorvu");
        EXPECT_TRUE(fs::is_directory(dir / "xdg/qorvu"));
    }
    {
        ScopedEnv windir("QORVU_WINDIR", std::nullopt);
        ScopedEnv xdg("XDG_CONFIG_HOME", std::nullopt);
        ScopedEnv home("HOME", dir / "home");
        EXPECT_EQ(WindowsDir(), dir / "home/.config/qorvu");
        EXPECT_TRUE(fs::is_directory(dir / "home/.config/qorvu"));
    }
    // Declared at function level so that it holds for all the size checks below.
    ScopedEnv windir("QORVU_WINDIR", dir / "win");
    const std::string expected = dir / "win";
    const UINT len = static_cast<UINT>(expected.size());
    char buffer[MAX_PATH] = "untouched";
    // len leaves out the NUL, so a buffer of len bytes is one short: the call returns len + 1 and
    // writes nothing. With len + 1 bytes it fits and returns len.
    EXPECT_EQ(GetWindowsDirectoryA(buffer, len), len + 1) << "too small: the size needed";
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_EQ(GetWindowsDirectoryA(buffer, len + 1), len);
    EXPECT_EQ(std::string(buffer), expected);
}

TEST(W32Display, Parsing) {
    // valid is the parser's return value and present says whether there is a display at all; the
    // numbers are compared only when present is true.
    struct Case {
        const char* text;
        bool valid;
        bool present;
        int32_t width, height, dpi, bits;
    };
    // The form is width x height @ dpi : bits. The rows pin the limits: 65535 is accepted as a
    // width and 65536 is not, and 0 is refused for width and dpi. The 20-digit width exceeds 64
    // bits and must be refused, not wrapped into range.
    const Case cases[] = {
        {nullptr, true, true, 1920, 1080, 96, 32},
        {"", true, true, 1920, 1080, 96, 32},
        {"640x480@72:4", true, true, 640, 480, 72, 4},
        {"800X600@120:8", true, true, 800, 600, 120, 8},
        {"1x1@1:1", true, true, 1, 1, 1, 1},
        {"65535x65535@10000:24", true, true, 65535, 65535, 10000, 24},
        {"none", true, false, 0, 0, 0, 0},
        {"NONE", true, false, 0, 0, 0, 0},
        // Malformed: the default display.
        {"640x480", false, true, 1920, 1080, 96, 32},
        {"640x480@72", false, true, 1920, 1080, 96, 32},
        {"640x480@72:3", false, true, 1920, 1080, 96, 32},
        {"0x480@72:8", false, true, 1920, 1080, 96, 32},
        {"65536x480@72:8", false, true, 1920, 1080, 96, 32},
        {"640x480@0:8", false, true, 1920, 1080, 96, 32},
        {"-640x480@72:8", false, true, 1920, 1080, 96, 32},
        {"640 x480@72:8", false, true, 1920, 1080, 96, 32},
        {"640x480@72:8 ", false, true, 1920, 1080, 96, 32},
        {"99999999999999999999x1@1:1", false, true, 1920, 1080, 96, 32},
        {"nonesuch", false, true, 1920, 1080, 96, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text == nullptr ? "(null)" : c.text);
        // A fresh record for each row, so values left by the row before can't make a check pass.
        w32::DeviceConfig d;
        // A false result still fills d with the default display, so the field checks below run for
        // malformed text too.
        EXPECT_EQ(w32::ParseDisplay(c.text, d), c.valid);
        EXPECT_EQ(d.present, c.present);
        if (c.present) {
            EXPECT_EQ(d.horzRes, c.width);
            EXPECT_EQ(d.vertRes, c.height);
            EXPECT_EQ(d.logPixelsX, c.dpi);
            // The text has a single dpi number, which goes to both axes.
            EXPECT_EQ(d.logPixelsY, c.dpi);
            EXPECT_EQ(d.bitsPixel, c.bits);
            EXPECT_EQ(d.planes, 1);
            EXPECT_EQ(d.name, "DISPLAY");
        }
    }
}

} // namespace
