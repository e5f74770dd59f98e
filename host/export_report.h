// export_report.h: what the host says around an export besides its result: warnings
// for options that will have no effect, and the note when the written picture's size
// differs from the source's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/setting_ids.h"
#include "host/export_options.h"

namespace host {

// The settings in force for the export, as the profile and the options make them.
struct EffectiveSettings {
    int colorFormat = 221;             // 215, 219, 221, 222
    int compression = 224;             // 224 none, 228 RLE
    int fileType = 331;                // 331 Windows, 332 OS/2
    int resolutionMode = 309;          // 307 .. 310
    int sizeMode = 602;                // 600 .. 603
    int xDpi = 96;                     // stored resolution
    double width = 6.67, height = 5.0; // stored size, inches
    bool printer = false;              // a default printer can be opened
};

// The profile's keys (file "" or profile "": the built-in defaults) with the options
// over them.
EffectiveSettings ReadEffectiveSettings(const std::string& file, const std::string& profile,
                                        const ExportOptions& o);

// One line each ("warning: ..."), for the options given that will change nothing.
std::vector<std::string> IgnoredOptionWarnings(const ExportOptions& o, const EffectiveSettings& s);

// The width and height of a BMP file's first bytes (either layout); false when they
// are no BMP header.
bool BmpHeaderSize(const uint8_t* head, size_t size, long& width, long& height);

// Why a written picture of width x height differs from the source's (source pixels,
// its resolution 0 for none): one line, or "" when the size is the source's.
std::string SizeNote(long sourceWidth, long sourceHeight, int sourceDpi, long width, long height,
                     const ExportOptions& o, const EffectiveSettings& s,
                     const std::string& profile);

} // namespace host
