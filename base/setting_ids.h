// setting_ids.h: the setting values of a setup, and the colour-format table.
//
// Settings are held as the profile dialog's radio-button ids; the same numbers are
// stored in the profile file and given by the host, so they are part of its format.
//
// Offers: the setting ids, LookupColorFormat.
#pragma once

#include <array>
#include <cstdint>

namespace qv {

// Color format (control ids). 216, 217, 218 and 220 are hidden controls of the group.
inline constexpr uint32_t kFormatBiLevel = 215;
inline constexpr uint32_t kFormat16 = 219;
inline constexpr uint32_t kFormat256 = 221;
inline constexpr uint32_t kFormat24 = 222;
// Compression: only 228 compresses; anything else (the default 310 too) means none.
inline constexpr uint32_t kCompressNone = 224;
inline constexpr uint32_t kCompressRle = 228;
inline constexpr uint32_t kCompressDefault = 310;
// File type.
inline constexpr uint32_t kFileWin3 = 331;
inline constexpr uint32_t kFileOs2 = 332;
// Resolution mode; 300..304 are the fixed 75/150/200/300/400 choices when saving.
inline constexpr uint32_t kResScreen = 307;
inline constexpr uint32_t kResPrinter = 308;
inline constexpr uint32_t kResSource = 309;
inline constexpr uint32_t kResExplicit = 310;
// Size mode.
inline constexpr uint32_t kSizeScreen = 600;
inline constexpr uint32_t kSizePrinter = 601;
inline constexpr uint32_t kSizeSource = 602;
inline constexpr uint32_t kSizeExplicit = 603;
// The explicit values a setup accepts: inches for EscapeSetup's width and height,
// pels per inch for what the profile dialog saves (a positive 16-bit value).
inline constexpr double kMinInches = 0.03125;
inline constexpr double kMaxInches = 22.0;
inline constexpr int32_t kMinResolution = 1;
inline constexpr int32_t kMaxResolution = 32767;
// Color translation.
inline constexpr uint32_t kColorNormal = 103;
inline constexpr uint32_t kColorInverse = 104;
inline constexpr uint32_t kColorInverseGrays = 105;
inline constexpr uint32_t kColorGray = 106;
inline constexpr uint32_t kColorInverseGray = 107;
inline constexpr uint32_t kLineModeDefault = 119;

// The depth and palette size of each color format.
struct ColorFormatRow {
    uint32_t colorFormat;
    uint16_t bits;
    uint32_t paletteCount;
};
inline constexpr std::array<ColorFormatRow, 4> kColorFormats{{
    {kFormatBiLevel, 1, 2},
    {kFormat16, 4, 16},
    {kFormat256, 8, 256},
    {kFormat24, 24, 0},
}};

// colorFormat: a setup's color format id. On success sets *bits (1, 4, 8, 24) and
// *paletteCount (2, 16, 256, 0); false (both untouched) for any other id (216, 217,
// 218, 220 too).
constexpr bool LookupColorFormat(uint32_t colorFormat, uint16_t* bits, uint32_t* paletteCount) {
    for (const ColorFormatRow& row : kColorFormats) {
        if (row.colorFormat == colorFormat) {
            *bits = row.bits;
            *paletteCount = row.paletteCount;
            return true;
        }
    }
    return false;
}

} // namespace qv
