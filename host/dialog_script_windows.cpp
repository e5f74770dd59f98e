// dialog_script_windows.cpp: plays a dialog script (the format of the stand-in's
// scripted front end, README "Scripts for qorvu edit --script") against the real
// dialogs: a thread timer ticks inside whichever modal loop runs, and each tick plays
// the next line against the innermost open dialog, so a nested dialog (NEW, a
// message box) reads the lines that follow while its own loop runs. A dialog is
// played once it is shown; one that has ended waits for its loop to destroy it.
//
// What each action sends, as a user's action would cause it:
//   click     a button: BM_CLICK (the button takes the focus and tells its dialog
//             BN_CLICKED); an edit field or a combo box: the focus.
//   choose    the focus, CB_SETCURSEL, then WM_COMMAND with CBN_SELCHANGE.
//   type      the focus, the text cut at the field's limit (WM_COMMAND with
//             EN_MAXTEXT when it was cut), then WM_SETTEXT, for which the field tells
//             its dialog EN_UPDATE and EN_CHANGE.
//   key       WM_KEYDOWN and WM_KEYUP to the focused control through the dialog
//             manager (IsDialogMessageA, as the modal loop passes them), with Shift
//             held in the keyboard state for shift-tab; alt-LETTER is the WM_SYSCHAR
//             by which the dialog manager finds a mnemonic.
//   answer    BM_CLICK on the message box's button.
// The checks before an action and the expectations are the stand-in's, word for
// word, so a script fails at the same line with the same message on both.
//
// The first failing line stops the script: its message is written to standard error,
// and every dialog still open is then cancelled, as is every dialog open when the
// lines run out: Escape first; a message box that ignores it is ended with its last
// button; any other dialog that ignores it is ended with IDCANCEL and the script
// counts as failed.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/script_text.h"
#include "host/dialog_script_windows.h"

namespace host {
namespace {

constexpr size_t kMaxScript = 1u << 20;
constexpr UINT kTickMs = 10;

struct Script {
    std::vector<std::string> lines;
    size_t next = 0;
    bool failed = false;
    std::string message;
    UINT_PTR timer = 0;
    std::vector<HWND> playing; // dialogs with a line running, innermost last
};

Script& TheScript() {
    static Script script; // the timer procedure has no parameter of ours
    return script;
}

struct Line {
    size_t number = 0;
    std::string text;
    size_t pos = 0;
};

std::string Word(Line& l) {
    return common::ScriptWord(l.text, l.pos);
}

std::string Rest(Line& l) {
    return common::ScriptRest(l.text, l.pos);
}

void Fail(const Line& l, const std::string& why) {
    Script& s = TheScript();
    if (s.failed) {
        return;
    }
    s.failed = true;
    s.message = "line " + std::to_string(l.number) + ": " + l.text + ": " + why;
    std::fprintf(stderr, "dialog script: %s\n", s.message.c_str());
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string ClassOf(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, static_cast<int>(sizeof name));
    return name;
}

bool IsClass(HWND window, const char* name) {
    return EqualNoCase(ClassOf(window), name);
}

LONG Style(HWND window) {
    return GetWindowLongA(window, GWL_STYLE);
}

bool IsGroupBox(HWND window) {
    return IsClass(window, "Button") && (Style(window) & BS_TYPEMASK) == BS_GROUPBOX;
}

std::string TextOf(HWND window) {
    if (IsClass(window, "ComboBox")) {
        const LRESULT at = SendMessageA(window, CB_GETCURSEL, 0, 0);
        const LRESULT length = SendMessageA(window, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0);
        if (at < 0 || length < 0) {
            return std::string();
        }
        std::string item(static_cast<size_t>(length) + 1, '\0');
        SendMessageA(window, CB_GETLBTEXT, static_cast<WPARAM>(at),
                     reinterpret_cast<LPARAM>(&item[0]));
        return item.c_str();
    }
    const int length = GetWindowTextLengthA(window);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(window, &text[0], length + 1);
    return text.c_str();
}

std::vector<std::string> ItemsOf(HWND combo) {
    std::vector<std::string> items;
    const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        const LRESULT length = SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
        std::string item(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i),
                     reinterpret_cast<LPARAM>(&item[0]));
        items.push_back(item.c_str());
    }
    return items;
}

// The child of dialog with id, or null.
HWND Child(HWND dialog, int id) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if (GetDlgCtrlID(c) == id) {
            return c;
        }
    }
    return nullptr;
}

