// calls.cpp: the dialog-item and window-state calls: finding controls, check marks,
// enabling and showing, window texts and numbers in texts.
//
// GetDlgItemInt reads a whole number only: blanks (space, tab) may surround it, a
// minus sign is taken only for a signed read, a plus sign never; any other
// character, no digit at all or a value beyond the type's range gives 0 and
// "not translated". The number is accumulated in 64 bits, so the range check
// cannot wrap.
#include <cinttypes>
#include <cstdio>

#include "window.h"

namespace w32::user {
namespace {

// Gives null both for an unknown dialog and for a missing control. The exported calls hold the
// lock while they use the returned pointer.
Window* Item(HWND dialog, int id) {
    Window* d = Find(dialog);
    return d != nullptr ? Child(*d, id) : nullptr;
}

// Writes out only on success, so a caller's default survives a failed parse.
bool ParseInt(const std::string& text, bool signedValue, int64_t& out) {
    size_t i = 0, n = text.size();
    auto blank = [&](size_t k) { return text[k] == ' ' || text[k] == '\t'; };
    while (i < n && blank(i)) {
        ++i;
    }
    bool negative = false;
    // In an unsigned read the minus sign is left in place; the digit loop then takes nothing and
    // the digit count of 0 makes the parse fail.
    if (i < n && text[i] == '-' && signedValue) {
        negative = true;
        ++i;
    }
    // The limit applies to the magnitude, so a signed read takes "-2147483648" but refuses
    // "2147483648".
    const int64_t limit = signedValue ? (negative ? 2147483648LL : 2147483647LL) : 4294967295LL;
    int64_t value = 0;
    size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + (text[i] - '0');
        // Testing after every digit keeps value small however long the text is: "4294967296" fails
        // at its tenth digit.
        if (value > limit) {
            return false;
        }
        ++i;
        ++digits;
    }
    while (i < n && blank(i)) {
        ++i;
    }
    // i stops at the first character that doesn't belong, so "12a" and "12 3" both end short of n
    // and fail.
    if (digits == 0 || i != n) {
        return false;
    }
    out = negative ? -value : value;
    return true;
}

} // namespace
} // namespace w32::user

using namespace w32::user;

