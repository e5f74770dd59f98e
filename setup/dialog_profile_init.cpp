// dialog_profile_init.cpp: the profile dialog's WM_INITDIALOG and
// InitProfileControls.
//
// Opening the dialog remembers the current profile's name (Cancel goes back to
// it), switches the record to a working copy of the profile file, and sets the
// controls from the record. The display and the printer limit what can be
// chosen: formats the display cannot show and the Printer buttons without a
// printer are disabled. The edit fields always show the profile's stored
// explicit values, whatever the modes are, so that choosing an explicit mode
// starts from them.
#include "setup/dialog_profile.h"
#include "setup/module.h"
#include "setup/profile_store.h"
#include "setup/text.h"
#include "vornex32/vornex32.h"

namespace qv {
namespace {

char g_openingProfile[MAX_PATH] = {};
bool g_workingCopyOpen = false;

void Enable(HWND dialog, INT id, bool on) {
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

// A stored setting that names no radio button of its group is replaced by
// deflt.
void KeepKnownSetting(HWND dialog, uint32_t& value, RadioRange range, uint32_t deflt) {
    const bool inRange =
        value >= static_cast<uint32_t>(range.first) && value <= static_cast<uint32_t>(range.last);
    if (!inRange || GetDlgItem(dialog, static_cast<INT>(value)) == 0) {
        value = deflt;
    }
}

void Check(HWND dialog, RadioRange range, uint32_t value) {
    CheckRadioButton(dialog, range.first, range.last, static_cast<INT>(value));
}

int16_t ReadResolution(const SetupRecord& r, StringId key) {
    return Low16(
        GetPrivateProfileIntA(r.profileName, LoadModuleString(key).text, 96, r.profilePath));
}

// Shows the stored inches text of key as read, and returns its value.
double ShowInches(HWND dialog, INT id, const SetupRecord& r, StringId key, const char* deflt) {
    char text[MAX_PATH] = {};
    GetPrivateProfileStringA(r.profileName, LoadModuleString(key).text, deflt, text, MAX_PATH,
                             r.profilePath);
    SetDlgItemTextA(dialog, id, text);
    return ParseDecimal(text);
}

} // namespace

const char* OpeningProfileName() {
    return g_openingProfile;
}

bool WorkingCopyOpen() {
    return g_workingCopyOpen;
}

void SetWorkingCopyOpen(bool open) {
    g_workingCopyOpen = open;
}

void NotifyHost(HWND dialog, int32_t code, int32_t value) {
    if (g_currentRecord != nullptr && g_currentRecord->hostCallback != nullptr) {
        g_currentRecord->hostCallback(dialog, code, value, 0);
    }
}

void InitProfileControls(HWND dialog) {
    SetupRecord* r = g_currentRecord;
    if (r == nullptr) {
        return;
    }
    KeepKnownSetting(dialog, r->fileType, kFileTypeRange, kFileWin3);
    KeepKnownSetting(dialog, r->colorMode, kColorModeRange, kColorNormal);
    KeepKnownSetting(dialog, r->resolutionMode, kResolutionRange, kResSource);
    KeepKnownSetting(dialog, r->sizeMode, kSizeRange, kSizeSource);

    Check(dialog, kFileTypeRange, r->fileType);
    Check(dialog, kColorModeRange, r->colorMode);
    Check(dialog, kResolutionRange, r->resolutionMode);
    Check(dialog, kSizeRange, r->sizeMode);
    Check(dialog, kFormatRange, r->colorFormat);
    Check(dialog, kCompressionRange, r->compression);

    const bool compressible =
        r->fileType == kFileWin3 && (r->colorFormat == kFormat16 || r->colorFormat == kFormat256);
    for (const INT id : kCompressionControls) {
        Enable(dialog, id, compressible);
    }
    if (!compressible) {
        r->compression = kCompressNone; // the check marks stay as they were set
    }

    const bool explicitResolution = r->resolutionMode == kResExplicit;
    if (GetDlgItem(dialog, kCtlXResolution) != 0) {
        r->xResolution = ReadResolution(*r, kStrXResolution);
        Enable(dialog, kCtlXResolution, explicitResolution);
        SetDlgItemInt(dialog, kCtlXResolution, static_cast<UINT>(r->xResolution), TRUE);
    }
    if (GetDlgItem(dialog, kCtlYResolution) != 0) {
        r->yResolution = ReadResolution(*r, kStrYResolution);
        Enable(dialog, kCtlYResolution, explicitResolution);
        SetDlgItemInt(dialog, kCtlYResolution, static_cast<UINT>(r->yResolution), TRUE);
    }
    const bool explicitSize = r->sizeMode == kSizeExplicit;
    if (GetDlgItem(dialog, kCtlWidth) != 0) {
        r->width = ShowInches(dialog, kCtlWidth, *r, kStrWidth, "6.67");
        Enable(dialog, kCtlWidth, explicitSize);
    }
    if (GetDlgItem(dialog, kCtlHeight) != 0) {
        r->height = ShowInches(dialog, kCtlHeight, *r, kStrHeight, "5.0");
        Enable(dialog, kCtlHeight, explicitSize);
    }
    if (GetDlgItem(dialog, kCtlDelete) != 0) {
        Enable(dialog, kCtlDelete, r->profileName[0] == '*');
    }
}

void InitProfileDialog(HWND dialog) {
    SetupRecord* r = g_currentRecord;
    if (r == nullptr) {
        return;
    }
    VxPlaceDialog(GetParent(dialog), dialog);
    CopyText(g_openingProfile, r->profileName);
    // A copy that failed still opens the dialog; its commit then refuses to touch
    // the real file, and OK says so.
    MakeWorkingCopy(r);
    g_workingCopyOpen = true;

    char caption[MAX_PATH] = {};
    GetPrivateProfileStringA(kModuleBaseName, LoadModuleString(kStrHeader).text, "", caption,
                             MAX_PATH, r->profilePath);
    SetWindowTextA(dialog, caption);
    if (FillProfileList(r, dialog, kCtlProfileList) == 0) {
        // Without its profile list the dialog would show no profile and could save
        // settings into none: it ends as a dialog that could not be shown, and
        // EditSetup discards the working copy. GetLastError says why.
        EndDialog(dialog, -1);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return;
    }
    Enable(dialog, kCtlDelete, r->profileName[0] == '*');
    InitProfileControls(dialog);

    const uint32_t colors = r->displayColors;
    if (colors <= 256) {
        Enable(dialog, static_cast<INT>(kFormat24), false);
    }
    if (colors < 256) {
        Enable(dialog, static_cast<INT>(kFormat256), false);
    }
    if (colors < 16) {
        Enable(dialog, static_cast<INT>(kFormat16), false);
    }
    if (r->printerPresent == 0) {
        Enable(dialog, static_cast<INT>(kResPrinter), false);
        Enable(dialog, static_cast<INT>(kSizePrinter), false);
    }
    if (r->hostCallback != nullptr) {
        NotifyHost(dialog, kHostInitDialog, kHostProfileValue);
        ShowWindow(GetDlgItem(dialog, kCtlHelp), SW_SHOW);
    } else {
        ShowWindow(GetDlgItem(dialog, kCtlHelp), SW_HIDE);
    }
}

} // namespace qv
