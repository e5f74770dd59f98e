// dialog.cpp: modal dialogs: DialogBoxParamA builds the dialog and its controls from
// the module's template, opens it (the owner disabled meanwhile), sends
// WM_INITDIALOG, runs the front end until EndDialog, saves the final state and
// destroys the windows.
//
// Focus after WM_INITDIALOG: TRUE from the procedure gives the focus to the first
// tab stop (the wParam it received); FALSE keeps what the procedure set with
// SetFocus, and when it set nothing the first tab stop gets it too (as activating
// the dialog would). A dialog is shown (WS_VISIBLE) once WM_INITDIALOG returns.
#include <cstdio>

#include "../resource_dialog.h"
#include "window.h"

namespace w32::user {

// Creates the dialog's record without controls and returns its handle. Position and size arrive in
// dialog units, which are kept in the du fields next to the pixel rectangle derived from them.
HWND NewDialog(HWND owner, uint32_t style, const std::string& caption, int x, int y, int cx,
               int cy) {
    Window& d = Create();
    d.kind = Kind::Dialog;
    d.className = "#32770";
    d.parent = owner;
    // Visibility is held back, whatever the template says, until RunModal has sent WM_INITDIALOG.
    d.style = style & ~WS_VISIBLE;
    d.text = caption;
    d.duX = static_cast<int16_t>(x);
    d.duY = static_cast<int16_t>(y);
    d.duCx = static_cast<int16_t>(cx);
    d.duCy = static_cast<int16_t>(cy);
    // Size and position are converted separately: the first gives the client area, the second the
    // offset from the origin. A size of 200 x 100 units gives a 300 x 150 pixel client area.
    RECT client = MapUnits(0, 0, cx, cy);
    RECT at = MapUnits(x, y, 0, 0);
    POINT origin{0, 0};
    // A dialog owned by another dialog is placed relative to the owner's client area. Otherwise
    // the position counts from the screen's corner.
    if (Window* o = FindQuiet(owner); o != nullptr && o->kind == Kind::Dialog) {
        origin = ClientOrigin(*o);
    }
    d.rect = DialogWindowRect(client, origin.x + at.left, origin.y + at.top);
    if ((style & DS_CENTER) != 0) {
        POINT c = ScreenCentre();
        LONG w = d.rect.right - d.rect.left, h = d.rect.bottom - d.rect.top;
        // The far edges are computed from the near ones, so halving an odd size loses nothing. A
        // width of 301 around x = 960 runs from 810 to 1111. The template position has no effect
        // in this case.
        d.rect = RECT{c.x - w / 2, c.y - h / 2, c.x - w / 2 + w, c.y - h / 2 + h};
    }
    return d.handle;
}

// Creates a control and appends it to the dialog's children, so the order of calls becomes the tab
// and group order. The dialog must exist, as its record is used without a null test. The rectangle
// is relative to the dialog's client area.
HWND AddControl(HWND dialog, const std::string& upperClass, const std::string& text, int id,
                uint32_t style, int x, int y, int cx, int cy) {
    Window& c = Create();
    c.parent = dialog;
    c.className = upperClass;
    c.kind = KindOfClass(upperClass);
    c.text = text;
    // Ids are kept as 16 bits, so a template id of -1 is stored as 65535.
    c.id = static_cast<uint16_t>(id);
    c.style = style;
    c.duX = static_cast<int16_t>(x);
    c.duY = static_cast<int16_t>(y);
    c.duCx = static_cast<int16_t>(cx);
    c.duCy = static_cast<int16_t>(cy);
    c.rect = MapUnits(x, y, cx, cy);
    if (c.kind == Kind::Combo) {
        // The template text of a combo box is dropped, so the control starts with empty text.
        c.text.clear();
    }
    Window* d = FindQuiet(dialog);
    d->children.push_back(c.handle);
    return c.handle;
}

// Runs an existing dialog from WM_INITDIALOG to its destruction. The result is the value given to
// EndDialog, or -1 when the front end failed or the dialog vanished meanwhile. Handles are looked
// up again after calls that can run the dialog procedure, since it may have destroyed the window.
INT_PTR RunModal(HWND dialog, LPARAM param) {
    Window* d = FindQuiet(dialog);
    // The dialog has to be listed before WM_INITDIALOG is sent: EndDialog accepts listed dialogs,
    // and a procedure may call it during initialisation.
    OpenDialogs().push_back(dialog);
    // An owner that was disabled beforehand is left alone. disabledOwner records that this dialog
    // did the disabling, so that closing it does not enable such an owner.
    if (Window* owner = FindQuiet(d->parent);
        owner != nullptr && (owner->style & WS_DISABLED) == 0) {
        owner->style |= WS_DISABLED;
        d->disabledOwner = true;
    }
    HWND first = NextTab(*d, 0, false);
    const INT_PTR setFocus = Send(dialog, WM_INITDIALOG, first, param);
    Outcome outcome = Outcome::Ended;
    if ((d = FindQuiet(dialog)) != nullptr) {
        d->style |= WS_VISIBLE;
        // The first tab stop is looked up again because the procedure may have disabled, hidden or
        // moved controls since first was computed.
        if (!d->ended && (setFocus != FALSE || d->focus == 0)) {
            SetFocusIn(*d, NextTab(*d, 0, false));
        }
        // A dialog ended during WM_INITDIALOG skips the front end. outcome is still Ended, so its
        // result is returned as usual.
        if (!d->ended) {
            outcome = RunFrontEnd(dialog);
        }
    }
    INT_PTR result = -1;
    if ((d = FindQuiet(dialog)) != nullptr) {
        if (outcome == Outcome::Ended) {
            result = d->result;
            SaveState(*d);
        }
        // This must come before Destroy, because disabledOwner and the owner's handle are read
        // from the dialog's record.
        if (Window* owner = FindQuiet(d->parent); owner != nullptr && d->disabledOwner) {
            owner->style &= ~WS_DISABLED;
        }
    }
    auto& open = OpenDialogs();
    // Searches from the back, where the innermost dialog was added. The counter is tested before
    // it is decremented, so the unsigned index does not wrap on an empty list.
    for (size_t i = open.size(); i-- > 0;) {
        if (open[i] == dialog) {
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    Destroy(dialog);
    return result;
}

} // namespace w32::user

using namespace w32::user;

extern "C" {

// Checks arguments, owner, template and front end in that order, before any window is created, so
// these failures return -1 with nothing to undo. The Guard is held for the whole run, and the
// dialog procedure calls functions that take the lock again on the same thread.
W32_EXPORT INT_PTR WINAPI DialogBoxParamA(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC proc,
                                          LPARAM param) {
    Guard guard(Lock());
    try {
        if (proc == nullptr || name == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return -1;
        }
        if (owner != 0 && Find(owner) == nullptr) {
            return -1;
        }
        w32::res::DialogTemplate t;
        if (!w32::FindDialogTemplate(module, name, t)) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return -1;
        }
        if (!FrontEndAvailable()) {
            return -1;
        }
        HWND d = NewDialog(owner, t.style, t.hasCaption ? t.caption : std::string(), t.x, t.y, t.cx,
                           t.cy);
        Window* w = FindQuiet(d);
        w->proc = proc;
        // A template found by number gets a name in the "#" form: id 101 becomes "#101".
        w->templateName = t.name.empty() ? std::string("#").append(std::to_string(t.id)) : t.name;
        for (const w32::res::DialogControlTemplate& c : t.controls) {
            AddControl(d, c.className, c.text, c.id, c.style, c.x, c.y, c.cx, c.cy);
            // AddControl has no parameter for the extended style, so it is set afterwards on the
            // child just appended.
            FindQuiet(FindQuiet(d)->children.back())->exStyle = c.exStyle;
        }
        return RunModal(d, param);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
}

// Marks the dialog as ended and stores the result; nothing is destroyed here. RunModal does the
// closing once the front end returns, so the window remains usable for the rest of the procedure.
// A second call before then replaces the result.
W32_EXPORT BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    Guard guard(Lock());
    Window* d = Find(dialog);
    if (d == nullptr || d->kind != Kind::Dialog) {
        return FALSE;
    }
    for (HWND open : OpenDialogs()) {
        if (open == dialog) {
            d->ended = true;
            d->result = result;
            return TRUE;
        }
    }
    return FALSE;
}

} // extern "C"
