// dialog_script_windows.h: `qorvu.exe edit --script` on the real user32: the dialogs
// a script runs against are followed through a WH_CBT hook, and the script's lines
// are played one per timer tick inside the dialogs' own modal loops, as the
// notifications and messages a user's actions cause.
//
// dialog_follow_windows.cpp follows the dialogs (which are open, what each one is
// called, which control of each has the focus) and keeps the state of each dialog
// as it ends; dialog_script_windows.cpp reads and plays the script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace host {

struct ControlState {
    int id = 0;
    std::string className; // upper case, as in a template: BUTTON, EDIT, STATIC, COMBOBOX
    std::string text;      // the window text (a combo box: its selected entry), cut at 259
    UINT check = 0;        // BST_* for buttons, 0 otherwise
    bool enabled = false;
    bool visible = false;
    int itemCount = 0;  // combo boxes: entries, else 0
    int selection = -1; // combo boxes: the selected index or -1, else -1
};

struct DialogState {
    std::string name; // the template's name in the module ("PROFILE"), or "MessageBox"
    std::string caption;
    intptr_t result = 0; // the dialog's result; the caller fills it in (see EndedDialogState)
    int focusId = -1;    // the control with the focus when the dialog ended; -1: none
    std::vector<ControlState> controls; // in template order, at most 64
};

// a and b (in) are the same text when ASCII case is ignored, as names and list
// entries are compared.
bool EqualNoCase(const std::string& a, const std::string& b);

// Following the dialogs (dialog_follow_windows.cpp).

// Starts following the dialogs of this thread; filter (in) is the module whose
// dialog templates give the dialogs their names. False when the hook cannot be set.
bool FollowDialogs(HMODULE filter);
// Stops following; the states of the ended dialogs stay readable.
void StopFollowingDialogs();
// The innermost open dialog, or null.
HWND InnermostDialog();
// dialog (in): an open dialog. Its template name in the filter module, "MessageBox"
// for a dialog of another module, or "#32770" for one of the filter's that matches
// none of its templates.
std::string DialogName(HWND dialog);
// dialog (in): an open dialog. The id of its control that has the focus, -1 for none.
int DialogFocus(HWND dialog);
// The state of the last ended dialog called name (case ignored); false when none
// ended. Its result is what the caller set with SetEndedDialogResult, else 0.
bool EndedDialogState(const std::string& name, DialogState& out);
// Sets the result of the last ended dialog called name (the real dialog manager keeps
// a dialog's result to itself; DialogBoxParamA's caller knows it).
void SetEndedDialogResult(const std::string& name, intptr_t result);
// A state as text, exactly as the stand-in's W32FormatDialogState writes it: a line
// for the dialog (name, caption, result, focus) and one per control.
std::string FormatDialogState(const DialogState& state);

// The script (dialog_script_windows.cpp).

// Reads the script at path (in); false (with the last error set) when it cannot be
// read or is over 1 MiB.
bool LoadDialogScript(const std::string& path);
// Starts playing the loaded script against the dialogs opened from now on.
bool StartDialogScript(HMODULE filter);
// Stops playing; the status stays readable.
void StopDialogScript();
// True while no line has failed; message (out) receives the first failure, empty
// when none.
bool DialogScriptStatus(std::string& message);

} // namespace host
