// module.h: the module-wide values every file of the filter shares: the module's
// own handle (stored by the entry-point notification), and its string resources.
//
// String ids of the module's string table (setup/qorvu.rc). The profile-file key
// names are loaded from it, never spelled in the code, so that the file's keys and
// the resources stay one list.
#pragma once

#include "w32/w32.h"

namespace qv {

// The module handle of this library; 0 until the first entry-point notification.
extern HINSTANCE g_module;

enum StringId : UINT {
    kStrDefaults = 0,    // "~Defaults" (unused)
    kStrMode = 1,        // "~Mode": index key, the current profile
    kStrHeader = 2,      // "~Header": index key, the profile dialog's title
    kStrDefaultMode = 3, // "~Default Mode": index key, current after a delete
    kStrDriver = 4,      // "Driver": profile key, marks a section as a profile
    kStrColorTableSource = 5,
    kStrDefaultFileSpec = 6,
    kStrFont = 7,
    kStrColor = 8,
    kStrFile = 9,
    kStrProfile = 10,
    kStrColorMode = 11,       // "Color Mode"
    kStrImportStem = 12,      // "DASKO": file stem of the import filter
    kStrStatusTitle = 13,     // "BMP Export"
    kStrColorFormat = 17,     // "Color Format"
    kStrResolutionMode = 18,  // "Resolution Mode"
    kStrXResolution = 19,     // "X Resolution"
    kStrYResolution = 20,     // "Y Resolution"
    kStrWidth = 21,           // "Width"
    kStrHeight = 22,          // "Height"
    kStrFileType = 23,        // "File Type"
    kStrSizeMode = 24,        // "Size Mode"
    kStrCompressionMode = 25, // "Compression Mode"
    kStrLineMode = 26,        // "Line Mode"
    kStrBadField = 27,        // the profile dialog's message for a value out of range
};

// A string resource of this module in a 260-byte buffer; empty when it is missing.
struct ModuleString {
    char text[MAX_PATH];
};

ModuleString LoadModuleString(StringId id);

} // namespace qv
