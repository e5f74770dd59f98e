// export_options.cpp: the option table of `qorvu export` and parsing its values.
// Numbers are read without regard to the process locale.
#include "host/export_options.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

#include "base/setting_ids.h"
#include "host/option_table.h"

namespace host {
namespace {

// Turns the arguments of an export into an ExportOptions, and pixel sizes into the resolution and
// inches that a setup takes. ParseExportOptions runs the option table over the arguments, and the
// rows check each value and store it in the caller's struct, returning an empty string or a
// complaint. Then it checks the two operands and settles the vector path. The pixel functions
// share these limits with the parsers of --resolution and --size, so a converted size stays within
// what those options accept.
constexpr double kMinInches = 0.03125; // the sizes a setup takes
constexpr double kMaxInches = 22.0;
constexpr int kMaxDpi = 32767;

bool ParseLong(const std::string& s, long& v) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, v);
    // The whole text must be used up, so "96dpi" fails, as do an empty text, a leading space or
    // plus sign, and a number too large for a long.
    return r.ec == std::errc() && r.ptr == end;
}

bool ParseDouble(const std::string& s, double& v) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, v);
    // from_chars also reads "inf" and "nan". The finite check keeps them out, which matters
    // because a NaN would pass the range comparisons in ParseSize.
    return r.ec == std::errc() && r.ptr == end && std::isfinite(v);
}

// "AxB" into two texts; a single value with allowSingle gives the same text twice.
bool SplitPair(const std::string& s, std::string& a, std::string& b, bool allowSingle) {
    // The split is at the first x, so "96x96x96" gives "96" and "96x96", and the number parser
    // then refuses the second half.
    const size_t x = s.find_first_of("xX");
    if (x == std::string::npos) {
        if (!allowSingle) {
            return false;
        }
        a = b = s;
        return !s.empty();
    }
    a = s.substr(0, x);
    b = s.substr(x + 1);
    return !a.empty() && !b.empty();
}

struct Named {
    const char* name;
    int value;
};

// The user's words on the left, the values stored in colorEscape on the right. 2, 16 and 256 count
// colours, while 24 counts bits per pixel.
constexpr Named kColors[] = {{"2", 140}, {"16", 144}, {"256", 145}, {"24", 146}};
constexpr Named kTranslations[] = {{"normal", static_cast<int>(qv::kColorNormal)},
                                   {"inverse", static_cast<int>(qv::kColorInverse)},
                                   {"inverse-grays", static_cast<int>(qv::kColorInverseGrays)},
                                   {"gray", static_cast<int>(qv::kColorGray)},
                                   {"inverse-gray", static_cast<int>(qv::kColorInverseGray)}};
// Shared by --resolution and --size. Both parsers store 3 for explicit numbers, so no entry here
// may use that value.
constexpr Named kModes[] = {{"screen", 0}, {"printer", 1}, {"source", 2}};

// The match is exact, case included. When nothing matches, v keeps its old value, and the callers
// then try another form or complain.
template <size_t N>
bool Lookup(const Named (&table)[N], const std::string& s, int& v) {
    for (const Named& n : table) {
        if (s == n.name) {
            v = n.value;
            return true;
        }
    }
    return false;
}

std::string ParseResolution(ExportOptions& o, const std::string& s) {
    int mode = 0;
    // Drops the mark left by --pixels, even when the value proves bad, since a resolution set on
    // its own need no longer give the requested pixel count.
    o.pixels = false;
    if (Lookup(kModes, s, mode)) {
        o.resolutionMode = mode;
        return {};
    }
    std::string a, b;
    long x = 0, y = 0;
    // A single number serves both axes: "300" gives 300 by 300, and "300x600" sets them apart. The
    // tests run left to right, so the range is checked only on numbers that were read.
    if (!SplitPair(s, a, b, true) || !ParseLong(a, x) || !ParseLong(b, y) || x < 1 || y < 1 ||
        x > kMaxDpi || y > kMaxDpi) {
        return "--resolution takes screen, printer, source or DPI[xDPI] (1 to 32767), not '" + s +
               "'";
    }
    o.resolutionMode = 3;
    o.xDpi = static_cast<int>(x);
    o.yDpi = static_cast<int>(y);
    return {};
}

std::string ParseSize(ExportOptions& o, const std::string& s) {
    int mode = 0;
    o.pixels = false;
    if (Lookup(kModes, s, mode)) {
        o.sizeMode = mode;
        return {};
    }
    std::string a, b;
    double w = 0, h = 0;
    // Both sides are required here, unlike for a resolution: "8.5x11" is taken and "8.5" is
    // refused. The bounds themselves are allowed.
    if (!SplitPair(s, a, b, false) || !ParseDouble(a, w) || !ParseDouble(b, h) || w < kMinInches ||
        h < kMinInches || w > kMaxInches || h > kMaxInches) {
        return "--size takes screen, printer, source or WxH in inches (0.03125 to 22), not '" + s +
               "'";
    }
    o.sizeMode = 3;
    o.widthInches = w;
    o.heightInches = h;
    return {};
}

