// dialog_follow_windows.cpp: follows the dialogs of the host's thread through a
// WH_CBT hook: a top-level window of the dialog class is open from its creation to
// its destruction; the focus each one last gave to one of its own controls is kept
// per dialog (a WH_CALLWNDPROC hook sees the controls' WM_SETFOCUS); and when a
// dialog is destroyed, which the modal loop does right after EndDialog, the state of
// its controls is kept (the last 32 states).
//
// Names: a dialog is named after the dialog template of the filter module whose
// control ids, in order, are the dialog's children's; a dialog of another module is
// a message box, "MessageBox" (MessageBoxA builds it from user32's own template;
// wine's instance value for it is not user32's module handle, so none is compared).
// Templates are read as DLGTEMPLATE or DLGTEMPLATEEX.
//
// Focus: EndDialog moves the focus to the dialog window itself before the dialog is
// destroyed; that move keeps the control the dialog had, so the state shows the
// focus as the user left it. A focus taken away from a control of the dialog
// without going to another window (SetFocus(NULL), as disabling the focused control
// does) leaves the dialog without one.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <deque>

#include "host/dialog_script_windows.h"

namespace host {
namespace {

constexpr size_t kMaxControls = 64;
constexpr size_t kMaxStates = 32;
constexpr size_t kMaxText = 259; // as the stand-in keeps a control's text

struct Template {
    std::string name;
    std::vector<int> ids;
};

struct OpenDialog {
    HWND window = nullptr;
    int focusId = -1;
};

struct Following {
    HHOOK hook = nullptr;      // WH_CBT: dialogs opened and destroyed
    HHOOK focusHook = nullptr; // WH_CALLWNDPROC: the focus each dialog gives its controls
    HMODULE filter = nullptr;
    std::vector<Template> templates;
    std::vector<OpenDialog> open; // innermost last
    std::deque<DialogState> ended;
};

Following& TheFollowing() {
    static Following following; // the hook procedure has no parameter of ours
    return following;
}

// A cursor over a dialog template's bytes; every read checks the end.
struct Cursor {
    const uint8_t* base;
    size_t size;
    size_t at = 0;
    bool ok = true;

    uint32_t Read(size_t bytes) {
        if (!ok || size - at < bytes || at > size) {
            ok = false;
            return 0;
        }
        uint32_t v = 0;
        for (size_t i = 0; i < bytes; ++i) {
            v |= static_cast<uint32_t>(base[at + i]) << (8 * i);
        }
        at += bytes;
        return v;
    }
    void Skip(size_t bytes) {
        Read(0);
        if (ok && size - at >= bytes) {
            at += bytes;
        } else {
            ok = false;
        }
    }
    void Align() { Skip((4 - at % 4) % 4); }
    // A name or ordinal: 0xFFFF and a word, or a NUL-ended UTF-16 string.
    void SkipNameOrOrdinal() {
        const uint32_t first = Read(2);
        if (first == 0xFFFF) {
            Skip(2);
            return;
        }
        for (uint32_t ch = first; ok && ch != 0;) {
            ch = Read(2);
        }
    }
    void SkipString() {
        for (uint32_t ch = 1; ok && ch != 0;) {
            ch = Read(2);
        }
    }
};

// The control ids of a template (data, size: its bytes), in order; false when the
// bytes are not a whole template.
bool TemplateIds(const uint8_t* data, size_t size, std::vector<int>& ids) {
    ids.clear();
    Cursor c{data, size};
    const bool extended = c.Read(2) == 1 && c.Read(2) == 0xFFFF;
    c.at = 0;
    uint32_t style = 0;
    size_t count = 0;
    if (extended) {
        c.Skip(8); // version, signature, help id
        c.Skip(4); // extended style
        style = c.Read(4);
    } else {
        style = c.Read(4);
        c.Skip(4);
    }
    count = c.Read(2);
    c.Skip(8);             // position and size
    c.SkipNameOrOrdinal(); // menu
    c.SkipNameOrOrdinal(); // class
    c.SkipString();        // caption
    if ((style & DS_SETFONT) != 0) {
        c.Skip(extended ? 6 : 2); // point size (weight, italic, charset)
        c.SkipString();
    }
    for (size_t i = 0; i < count && c.ok; ++i) {
        c.Align();
        c.Skip(extended ? 12 : 8); // (help id,) styles
        c.Skip(8);
        ids.push_back(static_cast<int>(c.Read(extended ? 4 : 2)));
        c.SkipNameOrOrdinal(); // class
        c.SkipNameOrOrdinal(); // text
        c.Skip(c.Read(2));     // creation data
    }
    return c.ok;
}

BOOL CALLBACK AddTemplate(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR param) {
    auto* templates = reinterpret_cast<std::vector<Template>*>(param);
    Template t;
    t.name = IS_INTRESOURCE(name)
                 ? "#" + std::to_string(static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)))
                 : std::string(name);
    HRSRC found = FindResourceA(module, name, type);
    HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    const auto* bytes =
        static_cast<const uint8_t*>(loaded != nullptr ? LockResource(loaded) : nullptr);
    if (bytes != nullptr && TemplateIds(bytes, SizeofResource(module, found), t.ids)) {
        templates->push_back(t);
    }
    return TRUE;
}

