// dialog_profile_command.cpp: ProfileDlgProc and the profile dialog's
// WM_COMMAND.
//
// Commands, by control id: the profile list (a new selection saves the
// resolution and size of the profile being left, then loads the chosen one),
// the setting buttons (color format, color translation, file type and
// compression are written to the profile at once; resolution and size only at
// the next SaveProfile), OK (save and commit the working copy), Cancel (discard
// it and go back to the profile of the opening; a typed resolution or size that a
// setup cannot take keeps the dialog open instead, with a message and the focus
// on that field), Help (told to the host), New
// and Delete. The compression group is enabled only for 16- and 256-color
// Windows 3.x bitmaps; whenever it is disabled the record's compression becomes
// None without writing it.
#include "platform/result_codes.h"
#include "setup/dialog_profile.h"
#include "setup/module.h"
#include "setup/profile_store.h"
#include "setup/text.h"
#include "vornex32/vornex32.h"

namespace qv {
namespace {

void Enable(HWND dialog, INT id, bool on) {
    EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE);
}

void EnableCompression(HWND dialog, bool on) {
    for (const INT id : kCompressionControls) {
        Enable(dialog, id, on);
    }
}

bool CompressibleFormat(uint32_t format) {
    return format == kFormat16 || format == kFormat256;
}

void WriteSetting(const SetupRecord& r, StringId key, uint32_t value) {
    WritePrivateProfileStringA(r.profileName, LoadModuleString(key).text,
                               FormatInt(static_cast<int32_t>(value)).text, r.profilePath);
}

void WriteCurrentProfileName(const SetupRecord& r) {
    WritePrivateProfileStringA(kModuleBaseName, LoadModuleString(kStrMode).text, r.profileName,
                               r.profilePath);
}

bool InRange(uint32_t id, RadioRange range) {
    return id >= static_cast<uint32_t>(range.first) && id <= static_cast<uint32_t>(range.last);
}

// A setting button pressed (or re-applied after New): false when id is none of
// them.
bool SettingCommand(HWND dialog, SetupRecord& r, uint32_t id) {
    const INT control = static_cast<INT>(id);
    if (InRange(id, kResolutionRange)) {
        r.resolutionMode = id;
        CheckRadioButton(dialog, kResolutionRange.first, kResolutionRange.last, control);
        Enable(dialog, kCtlXResolution, id == kResExplicit);
        Enable(dialog, kCtlYResolution, id == kResExplicit);
    } else if (InRange(id, kSizeRange)) {
        r.sizeMode = id;
        CheckRadioButton(dialog, kSizeRange.first, kSizeRange.last, control);
        Enable(dialog, kCtlWidth, id == kSizeExplicit);
        Enable(dialog, kCtlHeight, id == kSizeExplicit);
    } else if (id == kFormatBiLevel || id == kFormat16 || id == kFormat256 || id == kFormat24) {
        r.colorFormat = id;
        WriteSetting(r, kStrColorFormat, id);
        CheckRadioButton(dialog, kFormatRange.first, kFormatRange.last, control);
        if (!CompressibleFormat(id)) {
            EnableCompression(dialog, false);
            r.compression = kCompressNone;
        } else if (r.fileType == kFileWin3) {
            EnableCompression(dialog, true);
        }
    } else if (InRange(id, kColorModeRange)) {
        r.colorMode = id;
        WriteSetting(r, kStrColorMode, id);
        CheckRadioButton(dialog, kColorModeRange.first, kColorModeRange.last, control);
    } else if (InRange(id, kFileTypeRange)) {
        r.fileType = id;
        WriteSetting(r, kStrFileType, id);
        CheckRadioButton(dialog, kFileTypeRange.first, kFileTypeRange.last, control);
        if (id == kFileOs2) {
            EnableCompression(dialog, false);
            r.compression = kCompressNone;
        } else if (CompressibleFormat(r.colorFormat)) {
            EnableCompression(dialog, true);
        }
    } else if (id == kCompressNone || id == kCompressRle) {
        r.compression = id;
        WriteSetting(r, kStrCompressionMode, id);
        CheckRadioButton(dialog, kCompressionRange.first, kCompressionRange.last, control);
    } else {
        return false;
    }
    return true;
}

// Makes the list's selection the current profile (profileName holds the name to
// keep when the list has no selection): "~Mode", Delete, the record and
// controls.
void TakeListSelection(HWND dialog, SetupRecord& r) {
    char name[MAX_PATH] = {};
    if (SendDlgItemMessageA(dialog, kCtlProfileList, CB_GETCURSEL, 0, 0) != CB_ERR &&
        GetDlgItemTextA(dialog, kCtlProfileList, name, MAX_PATH) > 0) {
        CopyText(r.profileName, name);
    }
    WriteCurrentProfileName(r);
    Enable(dialog, kCtlDelete, r.profileName[0] == '*');
    LoadProfile();
    InitProfileControls(dialog);
}

void ErrorBox(int32_t code) {
    VxErrorBox(g_module, code, 0, 0, MB_OK | MB_ICONEXCLAMATION);
}

void EndProfileDialog(HWND dialog, SetupRecord& r, uint32_t result) {
    r.dialogResult = result;
    SetWorkingCopyOpen(false);
    NotifyHost(dialog, kHostEndDialog, kHostProfileValue);
    EndDialog(dialog, static_cast<INT_PTR>(result));
}

// The message for a typed value out of range, captioned with the module's file
// name as the support library's error boxes are.
void BadFieldBox(HWND dialog) {
    char path[MAX_PATH] = {};
    char caption[MAX_PATH] = {};
    if (GetModuleFileNameA(g_module, path, MAX_PATH) > 0) {
        VxPathFileName(caption, path);
    }
    MessageBoxA(dialog, LoadModuleString(kStrBadField).text, caption[0] != '\0' ? caption : nullptr,
                MB_OK | MB_ICONEXCLAMATION);
}

void OkCommand(HWND dialog, SetupRecord& r) {
    if (const INT bad = InvalidProfileField(dialog, r); bad != 0) {
        BadFieldBox(dialog);
        SetFocus(GetDlgItem(dialog, bad));
        return; // nothing saved; the dialog stays open
    }
    SaveProfile(dialog);
    if (CommitWorkingCopy(&r) != 0) {
        ErrorBox(ERR_PROFILE_NOT_SAVED); // the real file is as it was
    }
    EndProfileDialog(dialog, r, 1);
}

void CancelCommand(HWND dialog, SetupRecord& r) {
    DiscardWorkingCopy(&r);
    CopyText(r.profileName, OpeningProfileName());
    LoadProfile();
    EndProfileDialog(dialog, r, 2);
}

void NewCommand(HWND dialog, SetupRecord& r) {
    if (DialogBoxParamA(g_module, "NEW", dialog, NewProfileDlgProc, 0) == 1) {
        WriteCurrentProfileName(r);
        // As if the record's buttons were pressed: writes the new profile's
        // settings and sets the check marks and enabling (the edit fields keep
        // their text).
        const uint32_t settings[] = {r.sizeMode,    r.resolutionMode, r.fileType,
                                     r.compression, r.colorFormat,    r.colorMode};
        for (const uint32_t id : settings) {
            SettingCommand(dialog, r, id);
        }
        const LRESULT at = SendDlgItemMessageA(dialog, kCtlProfileList, CB_ADDSTRING, 0,
                                               reinterpret_cast<LPARAM>(r.profileName));
        SendDlgItemMessageA(dialog, kCtlProfileList, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        Enable(dialog, kCtlDelete, true);
    }
    SetFocus(GetDlgItem(dialog, kCtlNew));
}

void DeleteCommand(HWND dialog, SetupRecord& r) {
    if (r.profileName[0] != '*') {
        return;
    }
    if (DeleteProfile() != kProfileDone) {
        ErrorBox(ERR_PROFILE_NOT_SAVED);
        return;
    }
    const LRESULT selected = SendDlgItemMessageA(dialog, kCtlProfileList, CB_GETCURSEL, 0, 0);
    if (selected != CB_ERR) {
        SendDlgItemMessageA(dialog, kCtlProfileList, CB_DELETESTRING, static_cast<WPARAM>(selected),
                            0);
    }
    GetPrivateProfileStringA(kModuleBaseName, LoadModuleString(kStrDefaultMode).text, "",
                             r.profileName, MAX_PATH, r.profilePath);
    SendDlgItemMessageA(dialog, kCtlProfileList, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(r.profileName));
    TakeListSelection(dialog, r);
    SetFocus(GetDlgItem(dialog, kCtlOk));
}

} // namespace

void ProfileCommand(HWND dialog, WPARAM wParam, LPARAM lParam) {
    SetupRecord* r = g_currentRecord;
    if (r == nullptr) {
        return;
    }
    const uint32_t id = LOWORD(wParam);
    switch (id) {
    case kCtlProfileList:
        if (HIWORD(wParam) == CBN_SELCHANGE) {
            if (lParam == static_cast<LPARAM>(GetDlgItem(dialog, kCtlProfileList))) {
                SaveProfile(dialog); // the profile being left
            }
            TakeListSelection(dialog, *r);
        }
        return;
    case kCtlOk:
        OkCommand(dialog, *r);
        return;
    case kCtlCancel:
        CancelCommand(dialog, *r);
        return;
    case kCtlHelp:
        NotifyHost(dialog, kHostHelp, kHostHelpValue);
        return;
    case kCtlNew:
        NewCommand(dialog, *r);
        return;
    case kCtlDelete:
        DeleteCommand(dialog, *r);
        return;
    default:
        SettingCommand(dialog, *r, id);
        return;
    }
}

} // namespace qv

extern "C" W32_EXPORT INT_PTR WINAPI ProfileDlgProc(HWND dialog, UINT message, WPARAM wParam,
                                                    LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        qv::InitProfileDialog(dialog);
    } else if (message == WM_COMMAND) {
        qv::ProfileCommand(dialog, wParam, lParam);
    }
    return FALSE;
}
