// dc_test.cpp: device contexts from the configuration: the display, the default
// printer, information contexts, memory DCs, stale handles and SaveDC/RestoreDC.
#include "gdi_env.h"
#include "w32/gdi.h"

#include <gtest/gtest.h>

#include <cstring>

using gditest::Configure;
using gditest::PrinterIni;

TEST(DeviceContext, DisplayCapsFollowTheConfiguration) {
    // The display text reads width x height @ dots per inch : bits per pixel, so each figure below
    // traces back to one part of it.
    Configure("", "800x600@120:8");
    // The driver name is matched without regard to case, so the three spellings must open the same
    // display.
    for (const char* name : {"DISPLAY", "display", "Display"}) {
        const HDC dc = CreateDCA(name, nullptr, nullptr, nullptr);
        ASSERT_NE(dc, 0u) << name;
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 800);
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 600);
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
        EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 120);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 120);
        EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASDISPLAY);
        EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 169); // 800 / 120 inches in mm, rounded
        // Eight bits per pixel give 2^8 = 256 palette entries, and the device must then also
        // report itself as palette-based.
        EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 256);
        EXPECT_NE(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
        EXPECT_TRUE(DeleteDC(dc));
    }
}

TEST(DeviceContext, DefaultDisplayIsTrueColour) {
    // A null display text unsets QORVU_DISPLAY, so the figures below are the built-in default
    // screen.
    Configure("", nullptr);
    const HDC ic = CreateICA("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(ic, 0u);
    EXPECT_EQ(GetDeviceCaps(ic, HORZRES), 1920);
    EXPECT_EQ(GetDeviceCaps(ic, VERTRES), 1080);
    EXPECT_EQ(GetDeviceCaps(ic, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSX), 96);
    // NUMCOLORS is -1 for a device deeper than 8 bits per pixel.
    EXPECT_EQ(GetDeviceCaps(ic, NUMCOLORS), -1);
    EXPECT_EQ(GetDeviceCaps(ic, RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_TRUE(DeleteDC(ic));
}

TEST(DeviceContext, NoDisplayWhenConfiguredNone) {
    Configure("", "none");
    EXPECT_EQ(CreateDCA("DISPLAY", nullptr, nullptr, nullptr), 0u);
    EXPECT_EQ(CreateICA("DISPLAY", nullptr, nullptr, nullptr), 0u);
    // A memory DC without a reference device still exists (monochrome).
    const HDC mem = CreateCompatibleDC(0);
    ASSERT_NE(mem, 0u);
    // With no display to copy a format from, the depth falls back to 1 bit; with one configured
    // the same call takes the display's depth, as MemoryDcTakesItsReferenceDevice shows.
    EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 1);
    EXPECT_TRUE(DeleteDC(mem));
}

TEST(DeviceContext, DefaultPrinterByDeviceName) {
    // PrinterIni names the device "Laser 5" in [windows] and puts its resolution in a section of
    // the same name, which is where the capabilities below come from.
    Configure(PrinterIni("Laser 5", 4800, 6600, 600, 1), nullptr);
    for (const char* name : {"Laser 5", "LASER 5"}) {
        const HDC dc = CreateDCA("PSCRIPT", name, "LPT1:", nullptr);
        ASSERT_NE(dc, 0u) << name;
        EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4800);
        EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 6600);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
        EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
        EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 1);
        EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
        EXPECT_TRUE(DeleteDC(dc));
    }
    const HDC ic = CreateICA("PSCRIPT", "Laser 5", "LPT1:", nullptr);
    EXPECT_NE(ic, 0u);
    EXPECT_TRUE(DeleteDC(ic));
    // The device name has to be the configured printer's; a matching driver name with another
    // device, or with no device, gives no DC.
    EXPECT_EQ(CreateDCA("PSCRIPT", "Other printer", "LPT1:", nullptr), 0u);
    EXPECT_EQ(CreateDCA("PSCRIPT", nullptr, nullptr, nullptr), 0u);
}

TEST(DeviceContext, NoPrinterWithoutWinIniDevice) {
    // WIN.INI exists here but has no DEVICE line. The second Configure starts a new directory
    // without the file, so both ways of having no printer are covered.
    Configure("[windows]\r\nload=\r\n", nullptr);
    EXPECT_EQ(CreateDCA("PSCRIPT", "Laser 5", "LPT1:", nullptr), 0u);
    Configure("", nullptr);
    EXPECT_EQ(CreateDCA("PSCRIPT", "Laser 5", "LPT1:", nullptr), 0u);
}

TEST(DeviceContext, StaleAndForeignHandlesFailCleanly) {
    Configure("", nullptr);
    const HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(dc, 0u);
    ASSERT_TRUE(DeleteDC(dc));
    // Clearing the last error first proves that the code read below was set by GetDeviceCaps on
    // the dead handle.
    SetLastError(0);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(DeleteDC(dc));
    // The freed slot is reused with a new generation: the old handle stays dead.
    const HDC again = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    ASSERT_NE(again, 0u);
    EXPECT_NE(again, dc);
    // Both handles are queried while the new DC is alive: the old one must fail rather than reach
    // the DC that now occupies its slot.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 0);
    EXPECT_EQ(GetDeviceCaps(again, HORZRES), 1920);
    // The list mixes null, small and all-ones values, the live handle with bit 16 flipped, and a
    // valid handle of another object type. Deleting the live DC afterwards shows that none of them
    // touched it.
    for (HDC bogus : {0u, 1u, 0xFFFFFFFFu, again ^ 0x00010000u, GetStockObject(BLACK_PEN)})
        EXPECT_FALSE(DeleteDC(bogus)) << bogus;
    EXPECT_TRUE(DeleteDC(again));
}

