// setup_record.h: the SetupRecord behind a setup handle, its setting values, and the
// module-wide current setup.
//
// The record lives in movable, zero-filled global memory; a setup handle is the
// record's HGLOBAL. Settings are held as the profile dialog's radio-button ids; the
// same numbers are stored in the profile file, so they are part of its format.
// The export paths' working values share the record because the drivers reach the
// setup through the current-record pointer; they mean nothing between exports.
#pragma once

#include <cstdint>

#include "w32/w32.h"

namespace qv {

inline constexpr char kModuleBaseName[] = "qorvu"; // 5 characters; upper-cased "QORVU"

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

// The host's dialog callback (window, code, value, extra); result ignored.
using HostCallback = int32_t(WINAPI*)(HWND window, int32_t code, int32_t value, intptr_t extra);
// The host's output write callback, as the support library's VxWriteProc.
using WriteCallback = int32_t(WINAPI*)(uintptr_t target, const void* bytes, uint32_t count);

struct SetupRecord {
    char indexSection[MAX_PATH];
    char profileName[MAX_PATH];
    char profilePath[MAX_PATH];      // empty when no profile file; the working copy in the dialog
    char savedProfilePath[MAX_PATH]; // the real profile file while the dialog works on a copy
    char driverTag[21];
    uint32_t dialogResult; // 1 after OK, 2 after Cancel, 0 before any dialog
    HostCallback hostCallback;
    uint32_t escapeValue;
    uint32_t colorMode;
    WriteCallback writeCallback;
    uint8_t backgroundColor[3];
    double boundsLeft, boundsTop, boundsRight, boundsBottom;
    double unitScale;
    uint32_t lineMode;
    char outputPath[MAX_PATH];
    uint32_t sizeMode;
    uint32_t resolutionMode;
    uint32_t compression;
    uint32_t colorFormat;
    uint32_t fileType;
    double width, height;             // inches
    int16_t xResolution, yResolution; // pels per inch
    HDC metafileDC;
    HMODULE chainModule;
    uint32_t paletteCount, bitCount;
    void* statusRecord;
    uint32_t displayColors;  // colors the display shows; 0 without a display
    uint32_t printerPresent; // 1 when the default printer could be opened
    HGLOBAL rleBufferHandle;
    uint8_t* rleBuffer;
    void* memoryOutput;
    uint32_t outputStream;
    HGLOBAL vectorState;
    void* chainEntry;
};

// The module-wide current setup: set by every entry point that locks a setup.
extern HGLOBAL g_currentSetup;
extern SetupRecord* g_currentRecord;

} // namespace qv
