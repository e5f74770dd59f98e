// gdi_env.h: test helpers: a private Windows directory with its own WIN.INI,
// the display configuration, and small memory bitmaps drawn as text.
#pragma once

#include "w32/gdi.h"

#include <string>
#include <vector>

namespace gditest {

// Makes a fresh Windows directory for the test, writes WIN.INI with the given
// text (empty: no WIN.INI), sets QORVU_DISPLAY (nullptr: unset) and reloads
// the configuration.
void Configure(const std::string& winIni, const char* display);

// WIN.INI text of a printer named name at width x height pixels and dpi.
std::string PrinterIni(const std::string& name, int width, int height, int dpi, int bits);

// A memory DC with a white width x height bitmap of the given bits selected.
struct Canvas {
    HDC dc = 0;
    HBITMAP bm = 0, old = 0;
    int width = 0, height = 0;
    Canvas(int w, int h, int bits = 24);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    // The pixels as rows of characters: '.' white, '#' black, 'r' red, 'g' green,
    // 'b' blue, '?' anything else.
    std::vector<std::string> Rows() const;
    // The pixels as 0x00RRGGBB, top row first.
    std::vector<uint32_t> Pixels() const;
};

} // namespace gditest
