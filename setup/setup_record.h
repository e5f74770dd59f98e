// setup_record.h: the SetupRecord behind a setup handle, its setting values, and the
// module-wide current setup.
//
// The record lives in movable, zero-filled global memory; a setup handle is the
// record's HGLOBAL. Settings are held as the profile dialog's radio-button ids
// (base/setting_ids.h). The drivers copy what the encoder needs into its job record
// (bmp/bmp_job.h) at open and store its results back at close; the export paths'
// working values mean nothing between exports.
#pragma once

#include <cstdint>

#include "base/setting_ids.h"
#include "w32/w32.h"

namespace qv {

inline constexpr char kModuleBaseName[] = "qorvu"; // 5 characters; upper-cased "QORVU"

// The setting values (kFormat24, kFileOs2, ...) are in base/setting_ids.h.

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