extern "C" {

W32_EXPORT HWND WINAPI GetDlgItem(HWND dialog, INT id) {
    Guard guard(Lock());
    Window* c = Item(dialog, id);
    return c != nullptr ? c->handle : 0;
}

// A dialog gives 0, the same as an unknown handle.
W32_EXPORT INT WINAPI GetDlgCtrlID(HWND control) {
    Guard guard(Lock());
    Window* c = Find(control);
    return c != nullptr && c->kind != Kind::Dialog ? c->id : 0;
}

// Works on the inclusive id range, whatever the order of the children. With first 10, last 12 and
// check 11, controls 10 and 12 are cleared and 11 is set; a check outside the range clears them
// all. The result is TRUE even if no control was in range.
W32_EXPORT BOOL WINAPI CheckRadioButton(HWND dialog, INT first, INT last, INT check) {
    Guard guard(Lock());
    Window* d = Find(dialog);
    if (d == nullptr) {
        return FALSE;
    }
    for (HWND h : d->children) {
        Window* c = FindQuiet(h);
        if (c != nullptr && c->id >= first && c->id <= last) {
            ControlMessage(*c, BM_SETCHECK, c->id == check ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    return TRUE;
}

W32_EXPORT BOOL WINAPI CheckDlgButton(HWND dialog, INT id, UINT check) {
    Guard guard(Lock());
    Window* c = Item(dialog, id);
    if (c == nullptr) {
        return FALSE;
    }
    ControlMessage(*c, BM_SETCHECK, check, 0);
    return TRUE;
}

// 0 means either unchecked or no such control.
W32_EXPORT UINT WINAPI IsDlgButtonChecked(HWND dialog, INT id) {
    Guard guard(Lock());
    Window* c = Item(dialog, id);
    return c != nullptr ? static_cast<UINT>(ControlMessage(*c, BM_GETCHECK, 0, 0)) : 0;
}

// The result is the earlier state, not success: TRUE if the window was disabled before. FALSE can
// therefore also mean an unknown window.
W32_EXPORT BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
    Guard guard(Lock());
    Window* w = Find(window);
    if (w == nullptr) {
        return FALSE;
    }
    const BOOL wasDisabled = (w->style & WS_DISABLED) != 0 ? TRUE : FALSE;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        // A disabled control must not keep the focus its dialog records. The focus is cleared, not
        // passed on to another control, and enabling the window later does not bring it back.
        Window* d = w->kind == Kind::Dialog ? nullptr : FindQuiet(w->parent);
        if (d != nullptr && d->focus == window) {
            d->focus = 0;
        }
    }
    return wasDisabled;
}

W32_EXPORT BOOL WINAPI IsWindowEnabled(HWND window) {
    Guard guard(Lock());
    Window* w = Find(window);
    return w != nullptr && (w->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

// Every command other than SW_HIDE just sets the visible bit. The result is the earlier
// visibility, so FALSE is no sign of failure.
W32_EXPORT BOOL WINAPI ShowWindow(HWND window, INT command) {
    Guard guard(Lock());
    Window* w = Find(window);
    if (w == nullptr) {
        return FALSE;
    }
    const BOOL wasVisible = (w->style & WS_VISIBLE) != 0 ? TRUE : FALSE;
    if (command == SW_HIDE) {
        w->style &= ~WS_VISIBLE;
        // As in EnableWindow, a hidden control gives up its dialog's focus.
        Window* d = w->kind == Kind::Dialog ? nullptr : FindQuiet(w->parent);
        if (d != nullptr && d->focus == window) {
            d->focus = 0;
        }
    } else {
        w->style |= WS_VISIBLE;
    }
    return wasVisible;
}

W32_EXPORT BOOL WINAPI IsWindowVisible(HWND window) {
    Guard guard(Lock());
    Window* w = Find(window);
    if (w == nullptr || (w->style & WS_VISIBLE) == 0) {
        return FALSE;
    }
    // A control keeps its own visible bit while its dialog is hidden, so the dialog's bit has to
    // be tested too. Without a parent to be found, the window's own bit decides.
    Window* d = w->kind == Kind::Dialog ? nullptr : FindQuiet(w->parent);
    return d == nullptr || (d->style & WS_VISIBLE) != 0 ? TRUE : FALSE;
}

W32_EXPORT BOOL WINAPI IsWindow(HWND window) {
    Guard guard(Lock());
    return FindQuiet(window) != nullptr ? TRUE : FALSE;
}

W32_EXPORT HWND WINAPI GetParent(HWND window) {
    Guard guard(Lock());
    Window* w = Find(window);
    return w != nullptr ? w->parent : 0;
}

// Only a reply of exactly TRUE counts as success. Exceptions are caught here because they must not
// leave a C interface.
W32_EXPORT BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
    Guard guard(Lock());
    try {
        return Send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) == TRUE ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

W32_EXPORT INT WINAPI GetWindowTextA(HWND window, LPSTR out, INT size) {
    Guard guard(Lock());
    if (out == nullptr || size <= 0) {
        return 0;
    }
    // Set before sending, so the caller has a terminated string even if the message writes nothing
    // or throws.
    out[0] = '\0';
    try {
        return static_cast<INT>(
            Send(window, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(out)));
    } catch (...) {
        return 0;
    }
}

W32_EXPORT INT WINAPI GetWindowTextLengthA(HWND window) {
    Guard guard(Lock());
    try {
        return static_cast<INT>(Send(window, WM_GETTEXTLENGTH, 0, 0));
    } catch (...) {
        return 0;
    }
}

// SetWindowTextA takes the lock again, so Lock() must allow nested use by one thread. The outer
// guard keeps the control from changing between the lookup and the call.
W32_EXPORT BOOL WINAPI SetDlgItemTextA(HWND dialog, INT id, LPCSTR text) {
    Guard guard(Lock());
    Window* c = Item(dialog, id);
    return c != nullptr ? SetWindowTextA(c->handle, text) : FALSE;
}

W32_EXPORT UINT WINAPI GetDlgItemTextA(HWND dialog, INT id, LPSTR out, INT size) {
    Guard guard(Lock());
    Window* c = Item(dialog, id);
    if (c == nullptr) {
        // A missing control still leaves an empty string in a usable buffer.
        if (out != nullptr && size > 0) {
            out[0] = '\0';
        }
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(c->handle, out, size));
}

// The same bits print as "-1" or "4294967295" depending on signedValue. The longest text,
// "-2147483648", needs 12 bytes with its NUL. No lock is needed until SetDlgItemTextA takes it.
W32_EXPORT BOOL WINAPI SetDlgItemInt(HWND dialog, INT id, UINT value, BOOL signedValue) {
    char text[16];
    if (signedValue) {
        std::snprintf(text, sizeof text, "%" PRId32, static_cast<int32_t>(value));
    } else {
        std::snprintf(text, sizeof text, "%" PRIu32, value);
    }
    return SetDlgItemTextA(dialog, id, text);
}

// A result of 0 is ambiguous, so translated tells a real 0 from a failure. It is cleared first and
// set only after the parse, which covers every early return.
W32_EXPORT UINT WINAPI GetDlgItemInt(HWND dialog, INT id, BOOL* translated, BOOL signedValue) {
    Guard guard(Lock());
    if (translated != nullptr) {
        *translated = FALSE;
    }
    Window* c = Item(dialog, id);
    if (c == nullptr) {
        return 0;
    }
    std::string text;
    try {
        const LRESULT length = ControlMessage(*c, WM_GETTEXTLENGTH, 0, 0);
        // WM_GETTEXT counts the NUL in its buffer size, hence the extra byte. The second resize
        // cuts the text to the characters copied; a NUL left at the end would make ParseInt fail.
        // For "42" the size goes to 3, then back to 2.
        text.resize(static_cast<size_t>(length) + 1);
        text.resize(static_cast<size_t>(
            ControlMessage(*c, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    } catch (...) {
        return 0;
    }
    int64_t value = 0;
    if (!ParseInt(text, signedValue != FALSE, value)) {
        return 0;
    }
    if (translated != nullptr) {
        *translated = TRUE;
    }
    // Keeps the low 32 bits, so -1 is returned as 0xFFFFFFFF and a signed caller casts it back to
    // INT.
    return static_cast<UINT>(static_cast<uint32_t>(value & 0xFFFFFFFF));
}

} // extern "C"
