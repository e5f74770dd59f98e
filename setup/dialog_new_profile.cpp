// dialog_new_profile.cpp: NewProfileDlgProc, the new-profile dialog, and
// FontTblDlgProc.
//
// OK creates "*" + the typed name from the chosen template profile in the
// working copy, or stays open with a message: an empty name (-22) or one whose
// profile exists, compared ignoring case as section names are (-16), keep the
// focus on the name; no template chosen, or a template that is no profile
// (-23), moves it to the template list, so that no profile without a driver tag
// is ever written.
#include "platform/result_codes.h"
#include "setup/dialog_profile.h"
#include "setup/module.h"
#include "setup/profile_store.h"
#include "vornex32/vornex32.h"

namespace qv {
namespace {

void ShowHelp(HWND dialog, bool show) {
    ShowWindow(GetDlgItem(dialog, kCtlHelp), show ? SW_SHOW : SW_HIDE);
}

void InitNewProfileDialog(HWND dialog) {
    SetupRecord* r = g_currentRecord;
    VxPlaceDialog(GetParent(dialog), dialog);
    SendDlgItemMessageA(dialog, kCtlNewName, EM_LIMITTEXT, kNewNameLimit, 0);
    FillProfileList(r, dialog,
                    kCtlTemplateList);      // the current profile preselected
    EnableWindow(GetParent(dialog), FALSE); // enabled again when this dialog ends
    const bool callback = r != nullptr && r->hostCallback != nullptr;
    if (callback) {
        NotifyHost(dialog, kHostInitDialog, kHostNewValue);
    }
    ShowHelp(dialog, callback);
}

// Stays open after showing code's message, the focus on control.
void Refuse(HWND dialog, int32_t code, INT control) {
    VxErrorBox(g_module, code, 0, 0, MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, control));
}

void EndNewProfileDialog(HWND dialog, uint32_t result) {
    if (g_currentRecord != nullptr) {
        g_currentRecord->dialogResult = result;
    }
    NotifyHost(dialog, kHostEndDialog, kHostNewValue);
    EndDialog(dialog, static_cast<INT_PTR>(result));
}

void OkCommand(HWND dialog) {
    char typed[MAX_PATH - 1] = {}; // after the '*' of the new name
    GetDlgItemTextA(dialog, kCtlNewName, typed, sizeof typed);
    char templateName[MAX_PATH] = {};
    if (SendDlgItemMessageA(dialog, kCtlTemplateList, CB_GETCURSEL, 0, 0) != CB_ERR) {
        GetDlgItemTextA(dialog, kCtlTemplateList, templateName, MAX_PATH);
    }
    switch (CreateProfileFromTemplate(typed, templateName)) {
    case kProfileDone:
        EndNewProfileDialog(dialog, 1);
        return;
    case kProfileNameEmpty:
        Refuse(dialog, ERR_PROFILE_NAME_EMPTY, kCtlNewName);
        return;
    case kProfileExists:
        Refuse(dialog, ERR_PROFILE_EXISTS, kCtlNewName);
        return;
    case kProfileNoTemplate:
        Refuse(dialog, ERR_PROFILE_NO_TEMPLATE, kCtlTemplateList);
        return;
    case kProfileNoSetup:
        EndNewProfileDialog(dialog, 2);
        return;
    case kProfileNotUser:
    case kProfileWriteFailed:
        Refuse(dialog, ERR_PROFILE_NOT_SAVED, kCtlNewName);
        return;
    }
}

} // namespace
} // namespace qv

extern "C" W32_EXPORT INT_PTR WINAPI NewProfileDlgProc(HWND dialog, UINT message, WPARAM wParam,
                                                       LPARAM /*lParam*/) {
    using namespace qv;
    if (message == WM_INITDIALOG) {
        InitNewProfileDialog(dialog);
    } else if (message == WM_COMMAND) {
        // The whole parameter: only button clicks (notification 0) count.
        if (wParam == kCtlOk) {
            OkCommand(dialog);
        } else if (wParam == kCtlCancel) {
            EndNewProfileDialog(dialog, 2);
        } else if (wParam == kCtlHelp) {
            NotifyHost(dialog, kHostHelp, kHostHelpValue);
        }
    }
    return FALSE;
}

extern "C" W32_EXPORT INT_PTR WINAPI FontTblDlgProc(HWND /*dialog*/, UINT /*message*/,
                                                    WPARAM /*wParam*/, LPARAM /*lParam*/) {
    return FALSE;
}