std::string ParsePixels(ExportOptions& o, const std::string& s) {
    std::string a, b;
    long w = 0, h = 0;
    int dpi = 0;
    // The inches go directly into the options. That leaves them unchanged on a refusal, because
    // the conversion writes its results only when it succeeds. For 1000x500 it gives 46 dpi and
    // about 21.74 by 10.87 inches.
    if (!SplitPair(s, a, b, false) || !ParseLong(a, w) || !ParseLong(b, h) || w < 1 || h < 1 ||
        !PixelsToResolutionAndSize(w, h, dpi, o.widthInches, o.heightInches)) {
        return "--pixels takes WxH in pixels (at most 720874 on a side, sides at most 704:1), "
               "not '" +
               s + "'";
    }
    // The conversion is stored as an explicit resolution plus an explicit size, replacing earlier
    // choices of either. Both must be set together, as the pixel count is their product.
    o.resolutionMode = 3;
    o.xDpi = o.yDpi = dpi;
    o.sizeMode = 3;
    o.pixels = true;
    return {};
}

std::string SetColors(ExportOptions& o, const std::string& s) {
    int v = 0;
    if (!Lookup(kColors, s, v)) {
        return "--colors takes 2, 16, 256 or 24, not '" + s + "'";
    }
    o.colorEscape = v;
    return {};
}

std::string SetTranslation(ExportOptions& o, const std::string& s) {
    int v = 0;
    if (!Lookup(kTranslations, s, v)) {
        return "--translate takes normal, inverse, inverse-grays, gray or inverse-gray, not '" + s +
               "'";
    }
    o.colorMode = v;
    return {};
}

// Takes the field by reference so that both profile options share one check; name is only used in
// the complaint.
std::string SetText(std::string& field, const char* name, const std::string& s) {
    if (s.empty()) {
        return std::string(name) + " needs a value that is not empty";
    }
    field = s;
    return {};
}

using Row = OptionRow<ExportOptions>;

// The lambdas capture nothing and reach the options through their parameter. Opposites such as
// --rle and --no-rle, or --os2 and --win3, write the same field, so each overwrites the other,
// while switches such as --vector can only turn something on.
constexpr Row kExportRows[] = {
    {"--profile", "NAME", "the profile to start from (default: the current one)",
     [](ExportOptions& o, const std::string& s) { return SetText(o.profile, "--profile", s); }},
    {"--profile-file", "PATH", "the profile file (default: qorvu32.INI, found as the filter does)",
     [](ExportOptions& o, const std::string& s) {
         return SetText(o.profileFile, "--profile-file", s);
     }},
    {"--colors", "2|16|256|24", "bits per pixel 1, 4, 8 or 24", SetColors},
    {"--rle", nullptr, "RLE4/RLE8 compression (16 and 256 colours, Windows layout)",
     [](ExportOptions& o, const std::string&) {
         o.compressionEscape = kCompressionRle;
         return std::string();
     }},
    {"--no-rle", nullptr, "no compression",
     [](ExportOptions& o, const std::string&) {
         o.compressionEscape = 150;
         return std::string();
     }},
    {"--os2", nullptr, "the OS/2 1.x layout (never compressed)",
     [](ExportOptions& o, const std::string&) {
         o.fileType = static_cast<int>(qv::kFileOs2);
         return std::string();
     }},
    {"--win3", nullptr, "the Windows 3.x layout",
     [](ExportOptions& o, const std::string&) {
         o.fileType = static_cast<int>(qv::kFileWin3);
         return std::string();
     }},
    {"--resolution", "screen|printer|source|DPI[xDPI]", "the output resolution", ParseResolution},
    {"--size", "screen|printer|source|WxH", "the box (inches) the picture is fitted into",
     ParseSize},
    {"--pixels", "WxH", "fit into that many pixels (sets the resolution and the size)",
     ParsePixels},
    {"--translate", "normal|inverse|inverse-grays|gray|inverse-gray", "colour translation",
     SetTranslation},
    {"--vector", nullptr, "the vector path (metafiles take it anyway)",
     [](ExportOptions& o, const std::string&) {
         o.vector = true;
         return std::string();
     }},
    {"--save", nullptr, "store the given settings in the profile",
     [](ExportOptions& o, const std::string&) {
         o.save = true;
         return std::string();
     }},
    {"--memory-limit", "BYTES[K|M|G]", "the most memory decoding the source may take (default 1G)",
     [](ExportOptions& o, const std::string& s) { return ParseMemoryLimit(s, o.memoryLimit); }},
    {"--no-auto-orient", nullptr, "keep the source's rows as stored, ignoring its EXIF orientation",
     [](ExportOptions& o, const std::string&) {
         o.keepOrientation = true;
         return std::string();
     }},
    {"--quiet", nullptr, "no progress display and no note about the size",
     [](ExportOptions& o, const std::string&) {
         o.quiet = true;
         return std::string();
     }},
};

} // namespace

