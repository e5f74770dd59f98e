// window_table.cpp: the window table (handles never reused), the stack of open
// modal dialogs, control-class classification and the small text helpers.
#include <map>

#include "window.h"

namespace w32::user {
namespace {

// Keeps the dialogs and controls in one map keyed by handle, next to the stack of open dialogs, in
// a single static Table. Create adds a record, the Find functions and Child reach it, and Destroy
// removes a dialog with its children; the stack is changed by callers through OpenDialogs. A map
// node does not move, so a Window pointer outlasts changes to other records but dangles once its
// own is erased. Nothing here takes the lock itself. The rest classifies controls by kind and
// style bits and handles ASCII text.
struct Table {
    std::map<HWND, Window> windows;
    HWND next = 0x00010000u; // handles grow by 4 and are never given out twice
    std::vector<HWND> open;
};

Table& TheTable() {
    static Table table;
    return table;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::recursive_mutex& Lock() {
    static std::recursive_mutex lock;
    return lock;
}

// Leaves the last error alone, unlike Find, so a lookup that may miss does not disturb what the
// program sees.
Window* FindQuiet(HWND handle) {
    if (handle == 0) {
        return nullptr;
    }
    auto& windows = TheTable().windows;
    auto it = windows.find(handle);
    return it == windows.end() ? nullptr : &it->second;
}

Window* Find(HWND handle) {
    Window* w = FindQuiet(handle);
    if (w == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    }
    return w;
}

Window& Create() {
    Table& t = TheTable();
    HWND handle = t.next;
    t.next += 4;
    // The index operator inserts a default record, whose handle is 0 until the next line sets it.
    Window& w = t.windows[handle];
    w.handle = handle;
    return w;
}

void Destroy(HWND dialog) {
    Table& t = TheTable();
    auto it = t.windows.find(dialog);
    if (it == t.windows.end()) {
        return;
    }
    // The child list lives in the dialog's own record, so that record has to go last. The stack of
    // open dialogs is not touched.
    for (HWND child : it->second.children) {
        t.windows.erase(child);
    }
    t.windows.erase(it);
}

Window* Child(const Window& dialog, int id) {
    for (HWND h : dialog.children) {
        Window* c = FindQuiet(h);
        // Ids are compared as 16 bits, so -1 finds a control with id 0xFFFF. Children whose record
        // is gone are skipped.
        if (c != nullptr && c->id == static_cast<uint16_t>(id)) {
            return c;
        }
    }
    return nullptr;
}

Window* DialogOf(HWND handle) {
    Window* w = Find(handle);
    if (w == nullptr) {
        return nullptr;
    }
    // Only a bad handle passed in sets the last error; a parent that is gone gives null quietly.
    return w->kind == Kind::Dialog ? w : FindQuiet(w->parent);
}

std::vector<HWND>& OpenDialogs() {
    return TheTable().open;
}

HWND TopDialog() {
    auto& open = TheTable().open;
    return open.empty() ? 0 : open.back();
}

// The comparison is exact, so the name must already be in upper case; an unknown class becomes
// Other.
Kind KindOfClass(const std::string& name) {
    if (name == "BUTTON") {
        return Kind::Button;
    }
    if (name == "EDIT") {
        return Kind::Edit;
    }
    if (name == "STATIC") {
        return Kind::Static;
    }
    if (name == "COMBOBOX") {
        return Kind::Combo;
    }
    return Kind::Other;
}

bool IsRadio(const Window& w) {
    return w.kind == Kind::Button &&
           (ButtonType(w) == BS_RADIOBUTTON || ButtonType(w) == BS_AUTORADIOBUTTON);
}

bool IsPushButton(const Window& w) {
    return w.kind == Kind::Button &&
           (ButtonType(w) == BS_PUSHBUTTON || ButtonType(w) == BS_DEFPUSHBUTTON);
}

// Looks at the window's own style bits only, not at those of its parent.
bool VisibleAndEnabled(const Window& w) {
    return (w.style & WS_VISIBLE) != 0 && (w.style & WS_DISABLED) == 0;
}

bool Focusable(const Window& w) {
    if (!VisibleAndEnabled(w)) {
        return false;
    }
    switch (w.kind) {
    case Kind::Button:
        return ButtonType(w) != BS_GROUPBOX;
    case Kind::Edit:
    case Kind::Combo:
    case Kind::Other:
        return true;
    default:
        return false;
    }
}

int CopyOut(const std::string& text, char* out, size_t size) {
    if (out == nullptr || size == 0) {
        return 0;
    }
    // One byte is kept for the NUL: "Hello" into 4 bytes stores "Hel" and returns 3. The check for
    // size 0 above keeps size - 1 from wrapping.
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    text.copy(out, n);
    out[n] = '\0';
    return static_cast<int>(n);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

bool StartsNoCase(const std::string& text, const std::string& prefix) {
    // The length test comes first, so a text shorter than the prefix fails at once; an empty
    // prefix matches any text.
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

} // namespace w32::user
