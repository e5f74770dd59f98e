// window.h: the dialog manager's internal model, shared by the files of src/user/:
// the window table (dialogs and their controls), the stack of open modal dialogs,
// the control classes and the front-end interface.
//
// Every entry point takes the one recursive lock (Lock below) for its whole run;
// dialog procedures are called with it held, which is safe because they run on the
// thread that runs the dialog. Window records are owned by the table and reached
// by handle; code that calls a dialog procedure looks its records up again after
// the call (the procedure may have ended or destroyed windows).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "w32/user.h"

namespace w32::user {

enum class Kind : uint8_t { Dialog, Button, Edit, Static, Combo, Other };

struct Window {
    HWND handle = 0;
    HWND parent = 0; // a control: its dialog; a dialog: its owner (0: none)
    Kind kind = Kind::Other;
    std::string className; // upper case
    uint16_t id = 0;
    uint32_t style = 0, exStyle = 0;
    std::string text;
    RECT rect{}; // pixels: a dialog in screen, a control in client coordinates
    int16_t duX = 0, duY = 0, duCx = 0, duCy = 0; // the template's dialog units

    // Buttons.
    UINT check = BST_UNCHECKED;
    // Edit fields.
    size_t limit = 30000;
    size_t caret = 0; // the terminal's cursor position
    // Combo boxes.
    std::vector<std::string> items;
    std::vector<LPARAM> itemData;
    int selection = -1;
    bool dropped = false;

    // Dialogs.
    DLGPROC proc = nullptr;
    std::string templateName;
    std::vector<HWND> children; // template order
    HWND focus = 0;
    bool ended = false;
    INT_PTR result = 0;
    bool disabledOwner = false; // the owner was enabled and is re-enabled at the end
    int defId = -1;             // DM_SETDEFID; -1: the template's default push button
    // Message boxes.
    bool messageBox = false;
    UINT mbType = 0;
};

std::recursive_mutex& Lock();
using Guard = std::lock_guard<std::recursive_mutex>;

// The window table. Find returns null for 0 or a destroyed handle (and sets
// ERROR_INVALID_WINDOW_HANDLE).
Window* Find(HWND handle);
Window* FindQuiet(HWND handle);
// A new window record with a fresh handle (never reused).
Window& Create();
// Destroys a dialog and its controls.
void Destroy(HWND dialog);
// The control of dialog with that id (first in template order), or null.
Window* Child(const Window& dialog, int id);
// The dialog a window belongs to (itself for a dialog), or null.
Window* DialogOf(HWND handle);

// The stack of open modal dialogs, innermost last.
std::vector<HWND>& OpenDialogs();
HWND TopDialog();

// Control classes.
Kind KindOfClass(const std::string& upperClassName);
inline uint32_t ButtonType(const Window& w) {
    return w.style & BS_TYPEMASK;
}
bool IsRadio(const Window& w);
bool IsPushButton(const Window& w);
// Can take the focus: a visible, enabled button (not a group box), edit or combo box.
bool Focusable(const Window& w);
bool VisibleAndEnabled(const Window& w);
// The class procedure of a control: handles a message sent to it.
LRESULT ControlMessage(Window& control, UINT message, WPARAM wParam, LPARAM lParam);
// Sends a message to any window: the control's class procedure or the dialog
// procedure with its default handling.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// WM_COMMAND to a control's dialog with the control's id and the notification.
void Notify(const Window& control, UINT code);

// Copies text into out (size characters with the NUL), Win32 style; returns the
// characters copied.
int CopyOut(const std::string& text, char* out, size_t size);
// ASCII case-insensitive comparisons.
bool EqualNoCase(const std::string& a, const std::string& b);
bool StartsNoCase(const std::string& text, const std::string& prefix);

// Focus (focus.cpp).
void SetFocusIn(Window& dialog, HWND control);
HWND NextTab(const Window& dialog, HWND from, bool previous);
HWND NextInGroup(const Window& dialog, HWND from, bool previous);
// The dialog manager's keys; shared by both front ends.
enum class Key : uint8_t { Enter, Escape, Tab, ShiftTab, Space, Up, Down, Left, Right };
void PressKey(HWND dialog, Key key);
// A mouse click (or a script's click) on a control: focus, auto check, notification.
void ClickControl(HWND control);
// The control that an Alt+letter mnemonic names, or 0; acts on it (a button is
// clicked, a label gives the focus to the control after it).
bool Mnemonic(HWND dialog, char letter);
// The default push button's id (DM_GETDEFID without DC_HASDEFID).
int DefaultId(const Window& dialog);

// Text of an edit field changed by the user: cut to the limit, EN_CHANGE sent.
void UserSetEditText(HWND edit, const std::string& text);
// A combo box entry chosen by the user: selects it and sends CBN_SELCHANGE.
void UserSelect(HWND combo, int index);

// Front ends.
enum class Outcome : uint8_t { Ended, Failed };
// Runs the dialog until it ended; Failed when the front end cannot show it.
Outcome RunFrontEnd(HWND dialog);
UINT FrontEnd();
// Script front end (script.cpp): runs lines against the open dialogs until dialog ends.
void RunScript(HWND dialog);
void ResetScript(const std::string& text);
// Terminal front end (terminal*.cpp): false when there is no terminal.
bool RunTerminal(HWND dialog);
// Saves the state of a dialog that ended (state.cpp).
void SaveState(const Window& dialog);
void ResetStates();

// Geometry (geometry.cpp): dialog units to pixels, a dialog's window from its
// client size, the screen position of a dialog's client area, the screen centre.
RECT MapUnits(int x, int y, int cx, int cy);
RECT DialogWindowRect(const RECT& client, LONG left, LONG top);
POINT ClientOrigin(const Window& dialog);
POINT ScreenCentre();

// Dialogs (dialog.cpp). A new dialog record (not yet open) with its client size in
// dialog units, owned by owner, placed at x, y dialog units from the owner's client
// area (centred on the screen with DS_CENTER).
HWND NewDialog(HWND owner, uint32_t style, const std::string& caption, int x, int y, int cx,
               int cy);
// A control of a dialog record made by NewDialog, in dialog units.
HWND AddControl(HWND dialog, const std::string& upperClass, const std::string& text, int id,
                uint32_t style, int x, int y, int cx, int cy);
// Opens dialog modally: WM_INITDIALOG with param, the front end until it ends, its
// saved state; then destroys it and returns the result (-1 when the front end
// failed).
INT_PTR RunModal(HWND dialog, LPARAM param);
// The last button of a message box (the answer when a script ends while it is open).
int LastMessageBoxButton(const Window& box);
// Whether the front end can show a dialog now (writes why not to standard error).
bool FrontEndAvailable();

} // namespace w32::user
