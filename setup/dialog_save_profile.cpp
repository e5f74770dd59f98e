// dialog_save_profile.cpp: SaveProfile, the profile dialog's resolution and
// size into the current record and the profile file.
//
// The radio-button settings were written when they were chosen; this writes
// only the two modes and, for the explicit modes, the values typed. Screen and
// Printer take the device's values (a device that cannot be queried leaves the
// record's values); Source and explicit take the edit fields: text that is no
// number gives 0. The fixed resolutions 300 to 304 of older profiles keep their
// meaning (75, 150, 200, 300, 400 pels per inch).
//
// InvalidProfileField is OK's check before the save: the fields of an explicit
// mode, the values that are written, must hold what EscapeSetup would accept. The
// fields of the other modes are disabled, so the user could not mend them; they
// are not checked.
#include <initializer_list>

#include "setup/dialog_profile.h"
#include "setup/module.h"
#include "setup/setup.h"
#include "setup/text.h"

namespace qv {
namespace {

constexpr int16_t kFixedResolutions[] = {75, 150, 200, 300, 400}; // modes 300 .. 304
constexpr uint32_t kFixedResolutionFirst = 300;
static_assert(sizeof kFixedResolutions / sizeof kFixedResolutions[0] == 5);

constexpr INT kInchesTextBytes = 9; // at most 8 characters of a width or height field

// Device metrics, preset to the record's values so that a failed query keeps
// them.
struct Metrics {
    double width, height;
    uint16_t xPpi, yPpi;
};

int16_t FieldResolution(HWND dialog, INT id) {
    return Low16(GetDlgItemInt(dialog, id, nullptr, FALSE));
}

struct InchesText {
    char text[kInchesTextBytes];
};

InchesText FieldText(HWND dialog, INT id) {
    InchesText t{};
    GetDlgItemTextA(dialog, id, t.text, kInchesTextBytes);
    return t;
}

double FieldInches(HWND dialog, INT id) {
    return ParseDecimal(FieldText(dialog, id).text);
}

bool ResolutionFieldValid(HWND dialog, INT id) {
    BOOL translated = FALSE;
    const UINT value = GetDlgItemInt(dialog, id, &translated, FALSE);
    return translated != FALSE && value >= static_cast<UINT>(kMinResolution) &&
           value <= static_cast<UINT>(kMaxResolution);
}

bool InchesFieldValid(HWND dialog, INT id) {
    double value = 0.0;
    return ParseWholeDecimal(FieldText(dialog, id).text, &value) && value >= kMinInches &&
           value <= kMaxInches;
}

void WriteKey(const SetupRecord& r, StringId key, const char* value) {
    WritePrivateProfileStringA(r.profileName, LoadModuleString(key).text, value, r.profilePath);
}

} // namespace

INT InvalidProfileField(HWND dialog, const SetupRecord& r) {
    if (r.resolutionMode == kResExplicit) {
        for (const INT id : {kCtlXResolution, kCtlYResolution}) {
            if (!ResolutionFieldValid(dialog, id)) {
                return id;
            }
        }
    }
    if (r.sizeMode == kSizeExplicit) {
        for (const INT id : {kCtlWidth, kCtlHeight}) {
            if (!InchesFieldValid(dialog, id)) {
                return id;
            }
        }
    }
    return 0;
}

int32_t SaveProfile(HWND dialog) {
    SetupRecord* r = g_currentRecord;
    if (r == nullptr) {
        return 0;
    }
    Metrics display{r->width, r->height, static_cast<uint16_t>(r->xResolution),
                    static_cast<uint16_t>(r->yResolution)};
    Metrics printer = display;
    if (r->resolutionMode == kResScreen || r->sizeMode == kSizeScreen) {
        GetDisplayMetrics(&display.width, &display.height, &display.xPpi, &display.yPpi);
    }
    if (r->resolutionMode == kResPrinter || r->sizeMode == kSizePrinter) {
        GetPrinterMetrics(&printer.width, &printer.height, &printer.xPpi, &printer.yPpi);
    }

    const uint32_t res = r->resolutionMode;
    if (res >= kFixedResolutionFirst && res < kFixedResolutionFirst + 5) {
        r->xResolution = r->yResolution = kFixedResolutions[res - kFixedResolutionFirst];
    } else if (res == kResScreen || res == kResPrinter) {
        const Metrics& m = res == kResScreen ? display : printer;
        r->xResolution = static_cast<int16_t>(m.xPpi);
        r->yResolution = static_cast<int16_t>(m.yPpi);
    } else if (res == kResSource || res == kResExplicit) {
        r->xResolution = FieldResolution(dialog, kCtlXResolution);
        r->yResolution = FieldResolution(dialog, kCtlYResolution);
    }

    const uint32_t size = r->sizeMode;
    if (size == kSizeScreen || size == kSizePrinter) {
        const Metrics& m = size == kSizeScreen ? display : printer;
        r->width = m.width;
        r->height = m.height;
    } else if (size == kSizeSource || size == kSizeExplicit) {
        r->width = FieldInches(dialog, kCtlWidth);
        r->height = FieldInches(dialog, kCtlHeight);
    }

    WriteKey(*r, kStrResolutionMode, FormatInt(static_cast<int32_t>(res)).text);
    if (res == kResExplicit) {
        WriteKey(*r, kStrXResolution, FormatInt(r->xResolution).text);
        WriteKey(*r, kStrYResolution, FormatInt(r->yResolution).text);
    }
    WriteKey(*r, kStrSizeMode, FormatInt(static_cast<int32_t>(size)).text);
    if (size == kSizeExplicit) {
        WriteKey(*r, kStrWidth, FormatG(r->width).text);
        WriteKey(*r, kStrHeight, FormatG(r->height).text);
    }
    return 0;
}

} // namespace qv
