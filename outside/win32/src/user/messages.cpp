// messages.cpp: sending messages: to a control through its class procedure, to a
// dialog through its dialog procedure with the default dialog handling behind it
// (caption texts, the default button id, WM_CLOSE as IDCANCEL).
#include "window.h"

namespace w32::user {

namespace {

// Reached only when the dialog procedure returned FALSE. The dialog is looked up again by handle
// because that procedure may have destroyed it.
LRESULT DialogDefault(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* d = FindQuiet(dialog);
    if (d == nullptr) {
        return 0;
    }
    switch (message) {
    case WM_SETTEXT:
        d->text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
        return TRUE;
    case WM_GETTEXT:
        return CopyOut(d->text, reinterpret_cast<char*>(lParam), wParam);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(d->text.size());
    case DM_GETDEFID:
        return MAKELONG(DefaultId(*d), DC_HASDEFID);
    case DM_SETDEFID:
        d->defId = static_cast<int>(LOWORD(wParam));
        return TRUE;
    case WM_CLOSE: {
        Window* cancel = Child(*d, IDCANCEL);
        if (cancel != nullptr && !VisibleAndEnabled(*cancel)) {
            return 0; // a disabled Cancel button also refuses the close box
        }
        HWND handle = cancel != nullptr ? cancel->handle : 0;
        // The request goes back through Send, so the dialog procedure decides whether to close;
        // nothing is ended here. The handle is 0 when the dialog has no Cancel control.
        Send(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), static_cast<LPARAM>(handle));
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(window);
    if (w == nullptr) {
        return 0;
    }
    if (w->kind != Kind::Dialog) {
        return ControlMessage(*w, message, wParam, lParam);
    }
    // After the call w may no longer be valid, so only the handle is used from there on.
    DLGPROC proc = w->proc;
    INT_PTR handled = proc != nullptr ? proc(window, message, wParam, lParam) : FALSE;
    // For these two messages the procedure's own answer is returned, FALSE included, and no
    // default handling follows.
    if (message == WM_INITDIALOG || message == WM_COMMAND) {
        return handled;
    }
    return handled != FALSE ? handled : DialogDefault(window, message, wParam, lParam);
}

// Packs the control's id into the low word and the code into the high word. All values are taken
// from the control before sending, since the parent's handler may destroy it.
void Notify(const Window& control, UINT code) {
    HWND parent = control.parent;
    WPARAM wParam = MAKEWPARAM(control.id, code);
    LPARAM lParam = static_cast<LPARAM>(control.handle);
    Send(parent, WM_COMMAND, wParam, lParam);
}

} // namespace w32::user

using namespace w32::user;

extern "C" {

W32_EXPORT LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Guard guard(Lock());
    // An exception must not leave through the C interface, so a failure becomes a result of 0.
    try {
        return Send(window, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

W32_EXPORT LRESULT WINAPI SendDlgItemMessageA(HWND dialog, INT id, UINT message, WPARAM wParam,
                                              LPARAM lParam) {
    Guard guard(Lock());
    Window* d = Find(dialog);
    // A missing dialog and a missing control both end in 0 without any message being sent.
    Window* c = d != nullptr ? Child(*d, id) : nullptr;
    if (c == nullptr) {
        return 0;
    }
    try {
        return Send(c->handle, message, wParam, lParam);
    } catch (...) {
        return 0;
    }
}

} // extern "C"