bool PixelsToResolutionAndSize(long width, long height, int& dpi, double& widthInches,
                               double& heightInches) {
    // A preferred resolution of 1 can never exceed the smallest usable one, which is at least 1,
    // so this picks the smallest.
    return PixelsAtResolution(width, height, 1, dpi, widthInches, heightInches);
}

bool PixelsAtResolution(long width, long height, int preferredDpi, int& dpi, double& widthInches,
                        double& heightInches) {
    const long longest = width > height ? width : height;
    const long shortest = width > height ? height : width;
    // The smallest whole resolution at which the longest side fits the largest size.
    long r = (longest + 21) / 22;
    // Keeps the divisions below away from zero when the sides are zero or negative; the
    // shortest-side check then refuses such sizes.
    if (r < 1) {
        r = 1;
    }
    // The preferred one when it is larger and the shortest side still fits the smallest.
    if (preferredDpi > r &&
        static_cast<double>(shortest) / static_cast<double>(preferredDpi) >= kMinInches) {
        r = preferredDpi;
    }
    // Two limits meet here. A side of 720874 pixels needs exactly 32767 dpi, and one pixel more
    // needs 32768 and fails. Sides of 704 and 1 need 32 dpi, which makes the short one exactly
    // 0.03125 inches; a longer ratio fails. The outputs are untouched on failure.
    if (r > kMaxDpi || static_cast<double>(shortest) / static_cast<double>(r) < kMinInches) {
        return false;
    }
    dpi = static_cast<int>(r);
    widthInches = static_cast<double>(width) / static_cast<double>(r);
    heightInches = static_cast<double>(height) / static_cast<double>(r);
    return true;
}

bool PixelsExactly(long width, long height, int preferredDpi, int& xDpi, int& yDpi,
                   double& widthInches, double& heightInches) {
    int dpi = 0;
    // One resolution for both axes is tried first, so pixels stay square whenever the size allows
    // it.
    if (PixelsAtResolution(width, height, preferredDpi, dpi, widthInches, heightInches)) {
        xDpi = yDpi = dpi;
        return true;
    }
    // One side each: the preferred resolution within what keeps the side's inches in
    // the range a setup takes (long sides need more, short sides less).
    auto axis = [&](long pixels, int& r, double& inches) {
        const long least = (pixels + 21) / 22;
        const long most = static_cast<long>(static_cast<double>(pixels) / kMinInches);
        // Clamps the preference to the side's own range. For 1000x1 at a preferred 96, the width
        // allows 46 to 32000 and keeps 96, while the height allows 1 to 32 and gets 32.
        long v = preferredDpi < least ? least : preferredDpi > most ? most : preferredDpi;
        // Still needed after the clamp: a side of zero gives 0, and a very long one needs more
        // than the largest dpi.
        if (v < 1 || v > kMaxDpi || v < least || v > most) {
            return false;
        }
        r = static_cast<int>(v);
        inches = static_cast<double>(pixels) / static_cast<double>(v);
        return true;
    };
    // The width's outputs may already be written when the height fails, so callers must not use
    // them after false.
    return axis(width, xDpi, widthInches) && axis(height, yDpi, heightInches);
}

bool NamesMetafile(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    // Exactly three characters must follow the last dot. A dot in a directory name, as in
    // "a.b/picture", leaves a longer tail and is refused, as is "-", which has no dot.
    if (dot == std::string::npos || path.size() - dot != 4) {
        return false;
    }
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) {
        // Folds only ASCII letters, so the result does not depend on the locale.
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return ext == "wmf";
}

std::string ExportOptionHelp() {
    return OptionHelp(kExportRows, std::size(kExportRows));
}

std::string ParseExportOptions(const std::vector<std::string>& args, ExportOptions& o) {
    const ParsedArgs parsed = ParseOptions(args, kExportRows, std::size(kExportRows), o);
    o.help = parsed.help;
    // A request for help skips the operand checks, so it works without SOURCE and OUTPUT, which
    // then stay unset. Options parsed before a complaint have already changed o.
    if (!parsed.complaint.empty() || o.help) {
        return parsed.complaint;
    }
    const std::vector<std::string>& ops = parsed.operands;
    if (ops.empty()) {
        return "missing SOURCE and OUTPUT";
    }
    if (ops.size() == 1) {
        return "missing OUTPUT after SOURCE '" + ops[0] +
               "' (a file name, or - for standard "
               "output)";
    }
    if (ops.size() > 2) {
        return "too many operands: '" + ops[2] + "' after SOURCE and OUTPUT";
    }
    if (ops[0].empty()) {
        return "SOURCE is empty";
    }
    if (ops[1].empty()) {
        return "OUTPUT is empty (a file name, or - for standard output)";
    }
    o.source = ops[0];
    o.output = ops[1];
    // Metafiles are drawings: they take the vector path unless told otherwise.
    o.vector = o.vector || NamesMetafile(o.source);
    return {};
}

} // namespace host
