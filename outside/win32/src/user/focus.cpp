// focus.cpp: the keyboard focus, tab order and groups, and the dialog manager's
// handling of keys, clicks and mnemonics, shared by both front ends.
//
// Tab order is template order over visible, enabled controls with WS_TABSTOP,
// wrapping around. Radio buttons count group by group: Tab enters a group at its
// checked button (the first one reached when none is checked) and leaves it for
// the next tab stop outside the group. Arrow keys move through the focus's group
// (from a control with WS_GROUP to the next one), wrapping, passing over static
// texts, group boxes and hidden or disabled controls; reaching an unchecked radio
// button clicks it. In a combo box the arrows move its selection, in an edit field
// the cursor. Enter presses the focused push button, else the default button
// (nothing when that is disabled); Escape presses Cancel (IDCANCEL, also without a
// Cancel button, but not when it is disabled).
#include "common/script_text.h"
#include "window.h"

namespace w32::user {
namespace {

// Position of a control among the dialog's children, or -1 for handles that are not among them,
// including 0.
int IndexOf(const Window& d, HWND control) {
    for (size_t i = 0; i < d.children.size(); ++i) {
        if (d.children[i] == control) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The index must be within the children. The result can be null, which callers test for.
Window* At(const Window& d, int i) {
    return FindQuiet(d.children[static_cast<size_t>(i)]);
}

// Walks back from i to the nearest control with WS_GROUP. Child 0 starts a group with or without
// the style, hence the loop stops before it.
int GroupStart(const Window& d, int i) {
    for (int j = i; j > 0; --j) {
        Window* c = At(d, j);
        if (c != nullptr && (c->style & WS_GROUP) != 0) {
            return j;
        }
    }
    return 0;
}

// One past the last member of the group. With WS_GROUP on children 0 and 3 of 5, child 4 belongs
// to the group from 3 up to, but not including, 5.
int GroupEnd(const Window& d, int start) {
    const int n = static_cast<int>(d.children.size());
    for (int j = start + 1; j < n; ++j) {
        Window* c = At(d, j);
        if (c != nullptr && (c->style & WS_GROUP) != 0) {
            return j;
        }
    }
    return n;
}

// The checked, focusable radio button of the group starting at start, or null.
Window* CheckedRadio(const Window& d, int start) {
    const int end = GroupEnd(d, start);
    for (int j = start; j < end; ++j) {
        Window* c = At(d, j);
        if (c != nullptr && IsRadio(*c) && Focusable(*c) && c->check == BST_CHECKED) {
            return c;
        }
    }
    return nullptr;
}

// Decides where the focus lands when child i is reached: a radio button gives way to the checked
// one of its group. That button may lack WS_TABSTOP, since CheckedRadio asks only for a focusable
// one.
Window* TabTarget(const Window& d, int i) {
    Window* c = At(d, i);
    if (c != nullptr && IsRadio(*c)) {
        if (Window* checked = CheckedRadio(d, GroupStart(d, i)); checked != nullptr) {
            return checked;
        }
    }
    return c;
}

// Checks one automatic radio button and clears the others in its group, hidden and disabled ones
// included. Other controls in the group, manual radio buttons among them, keep their state. No
// notification is sent; ClickControl does that afterwards.
void AutoRadio(Window& d, Window& radio) {
    int i = IndexOf(d, radio.handle);
    int start = GroupStart(d, i), end = GroupEnd(d, start);
    for (int j = start; j < end; ++j) {
        Window* c = At(d, j);
        if (c != nullptr && ButtonType(*c) == BS_AUTORADIOBUTTON && c->kind == Kind::Button) {
            c->check = c == &radio ? BST_CHECKED : BST_UNCHECKED;
        }
    }
}

void EditInsert(Window& e, char ch) {
    // A full field is left unchanged and reports EN_MAXTEXT instead of EN_CHANGE.
    if (e.text.size() >= e.limit) {
        Notify(e, EN_MAXTEXT);
        return;
    }
    if (e.caret > e.text.size()) {
        e.caret = e.text.size();
    }
    e.text.insert(e.caret, 1, ch);
    ++e.caret;
    Notify(e, EN_CHANGE);
}

} // namespace

// Sets the focus without checking that the control is a focusable child, which is up to the
// caller. A control of 0 means that no control has the focus. An edit field gets its caret at the
// end of the text.
void SetFocusIn(Window& dialog, HWND control) {
    dialog.focus = control;
    if (Window* c = FindQuiet(control); c != nullptr && c->kind == Kind::Edit) {
        c->caret = c->text.size();
    }
}

// Finds the next tab stop after from, or before it, without moving the focus. When from is not a
// child, the search starts at the first control, or at the last when going backwards. With no
// candidate, from itself is returned.
HWND NextTab(const Window& d, HWND from, bool previous) {
    const int n = static_cast<int>(d.children.size());
    const int at = IndexOf(d, from);
    Window* current = at >= 0 ? At(d, at) : nullptr;
    // Holds the group being left when the focus is on a radio button. Otherwise it is -1, which
    // equals no group start, so no group is skipped.
    const int fromGroup = current != nullptr && IsRadio(*current) ? GroupStart(d, at) : -1;
    for (int k = 1; k <= n; ++k) {
        // Adding n before the second modulo keeps backward steps in range, because % can give a
        // negative value in C++. With 5 children, at 1 and k = 3: -2 % 5 is -2, plus 5 is 3. At k
        // = n the search is back at the starting control.
        int i = at < 0 ? (previous ? n - k : k - 1) : ((previous ? at - k : at + k) % n + n) % n;
        Window* c = At(d, i);
        if (c == nullptr || !Focusable(*c) || (c->style & WS_TABSTOP) == 0) {
            continue;
        }
        // Tab leaves a radio group as a whole, so the other buttons of the starting group are
        // passed over. Controls of other types in that group still count.
        if (IsRadio(*c) && GroupStart(d, i) == fromGroup) {
            continue;
        }
        Window* target = TabTarget(d, i);
        if (previous && IsRadio(*c) && CheckedRadio(d, GroupStart(d, i)) == nullptr) {
            // Entering a group without a checked button backwards: its first tab stop.
            const int start = GroupStart(d, i);
            // Child i has passed the same tests, so the loop finds a button at the latest there.
            for (int j = start; j <= i; ++j) {
                Window* r = At(d, j);
                if (r != nullptr && IsRadio(*r) && Focusable(*r) && (r->style & WS_TABSTOP) != 0) {
                    target = r;
                    break;
                }
            }
        }
        return target != nullptr ? target->handle : 0;
    }
    return from;
}

// Finds the neighbour for the arrow keys within the group of from. A control outside the dialog,
// or a group with no other focusable member, gives from back.
HWND NextInGroup(const Window& d, HWND from, bool previous) {
    const int at = IndexOf(d, from);
    if (at < 0) {
        return from;
    }
    const int start = GroupStart(d, at), end = GroupEnd(d, start), size = end - start;
    for (int k = 1; k < size; ++k) {
        // Works with offsets inside the group and wraps them by its size. In a group of children 3
        // to 5, going forward from 5 gives offset (2 + 1) % 3 = 0, which is child 3.
        int i = start + (((at - start) + (previous ? -k : k)) % size + size) % size;
        Window* c = At(d, i);
        if (c != nullptr && Focusable(*c)) {
            return c->handle;
        }
    }
    return from;
}

// A default id stored in defId comes first, then the first child with BS_DEFPUSHBUTTON, then IDOK.
// The result need not belong to an existing control, so PressKey also copes with a missing button.
int DefaultId(const Window& d) {
    if (d.defId >= 0) {
        return d.defId;
    }
    for (HWND h : d.children) {
        Window* c = FindQuiet(h);
        if (c != nullptr && c->kind == Kind::Button && ButtonType(*c) == BS_DEFPUSHBUTTON) {
            return c->id;
        }
    }
    return IDOK;
}

// Common path for BM_CLICK, Space, mnemonics and arrow keys that reach an unchecked radio button.
// Clicks on hidden, disabled or parentless controls do nothing.
void ClickControl(HWND control) {
    Window* c = FindQuiet(control);
    if (c == nullptr || !VisibleAndEnabled(*c)) {
        return;
    }
    Window* d = FindQuiet(c->parent);
    if (d == nullptr) {
        return;
    }
    switch (c->kind) {
    case Kind::Button:
        if (ButtonType(*c) == BS_GROUPBOX) {
            return;
        }
        SetFocusIn(*d, control);
        // The new state is set before BN_CLICKED, so the procedure reads the state after the
        // click. Check boxes and radio buttons without the automatic style are not changed here;
        // their procedure has to do it.
        if (ButtonType(*c) == BS_AUTOCHECKBOX) {
            c->check = c->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        } else if (ButtonType(*c) == BS_AUTO3STATE) {
            // Cycles unchecked, checked, indeterminate: 0, 1, 2 and back to 0.
            c->check = (c->check + 1) % 3;
        } else if (ButtonType(*c) == BS_AUTORADIOBUTTON) {
            AutoRadio(*d, *c);
        }
        // The notification comes last because the procedure may destroy the control, after which c
        // must not be used.
        Notify(*c, BN_CLICKED);
        return;
    case Kind::Edit:
    case Kind::Combo:
    case Kind::Other:
        SetFocusIn(*d, control);
        return;
    default:
        return;
    }
}

// Translates a key into focus changes, edits or messages for the control that has the focus.
// Character input other than Space does not pass through here.
void PressKey(HWND dialog, Key key) {
    Window* d = FindQuiet(dialog);
    if (d == nullptr) {
        return;
    }
    Window* f = FindQuiet(d->focus);
    switch (key) {
    case Key::Enter: {
        if (f != nullptr && IsPushButton(*f) && VisibleAndEnabled(*f)) {
            Notify(*f, BN_CLICKED);
            return;
        }
        // Enter anywhere but on a usable push button goes to the default id, and the focus stays
        // where it is. When no control has that id, WM_COMMAND is still sent, with a control
        // handle of 0.
        int id = DefaultId(*d);
        Window* b = Child(*d, id);
        if (b != nullptr && !VisibleAndEnabled(*b)) {
            return;
        }
        Send(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
             static_cast<LPARAM>(b != nullptr ? b->handle : 0));
        return;
    }
    case Key::Escape: {
        Window* b = Child(*d, IDCANCEL);
        if (b != nullptr && !VisibleAndEnabled(*b)) {
            return;
        }
        Send(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
             static_cast<LPARAM>(b != nullptr ? b->handle : 0));
        return;
    }
    case Key::Tab:
    case Key::ShiftTab: {
        HWND next = NextTab(*d, d->focus, key == Key::ShiftTab);
        if (next != 0) {
            SetFocusIn(*d, next);
        }
        return;
    }
    case Key::Space:
        if (f == nullptr) {
            return;
        }
        if (f->kind == Kind::Button) {
            ClickControl(f->handle);
        } else if (f->kind == Kind::Edit) {
            EditInsert(*f, ' ');
        }
        return;
    case Key::Up:
    case Key::Down:
    case Key::Left:
    case Key::Right: {
        if (f == nullptr) {
            return;
        }
        const bool back = key == Key::Up || key == Key::Left;
        if (f->kind == Kind::Edit) {
            // Left and Right move the caret within the text and stop at its ends. Up and Down do
            // nothing in an edit field.
            if (key == Key::Left && f->caret > 0) {
                --f->caret;
            } else if (key == Key::Right && f->caret < f->text.size()) {
                ++f->caret;
            }
            return;
        }
        if (f->kind == Kind::Combo) {
            int n = static_cast<int>(f->items.size());
            // Without a selection, either direction picks entry 0. At the ends the selection stays
            // put instead of wrapping, and an empty list fails the range test below, so no
            // CBN_SELCHANGE is sent.
            int next = f->selection < 0 ? 0 : f->selection + (back ? -1 : 1);
            if (next >= 0 && next < n && next != f->selection) {
                UserSelect(f->handle, next);
            }
            return;
        }
        HWND next = NextInGroup(*d, d->focus, back);
        if (next == d->focus) {
            return;
        }
        SetFocusIn(*d, next);
        Window* c = FindQuiet(next);
        // Clicking makes the newly reached radio button the checked one and notifies the
        // procedure. One that is already checked just takes the focus.
        if (c != nullptr && IsRadio(*c) && c->check != BST_CHECKED) {
            ClickControl(next);
        }
        return;
    }
    }
}

// Acts on the first visible, enabled control whose text marks the letter, ignoring ASCII case.
// Returns whether the letter was used, so false means that no such control exists.
bool Mnemonic(HWND dialog, char letter) {
    Window* d = FindQuiet(dialog);
    if (d == nullptr) {
        return false;
    }
    auto lower = [](char ch) {
        return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
    };
    const int n = static_cast<int>(d->children.size());
    for (int i = 0; i < n; ++i) {
        Window* c = At(*d, i);
        if (c == nullptr || !VisibleAndEnabled(*c)) {
            continue;
        }
        size_t at = common::MnemonicIndex(c->text);
        if (at == std::string::npos || lower(c->text[at + 1]) != lower(letter)) {
            continue;
        }
        // Static texts and group boxes cannot be clicked. Their mnemonic leads to the next
        // focusable control after them, or to the checked button if that control is a radio
        // button.
        const bool label =
            c->kind == Kind::Static || (c->kind == Kind::Button && ButtonType(*c) == BS_GROUPBOX);
        if (!label) {
            ClickControl(c->handle);
            return true;
        }
        for (int j = i + 1; j < n; ++j) {
            Window* next = At(*d, j);
            if (next != nullptr && Focusable(*next)) {
                Window* target = TabTarget(*d, j);
                SetFocusIn(*d, target != nullptr ? target->handle : next->handle);
                return true;
            }
        }
        // The letter counts as used even when nothing focusable follows the label.
        return true;
    }
    return false;
}

// Replaces the whole text as typed input would, unlike WM_SETTEXT: the limit applies. With a limit
// of 4, "abcdef" becomes "abcd", followed by EN_MAXTEXT and then EN_CHANGE.
void UserSetEditText(HWND edit, const std::string& text) {
    Window* e = FindQuiet(edit);
    if (e == nullptr) {
        return;
    }
    const bool cut = text.size() > e->limit;
    e->text = cut ? text.substr(0, e->limit) : text;
    e->caret = e->text.size();
    if (cut) {
        Notify(*e, EN_MAXTEXT);
    }
    // The handler of EN_MAXTEXT may have destroyed the field, so the handle is looked up again
    // before the second notification.
    if ((e = FindQuiet(edit)) != nullptr) {
        Notify(*e, EN_CHANGE);
    }
}

// Stores the index unchecked, so the caller must pass one that fits the list: WM_GETTEXT later
// uses it to index items. CBN_SELCHANGE is sent even when the index is unchanged.
void UserSelect(HWND combo, int index) {
    Window* c = FindQuiet(combo);
    if (c == nullptr) {
        return;
    }
    c->selection = index;
    Notify(*c, CBN_SELCHANGE);
}

} // namespace w32::user

using namespace w32::user;

extern "C" {

W32_EXPORT HWND WINAPI GetFocus(void) {
    Guard guard(Lock());
    Window* d = FindQuiet(TopDialog());
    if (d == nullptr) {
        return 0;
    }
    // With no control focused the dialog itself counts as the focus, so 0 means that no dialog is
    // open.
    return d->focus != 0 ? d->focus : d->handle;
}

// Changes the focus of the dialog that owns the window, which need not be the top one, while the
// returned previous focus is the top dialog's. Passing a dialog, or 0 for the top one, clears its
// control focus.
W32_EXPORT HWND WINAPI SetFocus(HWND window) {
    Guard guard(Lock());
    // GetFocus takes the lock again while it is held here, so the lock has to allow nesting on one
    // thread.
    HWND previous = GetFocus();
    if (window == 0) {
        if (Window* top = FindQuiet(TopDialog()); top != nullptr) {
            top->focus = 0;
        }
        return previous;
    }
    Window* w = Find(window);
    if (w == nullptr) {
        return 0;
    }
    if (w->kind == Kind::Dialog) {
        w->focus = 0;
    } else if (Window* d = FindQuiet(w->parent); d != nullptr) {
        SetFocusIn(*d, window);
    }
    return previous;
}

W32_EXPORT HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    Guard guard(Lock());
    Window* d = Find(dialog);
    return d != nullptr ? NextTab(*d, control, previous != FALSE) : 0;
}

W32_EXPORT HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    Guard guard(Lock());
    Window* d = Find(dialog);
    return d != nullptr ? NextInGroup(*d, control, previous != FALSE) : 0;
}

} // extern "C"