// The control named by the next word, or null after a failure.
HWND ControlArg(Line& l, HWND dialog) {
    const std::string word = Word(l);
    char* end = nullptr;
    const long id = std::strtol(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0' || id < 0 || id > 0xFFFF) {
        Fail(l, "expected a control id");
        return nullptr;
    }
    HWND c = Child(dialog, static_cast<int>(id));
    if (c == nullptr) {
        Fail(l, "dialog " + DialogName(dialog) + " has no control " + word);
    }
    return c;
}

// The control of the next word when it is visible, enabled and (className non-null)
// of that class.
HWND UsableArg(Line& l, HWND dialog, const char* className, const char* what) {
    HWND c = ControlArg(l, dialog);
    if (c == nullptr) {
        return nullptr;
    }
    if (className != nullptr && !IsClass(c, className)) {
        Fail(l, std::string("control is not ") + what);
        return nullptr;
    }
    if ((Style(c) & WS_VISIBLE) == 0) {
        Fail(l, "control is hidden");
        return nullptr;
    }
    if ((Style(c) & WS_DISABLED) != 0) {
        Fail(l, "control is disabled");
        return nullptr;
    }
    return c;
}

// The text of an open message box, its line breaks as blanks.
bool MessageText(HWND box, std::string& text) {
    for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if (IsClass(c, "Static") && (Style(c) & SS_TYPEMASK) != SS_ICON && !TextOf(c).empty()) {
            text.clear();
            for (const char ch : TextOf(c)) {
                if (ch != '\r') {
                    text += ch == '\n' ? ' ' : ch;
                }
            }
            return true;
        }
    }
    return false;
}

bool IsMessageBox(HWND dialog) {
    return DialogName(dialog) == "MessageBox";
}

void Notify(HWND dialog, HWND control, WORD code) {
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code),
                 reinterpret_cast<LPARAM>(control));
}

// One key through the dialog manager, as the modal loop passes a key message.
void Deliver(HWND dialog, UINT message, WPARAM key, LPARAM flags) {
    HWND focus = GetFocus();
    MSG m{};
    m.hwnd = focus != nullptr && IsChild(dialog, focus) ? focus : dialog;
    m.message = message;
    m.wParam = key;
    m.lParam = flags;
    m.time = GetTickCount();
    if (!IsDialogMessageA(dialog, &m)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

void PressKey(HWND dialog, UINT key, bool shift) {
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    const BYTE shiftWas = keys[VK_SHIFT];
    if (shift) {
        keys[VK_SHIFT] = 0x80;
        SetKeyboardState(keys);
    }
    const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(key, 0 /* MAPVK_VK_TO_VSC */)) << 16;
    Deliver(dialog, WM_KEYDOWN, key, scan | 1);
    if (IsWindow(dialog)) {
        Deliver(dialog, WM_KEYUP, key, scan | 1 | (LPARAM{3} << 30));
    }
    if (shift) {
        GetKeyboardState(keys);
        keys[VK_SHIFT] = shiftWas;
        SetKeyboardState(keys);
    }
}

bool HasMnemonic(HWND dialog, char letter) {
    const auto lower = [](char ch) {
        return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
    };
    for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if ((Style(c) & WS_VISIBLE) == 0 || (Style(c) & WS_DISABLED) != 0) {
            continue;
        }
        const std::string text = TextOf(c);
        const size_t at = common::MnemonicIndex(text);
        if (at != std::string::npos && lower(text[at + 1]) == lower(letter)) {
            return true;
        }
    }
    return false;
}

constexpr struct {
    const char* name;
    UINT key;
    bool shift;
} kKeys[] = {
    {"enter", VK_RETURN, false}, {"escape", VK_ESCAPE, false}, {"tab", VK_TAB, false},
    {"shift-tab", VK_TAB, true}, {"space", VK_SPACE, false},   {"up", VK_UP, false},
    {"down", VK_DOWN, false},    {"left", VK_LEFT, false},     {"right", VK_RIGHT, false},
};

constexpr struct {
    const char* name;
    int id;
} kAnswers[] = {
    {"ok", IDOK},       {"cancel", IDCANCEL}, {"yes", IDYES},       {"no", IDNO},
    {"abort", IDABORT}, {"retry", IDRETRY},   {"ignore", IDIGNORE},
};

void ExpectDialog(Line& l, HWND dialog, const std::string& what) {
    const std::string want = Rest(l);
    std::string have = what == "dialog" ? DialogName(dialog) : TextOf(dialog);
    if (what == "message" && (!IsMessageBox(dialog) || !MessageText(dialog, have))) {
        Fail(l, "the open dialog " + DialogName(dialog) + " is not a message box");
        return;
    }
    if (!(what == "dialog" ? EqualNoCase(have, want) : have == want)) {
        Fail(l, what + " is " + Quoted(have));
    }
}

