// config_printer.cpp: the default printer, from WIN.INI in the Windows directory.
//
//   [windows]
//   DEVICE=name,driver,port        the default printer (only name is used here)
//   [name]                         the printer's metrics; the section must exist
//   LogPixelsX=300                 dots per inch across        (1..10000, default 300)
//   LogPixelsY=300                 dots per inch down          (1..10000, default LogPixelsX)
//   HorzRes=2400                   printable width in dots     (1..1000000, default 8 in)
//   VertRes=3150                   printable height in dots    (1..1000000, default 10.5 in)
//   BitsPixel=1                    colour bits per dot         (1, 4, 8, 15, 16, 24, 32; default 1)
//   Planes=1                       colour planes               (1..8, default 1)
// A value that is missing or out of range takes its default. No DEVICE entry, an
// empty name or no [name] section: no default printer. WIN.INI is read at every
// call (through GetProfileStringA/GetProfileIntA), so a change shows at once.
#include <cstdint>
#include <string>

#include "config.h"
#include "w32/w32.h"

namespace w32 {
namespace {

constexpr DWORD kValueSize = 1024;

std::string Trimmed(const std::string& s) {
    size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return std::string();
    }
    size_t end = s.find_last_not_of(" \t");
    return s.substr(begin, end - begin + 1);
}

int32_t Metric(const std::string& section, const char* key, int32_t deflt, int32_t low,
               int32_t high) {
    // GetProfileIntA returns the default itself for a missing key; the value is
    // read as unsigned, so a negative one arrives as a large number and is refused.
    UINT v = GetProfileIntA(section.c_str(), key, deflt);
    if (v < static_cast<UINT>(low) || v > static_cast<UINT>(high)) {
        return deflt;
    }
    return static_cast<int32_t>(v);
}

bool ValidBits(int32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 15 || bits == 16 || bits == 24 ||
           bits == 32;
}

} // namespace

DeviceConfig DefaultPrinter() {
    DeviceConfig p;
    try {
        char value[kValueSize];
        GetProfileStringA("windows", "device", "", value, kValueSize);
        std::string device = value;
        std::string name = Trimmed(device.substr(0, device.find(',')));
        if (name.empty()) {
            return p;
        }
        // The key list of the section: empty when the section is missing.
        char keys[kValueSize];
        if (GetProfileStringA(name.c_str(), nullptr, "", keys, kValueSize) == 0) {
            return p;
        }
        p.present = true;
        p.name = name;
        p.logPixelsX = Metric(name, "LogPixelsX", 300, 1, 10000);
        p.logPixelsY = Metric(name, "LogPixelsY", p.logPixelsX, 1, 10000);
        p.horzRes = Metric(name, "HorzRes", p.logPixelsX * 8, 1, 1000000);
        p.vertRes = Metric(name, "VertRes", p.logPixelsY * 21 / 2, 1, 1000000);
        p.bitsPixel = Metric(name, "BitsPixel", 1, 1, 32);
        if (!ValidBits(p.bitsPixel)) {
            p.bitsPixel = 1;
        }
        p.planes = Metric(name, "Planes", 1, 1, 8);
    } catch (...) {
        p = DeviceConfig{}; // out of memory: report no printer rather than half of one
    }
    return p;
}

} // namespace w32