TEST(DeviceContext, MemoryDcTakesItsReferenceDevice) {
    // The two devices differ in both resolution and depth, so a memory DC that followed the wrong
    // one would be noticed.
    Configure(PrinterIni("Laser 5", 4800, 6600, 600, 1), "1024x768@96:24");
    const HDC prn = CreateDCA("PSCRIPT", "Laser 5", nullptr, nullptr);
    ASSERT_NE(prn, 0u);
    const HDC mem = CreateCompatibleDC(prn);
    ASSERT_NE(mem, 0u);
    EXPECT_EQ(GetDeviceCaps(mem, LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 1);
    const HDC memDisplay = CreateCompatibleDC(0);
    // A zero reference means the display, even though a printer DC is open.
    EXPECT_EQ(GetDeviceCaps(memDisplay, BITSPIXEL), 24);
    EXPECT_TRUE(DeleteDC(memDisplay));
    EXPECT_TRUE(DeleteDC(mem));
    EXPECT_TRUE(DeleteDC(prn));
}

TEST(DeviceContext, SaveAndRestoreLevels) {
    Configure("", nullptr);
    const HDC dc = CreateCompatibleDC(0);
    ASSERT_NE(dc, 0u);
    // SaveDC returns the level it has just stored, counting from 1, so the return values reveal
    // the depth of the stack.
    EXPECT_EQ(SaveDC(dc), 1);
    EXPECT_EQ(SaveDC(dc), 2);
    EXPECT_EQ(SaveDC(dc), 3);
    EXPECT_TRUE(RestoreDC(dc, -1)); // back to level 3's state, 2 remain
    EXPECT_EQ(SaveDC(dc), 3);
    // A positive argument names a level: restoring level 1 also discards levels 2 and 3, which
    // leaves the stack empty for the failures below.
    EXPECT_TRUE(RestoreDC(dc, 1)); // everything popped
    EXPECT_FALSE(RestoreDC(dc, 1));
    EXPECT_FALSE(RestoreDC(dc, -1));
    EXPECT_FALSE(RestoreDC(dc, 0));
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(PrintDialog, ReturnsTheDefaultPrintersDc) {
    Configure(PrinterIni("Laser 5", 4800, 6600, 600, 1), nullptr);
    PRINTDLGA pd{};
    // PrintDlgA checks this size before it works: 66 is accepted, while the next test has 12
    // refused with CDERR_STRUCTSIZE.
    pd.lStructSize = 66;
    pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    ASSERT_TRUE(PrintDlgA(&pd));
    ASSERT_NE(pd.hDC, 0u);
    EXPECT_EQ(GetDeviceCaps(pd.hDC, LOGPIXELSX), 600);
    const auto* names = static_cast<const char*>(GlobalLock(pd.hDevNames));
    ASSERT_NE(names, nullptr);
    DEVNAMES dn;
    // The offsets count characters from the start of the locked block, so the strings are reached
    // through names and not through the copy dn.
    std::memcpy(&dn, names, sizeof dn);
    EXPECT_STREQ(names + dn.wDeviceOffset, "Laser 5");
    EXPECT_STREQ(names + dn.wDriverOffset, "PSCRIPT");
    EXPECT_STREQ(names + dn.wOutputOffset, "LPT1:");
    // The caller owns both memory blocks and the DC. The names block is unlocked before it is
    // freed, and GlobalFree returns 0 on success.
    GlobalUnlock(pd.hDevNames);
    EXPECT_EQ(GlobalFree(pd.hDevNames), 0u);
    EXPECT_EQ(GlobalFree(pd.hDevMode), 0u);
    EXPECT_TRUE(DeleteDC(pd.hDC));
}

TEST(PrintDialog, FailsWithoutAPrinterOrWithAUserInterface) {
    Configure("", nullptr);
    PRINTDLGA pd{};
    pd.lStructSize = 66;
    pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), PDERR_NODEFAULTPRN);
    // A failed call must leave no handles behind for the caller to free.
    EXPECT_EQ(pd.hDC, 0u);
    EXPECT_EQ(pd.hDevNames, 0u);
    Configure(PrinterIni("Laser 5", 4800, 6600, 600, 1), nullptr);
    pd.Flags = PD_RETURNDC; // would need a dialog
    EXPECT_FALSE(PrintDlgA(&pd));
    pd.Flags = PD_RETURNDEFAULT;
    // Printer and flags are now in order, so the size is the one thing left that can make the call
    // fail.
    pd.lStructSize = 12;
    EXPECT_FALSE(PrintDlgA(&pd));
    EXPECT_EQ(CommDlgExtendedError(), CDERR_STRUCTSIZE);
}

// The definition is compiled as C, so without C linkage here the test program would not link.
extern "C" int GdiHeaderCompilesAsC(void);

TEST(GdiHeader, CompilesAsC) {
    EXPECT_EQ(GdiHeaderCompilesAsC(), 1);
}