void ExpectFocus(Line& l, HWND dialog) {
    const int focus = DialogFocus(dialog);
    const size_t save = l.pos;
    if (Word(l) == "none") {
        if (focus != -1) {
            Fail(l, "control " + std::to_string(focus) + " has the focus");
        }
        return;
    }
    l.pos = save;
    HWND c = ControlArg(l, dialog);
    if (c != nullptr && focus != GetDlgCtrlID(c)) {
        Fail(l, focus != -1 ? "control " + std::to_string(focus) + " has the focus"
                            : "no control has the focus");
    }
}

void Expect(Line& l, HWND dialog) {
    const std::string what = Word(l);
    if (what == "dialog" || what == "caption" || what == "message") {
        ExpectDialog(l, dialog, what);
        return;
    }
    if (what == "focus") {
        ExpectFocus(l, dialog);
        return;
    }
    HWND c = ControlArg(l, dialog);
    if (c == nullptr) {
        return;
    }
    const LONG style = Style(c);
    if (what == "text") {
        const std::string want = Rest(l), have = TextOf(c);
        if (have != want) {
            Fail(l, "text is " + Quoted(have));
        }
    } else if (what == "items") {
        const std::string want = Rest(l);
        std::string have;
        const std::vector<std::string> items =
            IsClass(c, "ComboBox") ? ItemsOf(c) : std::vector<std::string>();
        for (size_t i = 0; i < items.size(); ++i) {
            have += (i == 0 ? "" : "|") + items[i];
        }
        if (have != want) {
            Fail(l, "items are " + Quoted(have));
        }
    } else if (what == "checked" || what == "unchecked") {
        const bool checked =
            IsClass(c, "Button") && SendMessageA(c, BM_GETCHECK, 0, 0) == BST_CHECKED;
        if (checked != (what == "checked")) {
            Fail(l, what == "checked" ? "not checked" : "checked");
        }
    } else if (what == "enabled" || what == "disabled") {
        if (((style & WS_DISABLED) == 0) != (what == "enabled")) {
            Fail(l, what == "enabled" ? "disabled" : "enabled");
        }
    } else if (what == "visible" || what == "hidden") {
        if (((style & WS_VISIBLE) != 0) != (what == "visible")) {
            Fail(l, what == "visible" ? "hidden" : "visible");
        }
    } else {
        Fail(l, "unknown expectation " + Quoted(what));
    }
}

void Click(Line& l, HWND dialog) {
    HWND c = UsableArg(l, dialog, nullptr, "");
    if (c == nullptr) {
        return;
    }
    if (IsClass(c, "Static") || IsGroupBox(c)) {
        Fail(l, "control cannot be clicked");
        return;
    }
    if (IsClass(c, "Button")) {
        SendMessageA(c, BM_CLICK, 0, 0);
    } else {
        SetFocus(c);
    }
}

void Choose(Line& l, HWND dialog) {
    HWND c = UsableArg(l, dialog, "ComboBox", "a combo box");
    if (c == nullptr) {
        return;
    }
    const std::string want = Rest(l);
    const std::vector<std::string> items = ItemsOf(c);
    for (size_t i = 0; i < items.size(); ++i) {
        if (EqualNoCase(items[i], want)) {
            SetFocus(c);
            SendMessageA(c, CB_SETCURSEL, i, 0);
            Notify(dialog, c, CBN_SELCHANGE);
            return;
        }
    }
    Fail(l, "no entry " + Quoted(want));
}

