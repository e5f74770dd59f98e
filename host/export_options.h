// export_options.h: the options of `qorvu export`, parsed into what the filter's
// interfaces take (escape values, profile keys).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct ExportOptions {
    std::string source, output; // "-": standard input, standard output
    std::string profile, profileFile;
    std::optional<int> colorEscape;                   // escape 9 value (140, 144, 145, 146)
    std::optional<int> compressionEscape;             // escape 10 value (150, 168)
    std::optional<int> fileType;                      // "File Type" key (331, 332)
    std::optional<int> colorMode;                     // "Color Mode" key (103 .. 107)
    std::optional<int> resolutionMode;                // escape 18 value (0 screen .. 3 explicit)
    int xDpi = 0, yDpi = 0;                           // with resolutionMode 3
    std::optional<int> sizeMode;                      // escape 19 value (0 screen .. 3 explicit)
    double widthInches = 0, heightInches = 0;         // with sizeMode 3
    bool vector = false, save = false, quiet = false; // vector: also for metafile sources
    bool pixels = false;                              // --pixels gave the resolution and size
    bool help = false;            // --help: show the command's help, do nothing else
    uint64_t memoryLimit = 0;     // --memory-limit in bytes; 0: the default budget
    bool keepOrientation = false; // --no-auto-orient: the source's rows as stored
};

// Escape 9's colour format values, escape 18/19's mode values and escape 10's.
inline constexpr int kColorsBiLevel = 140;
inline constexpr int kColors24Bit = 146;
inline constexpr int kCompressionRle = 168;
inline constexpr int kModePrinter = 1;

// Parses the arguments after "export". Returns an empty string on success, else the
// complaint for the usage message (without the command's name).
std::string ParseExportOptions(const std::vector<std::string>& args, ExportOptions& out);

// The export options as help lines, one per option.
std::string ExportOptionHelp();

// True when a source path names a metafile by its extension (.wmf, any case).
bool NamesMetafile(const std::string& path);

// --memory-limit: bytes, or a number with K, M or G (1024 based); at least 1 MiB.
// Returns an empty string and sets bytes, or the complaint.
std::string ParseMemoryLimit(const std::string& s, uint64_t& bytes);

// --pixels W x H as an explicit resolution and the size in inches that gives it: one
// resolution for both axes, as small as keeps both sides within the largest size a
// setup takes. False when no resolution fits both sides.
bool PixelsToResolutionAndSize(long width, long height, int& dpi, double& widthInches,
                               double& heightInches);

// As PixelsToResolutionAndSize, at the resolution dpi (1 to 32767) when both sides fit
// the sizes a setup takes there, else at the smallest that fits.
bool PixelsAtResolution(long width, long height, int preferredDpi, int& dpi, double& widthInches,
                        double& heightInches);

// The explicit resolutions and size that give exactly width x height pixels: one
// resolution for both axes when one fits (preferredDpi when it does), else one per axis
// (for sides further apart than one resolution allows). False when none fits.
bool PixelsExactly(long width, long height, int preferredDpi, int& xDpi, int& yDpi,
                   double& widthInches, double& heightInches);

} // namespace host
