// export_options.h: the options of `qorvu export`, parsed into what the filter's
// interfaces take (escape values, profile keys).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct ExportOptions {
    std::string source, output; // output "-": standard output
    std::string profile, profileFile;
    std::optional<int> colorEscape;                   // escape 9 value (140, 144, 145, 146)
    std::optional<int> compressionEscape;             // escape 10 value (150, 168)
    std::optional<int> fileType;                      // "File Type" key (331, 332)
    std::optional<int> colorMode;                     // "Color Mode" key (103 .. 107)
    std::optional<int> resolutionMode;                // escape 18 value (0 screen .. 3 explicit)
    int xDpi = 0, yDpi = 0;                           // with resolutionMode 3
    std::optional<int> sizeMode;                      // escape 19 value (0 screen .. 3 explicit)
    double widthInches = 0, heightInches = 0;         // with sizeMode 3
    bool vector = false, save = false, quiet = false; // vector: also for .wmf sources
    bool keepOrientation = false; // --no-auto-orient: the source's rows as stored
    uint64_t memoryLimit = 0;     // --memory-limit in bytes; 0: the default budget
};

// Parses the arguments after "export". Returns an empty string on success, else the
// complaint for the usage message.
std::string ParseExportOptions(const std::vector<std::string>& args, ExportOptions& out);

// --memory-limit: bytes, or a number with K, M or G (1024 based); at least 1 MiB.
// Returns an empty string and sets bytes, or the complaint.
std::string ParseMemoryLimit(const std::string& s, uint64_t& bytes);

// --pixels W x H as an explicit resolution and the size in inches that gives it: one
// resolution for both axes, as small as keeps both sides within the largest size a
// setup takes. False when no resolution fits both sides.
bool PixelsToResolutionAndSize(long width, long height, int& dpi, double& widthInches,
                               double& heightInches);

} // namespace host
