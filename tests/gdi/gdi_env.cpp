// gdi_env.cpp: see gdi_env.h.
#include "gdi_env.h"

#include "w32/debug.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace gditest {

namespace {

// The Windows directories made by this process, removed when it exits.
std::vector<std::filesystem::path>& Made() {
    static std::vector<std::filesystem::path> dirs;
    // The handler is registered after dirs is constructed, and exit work runs in reverse order, so
    // the list still exists when the handler walks it. The static makes the registration happen
    // once.
    static const int once = std::atexit([] {
        std::error_code ec;
        for (const auto& d : Made())
            std::filesystem::remove_all(d, ec);
    });
    (void)once;
    return dirs;
}

} // namespace

void Configure(const std::string& winIni, const char* display) {
    static int counter = 0;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("qorvu-gdi-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    // A directory can be left from an earlier process that had the same id; clearing it keeps its
    // WIN.INI out of this test.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Made().push_back(dir);
    if (!winIni.empty()) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the reload below.
        std::ofstream(dir / "WIN.INI") << winIni;
    }
    setenv("QORVU_WINDIR", dir.c_str(), 1);
    if (display) {
        setenv("QORVU_DISPLAY", display, 1);
    } else {
        unsetenv("QORVU_DISPLAY");
    }
    // This comes last because the reload has to see the new directory and environment.
    W32ReloadConfig();
}

std::string PrinterIni(const std::string& name, int width, int height, int dpi, int bits) {
    // The DEVICE value is name, driver and port. The capabilities go into a section named after
    // the device, with the one dpi value used for both axes.
    return "[windows]\r\nDEVICE=" + name + ",PSCRIPT,LPT1:\r\n\r\n[" + name +
           "]\r\nHorzRes=" + std::to_string(width) + "\r\nVertRes=" + std::to_string(height) +
           "\r\nLogPixelsX=" + std::to_string(dpi) + "\r\nLogPixelsY=" + std::to_string(dpi) +
           "\r\nBitsPixel=" + std::to_string(bits) + "\r\n";
}

} // namespace gditest

namespace gditest {

Canvas::Canvas(int w, int h, int bits) : width(w), height(h) {
    dc = CreateCompatibleDC(0);
    bm = CreateBitmap(w, h, 1, static_cast<UINT>(bits), nullptr);
    old = SelectObject(dc, bm);
    // A new bitmap's contents are undefined until something is drawn.
    PatBlt(dc, 0, 0, w, h, WHITENESS);
}

Canvas::~Canvas() {
    // The bitmap has to be out of the DC before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
}

std::vector<uint32_t> Canvas::Pixels() const {
    std::vector<uint32_t> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // GetPixel takes logical coordinates, so a test that changed the mapping must return
            // to MM_TEXT and zero origins first. COLORREF keeps red in the low byte; the next line
            // moves it to the top, so pure red becomes 0xFF0000.
            const COLORREF c = GetPixel(dc, x, y);
            out.push_back(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
        }
    return out;
}

std::vector<std::string> Canvas::Rows() const {
    std::vector<std::string> rows;
    const std::vector<uint32_t> px = Pixels();
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            switch (px[static_cast<size_t>(y * width + x)]) {
            case 0xFFFFFF:
                row += '.';
                break;
            case 0x000000:
                row += '#';
                break;
            case 0xFF0000:
                row += 'r';
                break;
            case 0x00FF00:
                row += 'g';
                break;
            case 0x0000FF:
                row += 'b';
                break;
            default:
                row += '?';
                break;
            }
        }
        rows.push_back(row);
    }
    return rows;
}

} // namespace gditest

// fontconfig keeps its configuration and caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this hook by name and leaves out leaks whose stack passes through the
    // named library.
    return "leak:libfontconfig\n";
}
