// export_options.cpp: parsing `qorvu export` options. Numbers are read without regard
// to the process locale.
#include "host/export_options.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/setting_ids.h"

namespace host {
namespace {

constexpr double kMinInches = 0.03125; // the sizes a setup takes
constexpr double kMaxInches = 22.0;
constexpr int kMaxDpi = 32767;

bool ParseLong(const std::string& s, long& v) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, v);
    return r.ec == std::errc() && r.ptr == end;
}

bool ParseDouble(const std::string& s, double& v) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, v);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(v);
}

// "AxB" into two texts; a single value with allowSingle gives the same text twice.
bool SplitPair(const std::string& s, std::string& a, std::string& b, bool allowSingle) {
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

constexpr Named kColors[] = {{"2", 140}, {"16", 144}, {"256", 145}, {"24", 146}};
constexpr Named kTranslations[] = {{"normal", static_cast<int>(qv::kColorNormal)},
                                   {"inverse", static_cast<int>(qv::kColorInverse)},
                                   {"inverse-grays", static_cast<int>(qv::kColorInverseGrays)},
                                   {"gray", static_cast<int>(qv::kColorGray)},
                                   {"inverse-gray", static_cast<int>(qv::kColorInverseGray)}};
constexpr Named kModes[] = {{"screen", 0}, {"printer", 1}, {"source", 2}};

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

std::string ParseResolution(const std::string& s, ExportOptions& o) {
    int mode = 0;
    if (Lookup(kModes, s, mode)) {
        o.resolutionMode = mode;
        return {};
    }
    std::string a, b;
    long x = 0, y = 0;
    if (!SplitPair(s, a, b, true) || !ParseLong(a, x) || !ParseLong(b, y) || x < 1 || y < 1 ||
        x > kMaxDpi || y > kMaxDpi) {
        return "--resolution takes screen, printer, source or DPI[xDPI] (1 to 32767)";
    }
    o.resolutionMode = 3;
    o.xDpi = static_cast<int>(x);
    o.yDpi = static_cast<int>(y);
    return {};
}

std::string ParseSize(const std::string& s, ExportOptions& o) {
    int mode = 0;
    if (Lookup(kModes, s, mode)) {
        o.sizeMode = mode;
        return {};
    }
    std::string a, b;
    double w = 0, h = 0;
    if (!SplitPair(s, a, b, false) || !ParseDouble(a, w) || !ParseDouble(b, h) || w < kMinInches ||
        h < kMinInches || w > kMaxInches || h > kMaxInches) {
        return "--size takes screen, printer, source or WxH in inches (0.03125 to 22)";
    }
    o.sizeMode = 3;
    o.widthInches = w;
    o.heightInches = h;
    return {};
}

std::string ParsePixels(const std::string& s, ExportOptions& o) {
    std::string a, b;
    long w = 0, h = 0;
    int dpi = 0;
    if (!SplitPair(s, a, b, false) || !ParseLong(a, w) || !ParseLong(b, h) || w < 1 || h < 1 ||
        !PixelsToResolutionAndSize(w, h, dpi, o.widthInches, o.heightInches)) {
        return "--pixels takes WxH in pixels (at most 720874 on a side, sides at most 704:1)";
    }
    o.resolutionMode = 3;
    o.xDpi = o.yDpi = dpi;
    o.sizeMode = 3;
    return {};
}

} // namespace

bool PixelsToResolutionAndSize(long width, long height, int& dpi, double& widthInches,
                               double& heightInches) {
    const long longest = width > height ? width : height;
    const long shortest = width > height ? height : width;
    // The smallest whole resolution at which the longest side fits the largest size.
    long r = (longest + 21) / 22;
    if (r < 1) {
        r = 1;
    }
    if (r > kMaxDpi || static_cast<double>(shortest) / static_cast<double>(r) < kMinInches) {
        return false;
    }
    dpi = static_cast<int>(r);
    widthInches = static_cast<double>(width) / static_cast<double>(r);
    heightInches = static_cast<double>(height) / static_cast<double>(r);
    return true;
}

std::string ParseExportOptions(const std::vector<std::string>& args, ExportOptions& o) {
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        auto value = [&]() -> const std::string& { return args[++i]; };
        std::string complaint;
        int v = 0;
        if (a == "--profile" || a == "--profile-file" || a == "--colors" || a == "--resolution" ||
            a == "--size" || a == "--pixels" || a == "--translate" || a == "--memory-limit") {
            if (!hasValue) {
                return a + " needs a value";
            }
            const std::string& s = value();
            if (a == "--profile") {
                o.profile = s;
            } else if (a == "--profile-file") {
                o.profileFile = s;
            } else if (a == "--colors") {
                if (!Lookup(kColors, s, v)) {
                    return "--colors takes 2, 16, 256 or 24";
                }
                o.colorEscape = v;
            } else if (a == "--translate") {
                if (!Lookup(kTranslations, s, v)) {
                    return "--translate takes normal, inverse, inverse-grays, gray or "
                           "inverse-gray";
                }
                o.colorMode = v;
            } else if (a == "--resolution") {
                complaint = ParseResolution(s, o);
            } else if (a == "--size") {
                complaint = ParseSize(s, o);
            } else if (a == "--memory-limit") {
                complaint = ParseMemoryLimit(s, o.memoryLimit);
            } else {
                complaint = ParsePixels(s, o);
            }
        } else if (a == "--rle" || a == "--no-rle") {
            o.compressionEscape = a == "--rle" ? 168 : 150;
        } else if (a == "--os2" || a == "--win3") {
            o.fileType = static_cast<int>(a == "--os2" ? qv::kFileOs2 : qv::kFileWin3);
        } else if (a == "--vector") {
            o.vector = true;
        } else if (a == "--save") {
            o.save = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--no-auto-orient") {
            o.keepOrientation = true;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            return "export: unknown option '" + a + "'";
        } else {
            positional.push_back(a);
        }
        if (!complaint.empty()) {
            return complaint;
        }
    }
    if (positional.size() != 2) {
        return "export takes SOURCE and OUTPUT";
    }
    o.source = positional[0];
    o.output = positional[1];
    // Metafiles are drawings: they take the vector path unless told otherwise.
    const size_t dot = o.source.find_last_of('.');
    if (dot != std::string::npos && o.source.size() - dot == 4) {
        std::string ext = o.source.substr(dot + 1);
        for (char& c : ext) {
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        }
        o.vector = o.vector || ext == "wmf";
    }
    return {};
}

} // namespace host
