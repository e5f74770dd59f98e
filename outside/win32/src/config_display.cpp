// config_display.cpp: parsing QORVU_DISPLAY=WIDTHxHEIGHT@DPI:BITS.
//
// Width and height 1..65535, DPI 1..10000 (the same both ways), BITS one of 1, 4,
// 8, 15, 16, 24, 32; decimal digits only, no signs or blanks, 'x' or 'X'. "none"
// (any case) means no display. Null or empty: the default 1920x1080@96:32.
// Self-contained (no other file of the library), so that a test can compile it.
#include <cstdint>

#include "config_internal.h"

namespace w32 {
namespace {

bool ParseNumber(const char*& p, int32_t low, int32_t high, int32_t& out) {
    int64_t n = 0;
    const char* start = p;
    while (*p >= '0' && *p <= '9' && p - start < 7) {
        n = n * 10 + (*p - '0');
        ++p;
    }
    if (p == start || (*p >= '0' && *p <= '9') || n < low || n > high) {
        return false;
    }
    out = static_cast<int32_t>(n);
    return true;
}

bool IsNone(const char* text) {
    const char* none = "none";
    for (int i = 0; i < 4; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != none[i]) {
            return false;
        }
    }
    return text[4] == '\0';
}

bool ValidBits(int32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 15 || bits == 16 || bits == 24 ||
           bits == 32;
}

} // namespace

DeviceConfig DefaultDisplay() {
    DeviceConfig d;
    d.present = true;
    d.horzRes = 1920;
    d.vertRes = 1080;
    d.logPixelsX = d.logPixelsY = 96;
    d.bitsPixel = 32;
    d.planes = 1;
    d.name = "DISPLAY";
    return d;
}

bool ParseDisplay(const char* text, DeviceConfig& out) {
    out = DefaultDisplay();
    if (text == nullptr || *text == '\0') {
        return true;
    }
    if (IsNone(text)) {
        out.present = false;
        return true;
    }
    DeviceConfig d = DefaultDisplay();
    const char* p = text;
    int32_t dpi = 0;
    if (!ParseNumber(p, 1, 65535, d.horzRes) || (*p != 'x' && *p != 'X')) {
        return false;
    }
    ++p;
    if (!ParseNumber(p, 1, 65535, d.vertRes) || *p++ != '@' || !ParseNumber(p, 1, 10000, dpi) ||
        *p++ != ':' || !ParseNumber(p, 1, 32, d.bitsPixel) || *p != '\0' ||
        !ValidBits(d.bitsPixel)) {
        return false;
    }
    d.logPixelsX = d.logPixelsY = dpi;
    out = d;
    return true;
}

} // namespace w32
