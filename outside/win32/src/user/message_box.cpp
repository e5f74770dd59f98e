// message_box.cpp: MessageBoxA as a dialog built in memory and run by the same
// modal loop and front ends as template dialogs: a static text (id 0xFFFF, lines
// wrapped at 56 characters) above a row of push buttons whose ids are the answers.
//
// Layout in dialog units: 8 around the text and buttons, 4 per character and 8 per
// line of text, buttons 40 x 14 with 6 between them, the dialog at least 120 wide,
// centred on the screen.
#include <array>

#include "window.h"

namespace w32::user {
namespace {

// The script front end finds the message text by this same number, written out in its own file, so
// a change here has to be made there too.
constexpr int kTextId = 0xFFFF;
constexpr size_t kWrap = 56;

// Only the first count entries of ids are used; the rest are zero padding and must not be read as
// buttons.
struct ButtonRow {
    int count;
    std::array<int, 3> ids;
};

// Indexed directly by type & MB_TYPEMASK, so the rows must stay in the order of the MB_ values 0
// to 5. The order inside a row matters too: it is the order on screen, and the last used id is the
// one LastMessageBoxButton returns.
constexpr std::array<ButtonRow, 6> kButtons{{
    {1, {IDOK, 0, 0}},                 // MB_OK
    {2, {IDOK, IDCANCEL, 0}},          // MB_OKCANCEL
    {3, {IDABORT, IDRETRY, IDIGNORE}}, // MB_ABORTRETRYIGNORE
    {3, {IDYES, IDNO, IDCANCEL}},      // MB_YESNOCANCEL
    {2, {IDYES, IDNO, 0}},             // MB_YESNO
    {2, {IDRETRY, IDCANCEL, 0}},       // MB_RETRYCANCEL
}};

const char* ButtonText(int id) {
    switch (id) {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDABORT:
        return "&Abort";
    case IDRETRY:
        return "&Retry";
    case IDIGNORE:
        return "&Ignore";
    case IDYES:
        return "&Yes";
    default:
        return "&No";
    }
}

// Returns at least one line: empty text gives one empty line, and a newline at the very end gives
// an empty last line, which is why the loop also runs with start equal to the size.
std::vector<std::string> Wrap(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        while (line.size() > kWrap) {
            // The search begins at index 56, one past the last character that fits, so a word
            // ending exactly at the limit stays whole. With 60 characters and the last space at
            // index 50, the first line gets 50 characters and the next one 9.
            size_t cut = line.rfind(' ', kWrap);
            if (cut == std::string::npos || cut == 0) {
                cut = kWrap;
            }
            lines.push_back(line.substr(0, cut));
            // The space at a word break is dropped, while a cut through a long word loses no
            // character.
            line.erase(0, line[cut] == ' ' ? cut + 1 : cut);
        }
        lines.push_back(line);
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

bool HasButton(const Window& box, int id) {
    const ButtonRow& row = kButtons[box.mbType & MB_TYPEMASK];
    for (int i = 0; i < row.count; ++i) {
        if (row.ids[static_cast<size_t>(i)] == id) {
            return true;
        }
    }
    return false;
}

INT_PTR CALLBACK BoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    Window* w = FindQuiet(box);
    if (w == nullptr) {
        return FALSE;
    }
    if (message == WM_INITDIALOG) {
        // The default button gets the focus here, and the FALSE returned below tells the dialog
        // code not to choose a focus of its own.
        if (Window* b = Child(*w, DefaultId(*w)); b != nullptr) {
            SetFocusIn(*w, b->handle);
        }
        return FALSE;
    }
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) {
        return FALSE;
    }
    const int id = LOWORD(wParam);
    // An id with no button in this box is swallowed, so an IDCANCEL from WM_CLOSE leaves a Yes/No
    // box open. A box with only OK has no Cancel button either, but takes IDCANCEL as OK.
    if (HasButton(*w, id)) {
        EndDialog(box, id);
    } else if (id == IDCANCEL && (w->mbType & MB_TYPEMASK) == MB_OK) {
        EndDialog(box, IDOK);
    }
    return TRUE;
}

} // namespace

// Yes/No/Cancel gives IDCANCEL and Yes/No gives IDNO. The script uses this to end a box that
// ignored Escape.
int LastMessageBoxButton(const Window& box) {
    const ButtonRow& row = kButtons[box.mbType & MB_TYPEMASK];
    return row.ids[static_cast<size_t>(row.count - 1)];
}

} // namespace w32::user

using namespace w32::user;

extern "C" {

W32_EXPORT INT WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    Guard guard(Lock());
    try {
        // Must come before any use of the table: the type is stored in mbType, and HasButton and
        // LastMessageBoxButton index with it unchecked.
        if ((type & MB_TYPEMASK) >= kButtons.size()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if ((owner != 0 && Find(owner) == nullptr) || !FrontEndAvailable()) {
            return 0;
        }
        const std::vector<std::string> lines = Wrap(text != nullptr ? text : "");
        size_t widest = 0;
        std::string joined;
        for (const std::string& line : lines) {
            widest = line.size() > widest ? line.size() : widest;
            joined += (joined.empty() ? "" : "\n") + line;
        }
        const ButtonRow& row = kButtons[type & MB_TYPEMASK];
        const int textCx = static_cast<int>(widest) * 4,
                  textCy = static_cast<int>(lines.size()) * 8;
        // Three buttons take 3 * 40 + 2 * 6 = 132 units, and the margins make the dialog 148 wide.
        // A single button needs only 56, so the minimum of 120 applies.
        const int buttonsCx = row.count * 40 + (row.count - 1) * 6;
        int cx = (textCx > buttonsCx ? textCx : buttonsCx) + 16;
        cx = cx < 120 ? 120 : cx;
        const int buttonY = 8 + textCy + 8, cy = buttonY + 14 + 8;
        HWND box = NewDialog(owner, WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER,
                             caption != nullptr ? caption : "Error", 0, 0, cx, cy);
        Window* w = FindQuiet(box);
        // These fields have to be set before RunModal starts, because the dialog procedure and the
        // script both depend on them.
        w->proc = BoxProc;
        w->templateName = "MessageBox";
        w->messageBox = true;
        w->mbType = type;
        AddControl(box, "STATIC", joined, kTextId, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 8,
                   8, textCx, textCy);
        // MB_DEFBUTTON2 is 0x100, which gives index 1. An index past the end of the row makes the
        // first button the default.
        const size_t defaultIndex = (type & MB_DEFMASK) >> 8;
        int x = (cx - buttonsCx) / 2;
        for (int i = 0; i < row.count; ++i) {
            const bool isDefault = static_cast<size_t>(i) == defaultIndex ||
                                   (defaultIndex >= static_cast<size_t>(row.count) && i == 0);
            uint32_t style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0u) |
                             (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
            const int id = row.ids[static_cast<size_t>(i)];
            AddControl(box, "BUTTON", ButtonText(id), id, style, x, buttonY, 40, 14);
            // One button width plus the gap.
            x += 46;
        }
        const INT_PTR answer = RunModal(box, 0);
        return answer < 0 ? 0 : static_cast<INT>(answer);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

} // extern "C"
