// state.cpp: the states of ended dialogs, kept for tests and `qorvu edit --script`:
// every control's id, class, text, check, enabling and visibility, and the focus,
// captured when the dialog ended. The last 32 are kept.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <deque>

#include "window.h"

namespace w32::user {
namespace {

std::deque<W32DIALOGSTATE>& States() {
    static std::deque<W32DIALOGSTATE> states;
    return states;
}

void CopyText(char* out, size_t size, const std::string& text) {
    CopyOut(text, out, size);
}

} // namespace

void SaveState(const Window& d) {
    W32DIALOGSTATE s{};
    CopyText(s.templateName, sizeof s.templateName, d.templateName);
    CopyText(s.caption, sizeof s.caption, d.text);
    s.result = d.result;
    // Stays -1 when no child has the focus.
    s.focusId = -1;
    for (HWND h : d.children) {
        Window* c = FindQuiet(h);
        if (c == nullptr) {
            continue;
        }
        if (h == d.focus) {
            s.focusId = c->id;
        }
        // Goes on instead of stopping, so that a focused control beyond the limit still gets its
        // id into focusId.
        if (s.controlCount >= W32_STATE_MAX_CONTROLS) {
            continue;
        }
        W32CONTROLSTATE& out = s.controls[s.controlCount++];
        out.id = c->id;
        CopyText(out.className, sizeof out.className, c->className);
        std::string text = c->text;
        // A combo box is recorded with its chosen entry; with no selection it keeps its own text.
        if (c->kind == Kind::Combo && c->selection >= 0) {
            text = c->items[static_cast<size_t>(c->selection)];
        }
        CopyText(out.text, sizeof out.text, text);
        out.style = c->style;
        // Check and selection have meaning for one kind of control each; others get the fixed
        // values 0 and -1.
        out.check = c->kind == Kind::Button ? c->check : 0;
        out.enabled = (c->style & WS_DISABLED) == 0 ? TRUE : FALSE;
        out.visible = (c->style & WS_VISIBLE) != 0 ? TRUE : FALSE;
        out.itemCount = static_cast<INT>(c->items.size());
        out.selection = c->kind == Kind::Combo ? c->selection : -1;
    }
    auto& states = States();
    // The newest state is at the back, so the 33rd pushes out the first.
    states.push_back(s);
    if (states.size() > 32) {
        states.pop_front();
    }
}

void ResetStates() {
    States().clear();
}

} // namespace w32::user

using namespace w32::user;

extern "C" {

// Searches from the newest to the oldest, so a name used several times gives the latest run, and a
// null name gives the last dialog of all. The caller gets a full copy, which later dialogs do not
// change. With no match, out is left untouched.
W32_EXPORT BOOL WINAPI W32GetDialogState(LPCSTR name, W32DIALOGSTATE* out) {
    Guard guard(Lock());
    if (out == nullptr) {
        return FALSE;
    }
    auto& states = States();
    for (auto it = states.rbegin(); it != states.rend(); ++it) {
        if (name == nullptr || EqualNoCase(it->templateName, name)) {
            *out = *it;
            return TRUE;
        }
    }
    return FALSE;
}

// Works only on the caller's copy, so it takes no lock. The result is the length of the whole text
// without the terminating zero, whatever size is, so a first call with a null buffer tells how
// much room is needed.
W32_EXPORT DWORD WINAPI W32FormatDialogState(const W32DIALOGSTATE* state, LPSTR out, DWORD size) {
    if (state == nullptr) {
        return 0;
    }
    try {
        std::string text;
        // Holds only the fixed parts of a line, and snprintf cuts them off at its size. Control
        // texts are appended straight to the string below and are not bound by it.
        char line[400];
        std::snprintf(line, sizeof line, "dialog %s caption \"%s\" result %" PRIdPTR " focus %d\n",
                      state->templateName, state->caption, state->result, state->focusId);
        text += line;
        // The count comes from the caller's structure, so it is held to the size of the array
        // before it is used as a loop limit.
        const UINT count = state->controlCount < W32_STATE_MAX_CONTROLS ? state->controlCount
                                                                        : W32_STATE_MAX_CONTROLS;
        for (UINT i = 0; i < count; ++i) {
            const W32CONTROLSTATE& c = state->controls[i];
            std::snprintf(line, sizeof line, "%5d %-8s %s %s %s", c.id, c.className,
                          c.check == BST_CHECKED         ? "checked  "
                          : c.check == BST_INDETERMINATE ? "partial  "
                                                         : "unchecked",
                          c.enabled ? "enabled " : "disabled", c.visible ? "visible" : "hidden ");
            text += line;
            // Only combo boxes get the extra item part; a selection of -1 is printed as it is.
            if (std::strcmp(c.className, "COMBOBOX") == 0) {
                std::snprintf(line, sizeof line, " item %d of %d", c.selection, c.itemCount);
                text += line;
            }
            text += " \"";
            text += c.text;
            text += "\"\n";
        }
        if (out != nullptr && size > 0) {
            CopyOut(text, out, size);
        }
        return static_cast<DWORD>(text.size());
    } catch (...) {
        return 0;
    }
}

} // extern "C"
