// export_report.cpp: the settings in force, the warnings for options without effect,
// and the note about a written size that differs from the source's.
#include "host/export_report.h"

#include <cstdlib>
#include <cstring>

#include "host/host.h"
#include "platform/win32.h"

namespace host {
namespace {

// Extensions of the other picture formats: a BMP written under such a name is
// mistaken for that format by whoever opens it by its name.
constexpr const char* kOtherExtensions[] = {"png",  "jpg", "jpeg", "gif", "tif",  "tiff",
                                            "webp", "ppm", "pgm",  "pbm", "pnm",  "pam",
                                            "wmf",  "emf", "svg",  "pdf", "heic", "avif"};

// Reads one integer key as the type of its fallback, so the same code serves signed and unsigned
// settings. A missing key gives the fallback too, which is how the defaults in EffectiveSettings
// survive a profile that leaves keys out.
template <typename T>
T Key(const std::string& file, const std::string& profile, const char* key, T fallback) {
    if (file.empty() || profile.empty()) {
        return fallback;
    }
    return static_cast<T>(
        GetPrivateProfileIntA(profile.c_str(), key, static_cast<INT>(fallback), file.c_str()));
}

// Inches are stored as text with decimals, so the integer call cannot read them. A missing key
// yields empty text, strtod then converts nothing and leaves end at text, and the fallback is
// used. A stored "0" is a number and is returned as 0.
double InchesKey(const std::string& file, const std::string& profile, const char* key,
                 double fallback) {
    if (file.empty() || profile.empty()) {
        return fallback;
    }
    char text[64] = {};
    GetPrivateProfileStringA(profile.c_str(), key, "", text, sizeof text, file.c_str());
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    return end != text ? v : fallback;
}

// Changes only A to Z and leaves other bytes as they are, so the result does not depend on the
// locale.
std::string Lower(std::string s) {
    for (char& c : s) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return s;
}

// %g drops trailing zeros: 5.0 becomes "5" and 6.67 stays "6.67".
std::string Inches(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Words the size part of SizeNote's line. A source without a resolution has no size in inches of
// its own, so the source mode then names the stored width and height.
std::string SizeText(const EffectiveSettings& s, int sourceDpi) {
    switch (s.sizeMode) {
    case qv::kSizeScreen:
        return "the screen's size";
    case qv::kSizePrinter:
        return "the printer's page";
    case qv::kSizeSource:
        return sourceDpi > 0 ? "the source's own size"
                             : Inches(s.width) + " x " + Inches(s.height) + " in";
    default:
        return Inches(s.width) + " x " + Inches(s.height) + " in";
    }
}

// The counterpart of SizeText for the resolution. In source mode a 600 dpi source reads as "400
// dpi (the source's 600 dpi, capped)", one of exactly 400 is named plainly, and one without a
// resolution falls back to the stored xDpi.
std::string ResolutionText(const EffectiveSettings& s, int sourceDpi) {
    switch (s.resolutionMode) {
    case qv::kResScreen:
        return "the screen's resolution";
    case qv::kResPrinter:
        return "the printer's resolution";
    case qv::kResSource:
        if (sourceDpi > 400) {
            return "400 dpi (the source's " + std::to_string(sourceDpi) + " dpi, capped)";
        }
        return std::to_string(sourceDpi > 0 ? sourceDpi : s.xDpi) + " dpi";
    default:
        return std::to_string(s.xDpi) + " dpi";
    }
}

} // namespace

// Works in layers: the defaults of EffectiveSettings, then the profile's keys, then the options.
// The order matters, since each layer overwrites the one before, and an option that was not given
// leaves the profile's value standing.
EffectiveSettings ReadEffectiveSettings(const std::string& file, const std::string& profile,
                                        const ExportOptions& o) {
    EffectiveSettings s;
    s.colorFormat = Key(file, profile, "Color Format", s.colorFormat);
    s.compression = Key(file, profile, "Compression Mode", s.compression);
    s.fileType = Key(file, profile, "File Type", s.fileType);
    s.resolutionMode = Key(file, profile, "Resolution Mode", s.resolutionMode);
    s.sizeMode = Key(file, profile, "Size Mode", s.sizeMode);
    s.xDpi = Key(file, profile, "X Resolution", s.xDpi);
    s.width = InchesKey(file, profile, "Width", s.width);
    s.height = InchesKey(file, profile, "Height", s.height);
    if (o.colorEscape) {
        // Escape 9's values 140, 144, 145, 146, in the order of the formats.
        constexpr uint32_t kFormats[] = {qv::kFormatBiLevel, qv::kFormat16, qv::kFormat256,
                                         qv::kFormat24};
        const int e = *o.colorEscape;
        // Maps by position: 145 picks index 2, the 256 colour format. Any value other than 140,
        // 144 and 145 ends at 24 bit, so the option has to be validated before it gets here.
        s.colorFormat = kFormats[e == 140 ? 0 : e == 144 ? 1 : e == 145 ? 2 : 3];
    }
    if (o.compressionEscape) {
        s.compression =
            *o.compressionEscape == kCompressionRle ? qv::kCompressRle : qv::kCompressNone;
    }
    if (o.fileType) {
        s.fileType = static_cast<uint32_t>(*o.fileType);
    }
    // Escapes 18 and 19 take the modes as 0 (screen) to 3 (explicit), in id order.
    if (o.resolutionMode) {
        // The sum relies on the mode ids being consecutive: with ids 307 to 310, option value 2
        // gives 309.
        s.resolutionMode = qv::kResScreen + static_cast<uint32_t>(*o.resolutionMode);
        // The option's resolution means something only in explicit mode; in the other modes its
        // field is still 0 and would wipe out the profile's value.
        s.xDpi = *o.resolutionMode == 3 ? o.xDpi : s.xDpi;
    }
    if (o.sizeMode) {
        s.sizeMode = qv::kSizeScreen + static_cast<uint32_t>(*o.sizeMode);
        s.width = *o.sizeMode == 3 ? o.widthInches : s.width;
        s.height = *o.sizeMode == 3 ? o.heightInches : s.height;
    }
    std::string printer;
    // Opened only to learn whether a default printer is there, for the printer warnings; the name
    // is not used and the context is released at once.
    const HDC dc = OpenDefaultPrinter(printer);
    s.printer = dc != 0;
    if (dc != 0) {
        DeleteDC(dc);
    }
    return s;
}

// Judges the options against the merged settings, so --rle draws a warning even when it is the
// profile that chose 24 bit colour. Settings that come from the profile alone draw no --rle or
// printer warning, because the option itself must have been given.
std::vector<std::string> IgnoredOptionWarnings(const ExportOptions& o, const EffectiveSettings& s) {
    std::vector<std::string> out;
    if (o.compressionEscape && *o.compressionEscape == kCompressionRle) {
        if (s.colorFormat == qv::kFormatBiLevel || s.colorFormat == qv::kFormat24) {
            // The colour format is tested before the layout, so --rle gets one warning at most,
            // even when both reasons apply.
            out.push_back(std::string("--rle has no effect at ") +
                          (s.colorFormat == qv::kFormatBiLevel ? "2" : "24") +
                          " colours: the file is written uncompressed");
        } else if (s.fileType == qv::kFileOs2) {
            out.push_back("--rle has no effect in the OS/2 layout, which has no compression");
        }
    }
    if (!s.printer && o.resolutionMode && *o.resolutionMode == kModePrinter) {
        out.push_back("--resolution printer: there is no default printer, the screen's "
                      "resolution is used");
    }
    if (!s.printer && o.sizeMode && *o.sizeMode == kModePrinter) {
        out.push_back("--size printer: there is no default printer, the screen's size is used");
    }
    // Searching for a dot or a slash finds whichever comes last: in "out.d/picture" that is the
    // slash, so the folder's dot is not taken for an extension. "a.PNG" gives "png" after Lower.
    const size_t dot = o.output.find_last_of("./");
    if (dot != std::string::npos && o.output[dot] == '.') {
        const std::string ext = Lower(o.output.substr(dot + 1));
        for (const char* other : kOtherExtensions) {
            if (ext == other) {
                out.push_back("OUTPUT " + o.output + " is written as a BMP file whatever its " +
                              "name says");
            }
        }
    }
    return out;
}

bool BmpHeaderSize(const uint8_t* head, size_t size, long& width, long& height) {
    // 26 bytes reach just past the last field read, the four-byte height at offset 22, so both
    // layouts can be read without further checks.
    if (size < 26 || head[0] != 'B' || head[1] != 'M') {
        return false;
    }
    // Builds the value byte by byte, lowest first, which works for any alignment and byte order of
    // the machine. Widening to unsigned before the shift keeps a high top byte out of the sign bit
    // of an int.
    auto u32 = [&](size_t at) {
        return uint32_t{head[at]} | uint32_t{head[at + 1]} << 8 | uint32_t{head[at + 2]} << 16 |
               uint32_t{head[at + 3]} << 24;
    };
    auto u16 = [&](size_t at) { return uint32_t{head[at]} | uint32_t{head[at + 1]} << 8; };
    // The info header follows the 14-byte file header and begins with its own size. A size of 12
    // marks the old OS/2 layout, whose width and height are 16-bit fields at 18 and 20.
    if (u32(14) == 12) {
        width = u16(18);
        height = u16(20);
        return true;
    }
    width = static_cast<int32_t>(u32(18));
    const int32_t h = static_cast<int32_t>(u32(22));
    // A negative height marks rows stored from the top down; the caller wants the number of rows,
    // so -480 is reported as 480.
    height = h < 0 ? -static_cast<long>(h) : h;
    return true;
}

// Picks the first explanation that fits, from the most specific to the most general, so the order
// of the tests decides what the user is told.
std::string SizeNote(long sourceWidth, long sourceHeight, int sourceDpi, long width, long height,
                     const ExportOptions& o, const EffectiveSettings& s,
                     const std::string& profile) {
    if (width == sourceWidth && height == sourceHeight) {
        return {};
    }
    const std::string sizes = "wrote " + std::to_string(width) + " x " + std::to_string(height) +
                              " pixels from a " + std::to_string(sourceWidth) + " x " +
                              std::to_string(sourceHeight) + " source: ";
    // Tested before the box is blamed: a 101 x 75 source written as 101 x 76 differs only by the
    // row that makes the count even, whatever the settings are.
    if (width == sourceWidth && height == sourceHeight + 1 && sourceHeight % 2 == 1) {
        return sizes + "a BMP from this filter always has an even number of rows";
    }
    const std::string box = SizeText(s, sourceDpi) + " at " + ResolutionText(s, sourceDpi);
    std::string who;
    // Comes before the test of the size and resolution options because --pixels supplies those
    // values itself; the user is told about the option they typed and not about the inches derived
    // from it.
    if (o.pixels) {
        who = "--pixels fits it into that many pixels";
    } else if (o.sizeMode || o.resolutionMode) {
        who = "the options fit it into " + box;
    } else {
        who = "profile '" + (profile.empty() ? std::string("(built-in defaults)") : profile) +
              "' fits it into " + box;
    }
    return sizes + who + ", keeping its aspect ratio";
}

} // namespace host
