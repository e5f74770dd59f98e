// config_internal.h: the parts of the configuration that its own files and the
// tests' reload share.
#pragma once

#include "config.h"

namespace w32 {

// The display used when QORVU_DISPLAY is unset: 1920x1080 pixels, 96 DPI, 32 bits.
DeviceConfig DefaultDisplay();
// Parses a QORVU_DISPLAY value into out; null or empty is the default display.
// False (out = the default display) when the value is malformed.
bool ParseDisplay(const char* text, DeviceConfig& out);
// Drops the cached Windows directory and display; the next use reads them again.
void ForgetConfig();

} // namespace w32