void Type(Line& l, HWND dialog) {
    HWND c = UsableArg(l, dialog, "Edit", "an edit field");
    if (c == nullptr) {
        return;
    }
    if ((Style(c) & ES_READONLY) != 0) {
        Fail(l, "the field is read-only");
        return;
    }
    SetFocus(c);
    std::string text = Rest(l);
    const auto limit = static_cast<size_t>(SendMessageA(c, EM_GETLIMITTEXT, 0, 0));
    if (text.size() > limit) {
        text.resize(limit);
        Notify(dialog, c, EN_MAXTEXT);
    }
    if (IsWindow(c)) {
        SendMessageA(c, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
}

void Key(Line& l, HWND dialog) {
    const std::string name = Word(l);
    for (const auto& k : kKeys) {
        if (name == k.name) {
            PressKey(dialog, k.key, k.shift);
            return;
        }
    }
    if (name.size() == 5 && name.compare(0, 4, "alt-") == 0) {
        if (!HasMnemonic(dialog, name[4])) {
            Fail(l, "no control has the mnemonic " + name.substr(4));
            return;
        }
        const LPARAM altDown = LPARAM{1} << 29;
        Deliver(dialog, WM_SYSCHAR, static_cast<WPARAM>(static_cast<unsigned char>(name[4])),
                altDown | 1);
        return;
    }
    Fail(l, "unknown key " + Quoted(name));
}

void Answer(Line& l, HWND dialog) {
    const std::string name = Word(l);
    if (!IsMessageBox(dialog)) {
        Fail(l, "the open dialog " + DialogName(dialog) + " is not a message box");
        return;
    }
    for (const auto& a : kAnswers) {
        if (name == a.name) {
            HWND b = Child(dialog, a.id);
            if (b == nullptr || (Style(b) & WS_VISIBLE) == 0) {
                Fail(l, "the message box has no " + name + " button");
                return;
            }
            SendMessageA(b, BM_CLICK, 0, 0);
            return;
        }
    }
    Fail(l, "unknown answer " + Quoted(name));
}

void RunLine(Line& l, HWND dialog) {
    const std::string action = Word(l);
    if (action == "click") {
        Click(l, dialog);
    } else if (action == "choose") {
        Choose(l, dialog);
        return; // the entry is the rest of the line
    } else if (action == "type") {
        Type(l, dialog);
        return;
    } else if (action == "key") {
        Key(l, dialog);
        return; // as the stand-in: nothing after a key or an answer is looked at
    } else if (action == "answer") {
        Answer(l, dialog);
        return;
    } else if (action == "expect") {
        Expect(l, dialog);
    } else {
        Fail(l, "unknown action " + Quoted(action));
        return;
    }
    if (l.pos < l.text.size() && !Rest(l).empty()) {
        Fail(l, "unexpected text at the end of the line");
    }
}

// The last visible button of a message box (its answer when it ignores Escape).
int LastButton(HWND box) {
    int id = IDOK;
    for (HWND c = GetWindow(box, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        if (IsClass(c, "Button") && (Style(c) & WS_VISIBLE) != 0) {
            id = GetDlgCtrlID(c);
        }
    }
    return id;
}

void Cancel(HWND dialog) {
    PressKey(dialog, VK_ESCAPE, false);
    if (!IsWindow(dialog) || !IsWindowVisible(dialog)) {
        return; // ended
    }
    if (IsMessageBox(dialog)) {
        EndDialog(dialog, LastButton(dialog));
        return;
    }
    Script& s = TheScript();
    const Line end{s.lines.size(), "(end of script)", 0};
    Fail(end, "dialog " + DialogName(dialog) + " stayed open after Escape; ended with IDCANCEL");
    EndDialog(dialog, IDCANCEL);
}

bool Playing(HWND dialog) {
    for (HWND d : TheScript().playing) {
        if (d == dialog) {
            return true;
        }
    }
    return false;
}

// One step against the innermost dialog: the next line that is not blank or a
// comment, or the dialog's cancelling when the script has failed or ended.
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    Script& s = TheScript();
    HWND dialog = InnermostDialog();
    if (dialog == nullptr || !IsWindowVisible(dialog) || Playing(dialog)) {
        return; // not shown yet, ended, or a line of its own is running
    }
    s.playing.push_back(dialog);
    for (;;) {
        if (s.failed || s.next >= s.lines.size()) {
            Cancel(dialog);
            break;
        }
        Line l{s.next + 1, s.lines[s.next], 0};
        ++s.next;
        Line probe = l;
        const std::string first = Word(probe);
        if (first.empty() || first[0] == '#') {
            continue;
        }
        RunLine(l, dialog);
        break;
    }
    s.playing.pop_back();
}

} // namespace

bool LoadDialogScript(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::ostringstream read;
    read << in.rdbuf();
    const std::string text = read.str();
    if (text.size() > kMaxScript) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    Script& s = TheScript();
    s = Script();
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        s.lines.push_back(line);
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return true;
}

bool StartDialogScript(HMODULE filter) {
    Script& s = TheScript();
    if (!FollowDialogs(filter)) {
        return false;
    }
    s.timer = SetTimer(nullptr, 0, kTickMs, Tick);
    if (s.timer == 0) {
        StopFollowingDialogs();
        return false;
    }
    return true;
}

void StopDialogScript() {
    Script& s = TheScript();
    if (s.timer != 0) {
        KillTimer(nullptr, s.timer);
        s.timer = 0;
    }
    StopFollowingDialogs();
}

bool DialogScriptStatus(std::string& message) {
    const Script& s = TheScript();
    message = s.message;
    return !s.failed;
}

} // namespace host
