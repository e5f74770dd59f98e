// setup.h: creating and destroying setups, the built-in defaults, the display's
// limit on the color format, and the device metrics taken for a setup.
//
// CreateSetup and DestroySetup are exports of the module (C linkage, WINAPI); the
// rest are internal. All of them work on the module-wide current record
// (setup_record.h) where they need one.
#pragma once

#include <cstdint>

#include "setup/setup_record.h"

extern "C" {

// module: unused. profileFile: the profile file to look for (null: the module's own
//   name with ".INI"). profileName: the profile to load (null: the index's "~Mode").
// indexSection: the section listing the profiles (null or empty: "qorvu").
// Texts longer than 259 characters are cut. Returns the setup handle, or 0 when the
// record cannot be allocated. The new record is left as the current record.
W32_EXPORT HGLOBAL WINAPI CreateSetup(HINSTANCE module, LPCSTR profileFile, LPCSTR profileName,
                                      LPCSTR indexSection);
// setup: a handle from CreateSetup. Frees it unless it cannot be locked; always 0.
W32_EXPORT int32_t WINAPI DestroySetup(HGLOBAL setup);

} // extern "C"

namespace qv {

// format: a color format id. Returns the format that the current record's display
// allows (no current record counts as no display).
uint32_t LimitColorFormat(uint32_t format);

// record: the record to reset to the built-in defaults (in/out). Returns 0.
int32_t SetDefaultSetup(SetupRecord* record);

// widthInches, heightInches: both given or both null (out, unchanged on failure).
// xPpi, yPpi: both given or both null (out, unchanged on failure).
// GetDisplayMetrics always returns 0; GetPrinterMetrics returns 0, or ERR_NO_PRINTER
// (-52) when the default printer cannot be opened.
int32_t GetDisplayMetrics(double* widthInches, double* heightInches, uint16_t* xPpi,
                          uint16_t* yPpi);
int32_t GetPrinterMetrics(double* widthInches, double* heightInches, uint16_t* xPpi,
                          uint16_t* yPpi);

} // namespace qv
