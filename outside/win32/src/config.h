// config.h: the stand-in's configuration: the Windows directory, the display and the
// default printer (see w32/debug.h for the environment variables).
#pragma once

#include <cstdint>
#include <string>

namespace w32 {

struct DeviceConfig {
    bool present = false;
    int32_t horzRes = 0, vertRes = 0;       // pixels
    int32_t logPixelsX = 0, logPixelsY = 0; // pixels per inch
    int32_t bitsPixel = 0, planes = 1;
    std::string name; // printer: device name from WIN.INI; display: "DISPLAY"
};

// The Windows directory, without a trailing separator; created on first use.
const std::string& WindowsDirectory();
// The display from QORVU_DISPLAY (default 1920x1080@96:32); present = false for "none".
DeviceConfig Display();
// The default printer from WIN.INI [windows] DEVICE=name,driver,port and the section
// [name]; present = false when there is none.
DeviceConfig DefaultPrinter();

} // namespace w32