std::string WindowText(HWND window) {
    char text[kMaxText + 1] = {};
    GetWindowTextA(window, text, static_cast<int>(sizeof text));
    return text;
}

std::string UpperClassName(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, static_cast<int>(sizeof name));
    for (char* p = name; *p != '\0'; ++p) {
        *p = *p >= 'a' && *p <= 'z' ? static_cast<char>(*p - 32) : *p;
    }
    return name;
}

std::vector<HWND> Children(HWND dialog) {
    std::vector<HWND> children;
    for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        children.push_back(c);
    }
    return children;
}

OpenDialog* FindOpen(HWND window) {
    for (OpenDialog& d : TheFollowing().open) {
        if (d.window == window) {
            return &d;
        }
    }
    return nullptr;
}

// The open dialog whose control window is (or holds, as a combo box holds its edit
// field), with that control's id in id.
OpenDialog* DialogOfControl(HWND window, int& id) {
    for (HWND w = window; w != nullptr && (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) != 0;
         w = GetParent(w)) { // an owned dialog's GetParent is its owner, not a parent
        HWND parent = GetParent(w);
        if (OpenDialog* d = parent != nullptr ? FindOpen(parent) : nullptr; d != nullptr) {
            id = GetDlgCtrlID(w);
            return d;
        }
    }
    return nullptr;
}

DialogState CaptureState(const OpenDialog& d) {
    DialogState s;
    s.name = DialogName(d.window);
    s.caption = WindowText(d.window);
    s.focusId = d.focusId;
    for (HWND c : Children(d.window)) {
        if (s.controls.size() >= kMaxControls) {
            break;
        }
        ControlState out;
        out.id = GetDlgCtrlID(c);
        out.className = UpperClassName(c);
        out.text = WindowText(c);
        const LONG style = GetWindowLongA(c, GWL_STYLE);
        out.enabled = (style & WS_DISABLED) == 0;
        out.visible = (style & WS_VISIBLE) != 0;
        if (out.className == "BUTTON") {
            out.check = static_cast<UINT>(SendMessageA(c, BM_GETCHECK, 0, 0));
        } else if (out.className == "COMBOBOX") {
            out.itemCount = static_cast<int>(SendMessageA(c, CB_GETCOUNT, 0, 0));
            out.selection = static_cast<int>(SendMessageA(c, CB_GETCURSEL, 0, 0));
            out.text.clear();
            const LRESULT length = SendMessageA(c, CB_GETLBTEXTLEN, out.selection, 0);
            if (out.selection >= 0 && length >= 0) {
                std::string item(static_cast<size_t>(length) + 1, '\0');
                SendMessageA(c, CB_GETLBTEXT, out.selection, reinterpret_cast<LPARAM>(&item[0]));
                out.text = item.c_str();
                out.text.resize(out.text.size() > kMaxText ? kMaxText : out.text.size());
            }
        }
        s.controls.push_back(out);
    }
    return s;
}

LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam) {
    Following& f = TheFollowing();
    HWND window = reinterpret_cast<HWND>(wParam);
    if (code == HCBT_CREATEWND) {
        const auto* create = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
        if ((create->style & WS_CHILD) == 0 && UpperClassName(window) == "#32770") {
            f.open.push_back(OpenDialog{window, -1});
        }
    } else if (code == HCBT_DESTROYWND) {
        for (size_t i = f.open.size(); i-- > 0;) {
            if (f.open[i].window == window) {
                f.ended.push_back(CaptureState(f.open[i]));
                if (f.ended.size() > kMaxStates) {
                    f.ended.pop_front();
                }
                f.open.erase(f.open.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    return CallNextHookEx(f.hook, code, wParam, lParam);
}

// The focus as the windows receive it (a focus change can still be refused after
// the WH_CBT hook has heard of it).
LRESULT CALLBACK FocusHook(int code, WPARAM wParam, LPARAM lParam) {
    Following& f = TheFollowing();
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    int id = -1;
    if (code == HC_ACTION && sent->message == WM_SETFOCUS) {
        if (OpenDialog* d = DialogOfControl(sent->hwnd, id); d != nullptr) {
            d->focusId = id;
        }
    } else if (code == HC_ACTION && sent->message == WM_KILLFOCUS && sent->wParam == 0) {
        if (OpenDialog* d = DialogOfControl(sent->hwnd, id); d != nullptr) {
            d->focusId = -1;
        }
    }
    return CallNextHookEx(f.focusHook, code, wParam, lParam);
}

} // namespace

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        const char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y) {
            return false;
        }
    }
    return true;
}

bool FollowDialogs(HMODULE filter) {
    Following& f = TheFollowing();
    f = Following();
    f.filter = filter;
    EnumResourceNamesA(filter, MAKEINTRESOURCEA(5) /* RT_DIALOG */, AddTemplate,
                       reinterpret_cast<LONG_PTR>(&f.templates));
    f.hook = SetWindowsHookExA(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
    f.focusHook = SetWindowsHookExA(WH_CALLWNDPROC, FocusHook, nullptr, GetCurrentThreadId());
    if (f.hook == nullptr || f.focusHook == nullptr) {
        StopFollowingDialogs();
        return false;
    }
    return true;
}

void StopFollowingDialogs() {
    Following& f = TheFollowing();
    for (HHOOK* hook : {&f.hook, &f.focusHook}) {
        if (*hook != nullptr) {
            UnhookWindowsHookEx(*hook);
            *hook = nullptr;
        }
    }
    f.open.clear();
}

HWND InnermostDialog() {
    const Following& f = TheFollowing();
    return f.open.empty() ? nullptr : f.open.back().window;
}

std::string DialogName(HWND dialog) {
    std::vector<int> ids;
    for (HWND c : Children(dialog)) {
        ids.push_back(GetDlgCtrlID(c));
    }
    const auto instance = reinterpret_cast<HMODULE>(GetWindowLongPtrA(dialog, GWLP_HINSTANCE));
    const Following& f = TheFollowing();
    if (instance != f.filter) {
        return "MessageBox"; // the host and the filter make no other dialogs of their own
    }
    for (const Template& t : f.templates) {
        if (t.ids == ids) {
            return t.name;
        }
    }
    return "#32770";
}

int DialogFocus(HWND dialog) {
    const OpenDialog* d = FindOpen(dialog);
    return d != nullptr ? d->focusId : -1;
}

bool EndedDialogState(const std::string& name, DialogState& out) {
    const auto& ended = TheFollowing().ended;
    for (auto it = ended.rbegin(); it != ended.rend(); ++it) {
        if (EqualNoCase(it->name, name)) {
            out = *it;
            return true;
        }
    }
    return false;
}

void SetEndedDialogResult(const std::string& name, intptr_t result) {
    auto& ended = TheFollowing().ended;
    for (auto it = ended.rbegin(); it != ended.rend(); ++it) {
        if (EqualNoCase(it->name, name)) {
            it->result = result;
            return;
        }
    }
}

std::string FormatDialogState(const DialogState& state) {
    std::string text;
    char line[400];
    std::snprintf(line, sizeof line, "dialog %s caption \"%s\" result %" PRIdPTR " focus %d\n",
                  state.name.c_str(), state.caption.c_str(), state.result, state.focusId);
    text += line;
    for (const ControlState& c : state.controls) {
        std::snprintf(line, sizeof line, "%5d %-8s %s %s %s", c.id, c.className.c_str(),
                      c.check == BST_CHECKED         ? "checked  "
                      : c.check == BST_INDETERMINATE ? "partial  "
                                                     : "unchecked",
                      c.enabled ? "enabled " : "disabled", c.visible ? "visible" : "hidden ");
        text += line;
        if (c.className == "COMBOBOX") {
            std::snprintf(line, sizeof line, " item %d of %d", c.selection, c.itemCount);
            text += line;
        }
        text += " \"" + c.text + "\"\n";
    }
    return text;
}

} // namespace host
