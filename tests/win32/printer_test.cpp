// printer_test.cpp: the default printer from WIN.INI in the Windows directory.
#include <gtest/gtest.h>

#include <string>

#include "config.h"
#include "test_util.h"

namespace {

using w32test::ScopedEnv;
using w32test::TempDir;
using w32test::WriteFile;

// Writes a WIN.INI into a fresh folder for each row, points QORVU_WINDIR at that folder and
// compares the result of DefaultPrinter with the row. ScopedEnv reloads the configuration before
// the file is written, so the file must be read after that reload.
struct Case {
    const char* name;
    const char* winIni; // null: no WIN.INI
    bool present;
    const char* device;
    int32_t dpiX, dpiY, width, height, bits, planes;
};

// The last two rows show how defaults are derived. A missing or bad LogPixelsY takes the
// horizontal value, and the page is 8 by 10.5 inches: 144 dpi gives 1152 by 1512, and 300 dpi, the
// default, gives 2400 by 3150.
const Case kCases[] = {
    {"no WIN.INI", nullptr, false, "", 0, 0, 0, 0, 0, 0},
    {"no DEVICE entry", "[windows]\r\nload=\r\n", false, "", 0, 0, 0, 0, 0, 0},
    {"empty device name", "[windows]\ndevice=,drv,LPT1:\n[windows2]\n", false, "", 0, 0, 0, 0, 0,
     0},
    {"no section for the device", "[windows]\ndevice=Laser,PSDRV,LPT1:\n", false, "", 0, 0, 0, 0, 0,
     0},
    {"every key",
     "[windows]\r\nDEVICE=Laser One,PSDRV,LPT1:\r\n[Laser One]\r\nLogPixelsX=600\r\n"
     "LogPixelsY=1200\r\nHorzRes=4800\r\nVertRes=6600\r\nBitsPixel=24\r\nPlanes=1\r\n",
     true, "Laser One", 600, 1200, 4800, 6600, 24, 1},
    {"defaults, names in another case, blanks around the name",
     "[Windows]\ndevice =  Dot Matrix ,EPSON, LPT2:\n[dot matrix]\nlogpixelsx=144\n", true,
     "Dot Matrix", 144, 144, 1152, 1512, 1, 1},
    {"bad values take their defaults",
     "[windows]\ndevice=P\n[P]\nLogPixelsX=abc\nLogPixelsY=-5\nHorzRes=0\nVertRes=99999999\n"
     "BitsPixel=3\nPlanes=9\n",
     true, "P", 300, 300, 2400, 3150, 1, 1},
};

TEST(W32Printer, FromWinIni) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir windir;
        ScopedEnv env("QORVU_WINDIR", windir.path());
        if (c.winIni != nullptr) {
            WriteFile(windir / "WIN.INI", c.winIni);
        }
        w32::DeviceConfig p = w32::DefaultPrinter();
        EXPECT_EQ(p.present, c.present);
        // Without a printer only the flag counts; the row's zeros and empty name are not compared.
        if (!c.present) {
            continue;
        }
        EXPECT_EQ(p.name, c.device);
        EXPECT_EQ(p.logPixelsX, c.dpiX);
        EXPECT_EQ(p.logPixelsY, c.dpiY);
        EXPECT_EQ(p.horzRes, c.width);
        EXPECT_EQ(p.vertRes, c.height);
        EXPECT_EQ(p.bitsPixel, c.bits);
        EXPECT_EQ(p.planes, c.planes);
    }
}

} // namespace
