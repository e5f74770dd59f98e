// script.cpp: the scripted front end: user actions read one a line and run against
// the innermost open dialog (the action list is in w32/user.h).
//
// Each line runs to completion, notifications and nested dialogs included, before
// the next one is read; a nested dialog reads the following lines itself. The
// first failing line stops the script: its message is kept and written to
// standard error, and every dialog still open is then cancelled, as is every
// dialog open when the lines run out: Escape first; a message box that ignores it
// answers with its last button; any other dialog that ignores it is ended with
// IDCANCEL and the script counts as failed.
#include <cstdio>
#include <cstdlib>

#include "common/script_text.h"
#include "window.h"

namespace w32::user {
namespace {

// Shared by every open dialog: next is the index of the line to read next, and a nested dialog
// advances the same counter as the one below it.
struct Script {
    std::vector<std::string> lines;
    size_t next = 0;
    bool failed = false;
    std::string message;
};

Script& TheScript() {
    static Script script;
    return script;
}

// The number counts from 1 for messages, and pos moves forward as words are taken from the text.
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

// Only the first failure is recorded, so later ones caused by it cannot hide it. Nothing is
// stopped here: callers return by themselves, and RunScript sees the flag on its next pass.
void Fail(const Line& l, const std::string& why) {
    Script& s = TheScript();
    if (s.failed) {
        return;
    }
    s.failed = true;
    s.message = "line " + std::to_string(l.number) + ": " + l.text + ": " + why;
    std::fprintf(stderr, "dialog script: %s\n", s.message.c_str());
}

// The control named by the next word, or null after a failure.
Window* ControlArg(Line& l, const Window& d) {
    std::string word = Word(l);
    char* end = nullptr;
    long id = std::strtol(word.c_str(), &end, 10);
    // The end pointer refuses words such as 12x. The empty word needs its own test, because strtol
    // leaves the end pointer at the terminating zero for it, just as for a complete number.
    if (word.empty() || *end != '\0' || id < 0 || id > 0xFFFF) {
        Fail(l, "expected a control id");
        return nullptr;
    }
    Window* c = Child(d, static_cast<int>(id));
    if (c == nullptr) {
        Fail(l, "dialog " + d.templateName + " has no control " + word);
    }
    return c;
}

// Adds to ControlArg the limits a real user has: the control must be visible and enabled.
// Kind::Other stands for any kind here, and what is then unused.
Window* UsableArg(Line& l, const Window& d, Kind kind, const char* what) {
    Window* c = ControlArg(l, d);
    if (c == nullptr) {
        return nullptr;
    }
    if (kind != Kind::Other && c->kind != kind) {
        Fail(l, std::string("control is not ") + what);
        return nullptr;
    }
    if ((c->style & WS_VISIBLE) == 0) {
        Fail(l, "control is hidden");
        return nullptr;
    }
    if ((c->style & WS_DISABLED) != 0) {
        Fail(l, "control is disabled");
        return nullptr;
    }
    return c;
}

// A combo box shows its chosen entry, or nothing when the selection is -1; other controls show
// their own text.
std::string TextOf(const Window& c) {
    if (c.kind == Kind::Combo) {
        return c.selection >= 0 ? c.items[static_cast<size_t>(c.selection)] : std::string();
    }
    return c.text;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

constexpr struct {
    const char* name;
    Key key;
} kKeys[] = {
    {"enter", Key::Enter},        {"escape", Key::Escape}, {"tab", Key::Tab},
    {"shift-tab", Key::ShiftTab}, {"space", Key::Space},   {"up", Key::Up},
    {"down", Key::Down},          {"left", Key::Left},     {"right", Key::Right},
};

constexpr struct {
    const char* name;
    int id;
} kAnswers[] = {
    {"ok", IDOK},       {"cancel", IDCANCEL}, {"yes", IDYES},       {"no", IDNO},
    {"abort", IDABORT}, {"retry", IDRETRY},   {"ignore", IDIGNORE},
};

// Compares the dialog's present state with the line and changes nothing but the script's failure.
// The message gives the value found, since the line itself already holds the wanted one.
void Expect(Line& l, HWND dialog) {
    Window* d = FindQuiet(dialog);
    const std::string what = Word(l);
    if (what == "dialog" || what == "caption" || what == "message") {
        std::string want = Rest(l);
        // Template names are compared without regard to case further down; captions and messages
        // must match exactly.
        std::string have = what == "dialog" ? d->templateName : d->text;
        if (what == "message") {
            Window* text = d->messageBox ? Child(*d, 0xFFFF) : nullptr;
            if (text == nullptr) {
                Fail(l, "the open dialog " + d->templateName + " is not a message box");
                return;
            }
            have = text->text;
            // Line breaks, including those put in by wrapping, become spaces, so a message shown
            // on two lines can be matched by one script line.
            for (char& ch : have) {
                ch = ch == '\n' ? ' ' : ch;
            }
        }
        bool same = what == "dialog" ? EqualNoCase(have, want) : have == want;
        if (!same) {
            Fail(l, what + " is " + Quoted(have));
        }
        return;
    }
    if (what == "focus") {
        // The next word is either none or a control id. It is read once to test for none, then the
        // position is put back so that ControlArg can read it as an id.
        size_t save = l.pos;
        if (Word(l) == "none") {
            if (d->focus != 0) {
                Fail(l, "control " + std::to_string(FindQuiet(d->focus)->id) + " has the focus");
            }
            return;
        }
        l.pos = save;
        Window* c = ControlArg(l, *d);
        if (c != nullptr && d->focus != c->handle) {
            Window* f = FindQuiet(d->focus);
            Fail(l, f != nullptr ? "control " + std::to_string(f->id) + " has the focus"
                                 : "no control has the focus");
        }
        return;
    }
    // Each remaining expectation names a control first, so an unknown expectation is reported only
    // after its id has been accepted.
    Window* c = ControlArg(l, *d);
    if (c == nullptr) {
        return;
    }
    if (what == "text") {
        std::string want = Rest(l), have = TextOf(*c);
        if (have != want) {
            Fail(l, "text is " + Quoted(have));
        }
    } else if (what == "items") {
        // The entries are joined with a bar, so a list of A, B and C is written A|B|C and the
        // order counts.
        std::string want = Rest(l), have;
        for (size_t i = 0; i < c->items.size(); ++i) {
            have += (i == 0 ? "" : "|") + c->items[i];
        }
        if (have != want) {
            Fail(l, "items are " + Quoted(have));
        }
    } else if (what == "checked" || what == "unchecked") {
        // Both sides are yes or no, so one comparison serves both words. An indeterminate check
        // box counts as unchecked.
        if ((c->check == BST_CHECKED) != (what == "checked")) {
            Fail(l, what == "checked" ? "not checked" : "checked");
        }
    } else if (what == "enabled" || what == "disabled") {
        if (((c->style & WS_DISABLED) == 0) != (what == "enabled")) {
            Fail(l, what == "enabled" ? "disabled" : "enabled");
        }
    } else if (what == "visible" || what == "hidden") {
        if (((c->style & WS_VISIBLE) != 0) != (what == "visible")) {
            Fail(l, what == "visible" ? "hidden" : "visible");
        }
    } else {
        Fail(l, "unknown expectation " + Quoted(what));
    }
}

// Performs one action through the same calls the terminal uses. Such a call may run the dialog
// procedure, and with it a nested dialog that reads further lines before this one returns.
void RunLine(Line& l, HWND dialog) {
    Window* d = FindQuiet(dialog);
    const std::string action = Word(l);
    if (action == "click") {
        Window* c = UsableArg(l, *d, Kind::Other, "");
        if (c == nullptr) {
            return;
        }
        // Static texts and group boxes take no clicks, so the line fails rather than pass without
        // effect.
        if (c->kind == Kind::Static || (c->kind == Kind::Button && ButtonType(*c) == BS_GROUPBOX)) {
            Fail(l, "control cannot be clicked");
            return;
        }
        ClickControl(c->handle);
    } else if (action == "choose") {
        Window* c = UsableArg(l, *d, Kind::Combo, "a combo box");
        if (c == nullptr) {
            return;
        }
        const std::string want = Rest(l);
        for (size_t i = 0; i < c->items.size(); ++i) {
            if (EqualNoCase(c->items[i], want)) {
                // The handle is copied first because the click can run dialog code that changes or
                // removes the control. The click comes before the selection, as it would with a
                // real user.
                HWND combo = c->handle;
                ClickControl(combo);
                UserSelect(combo, static_cast<int>(i));
                return;
            }
        }
        Fail(l, "no entry " + Quoted(want));
    } else if (action == "type") {
        Window* c = UsableArg(l, *d, Kind::Edit, "an edit field");
        if (c == nullptr) {
            return;
        }
        if ((c->style & ES_READONLY) != 0) {
            Fail(l, "the field is read-only");
            return;
        }
        // As with a combo box, the field is clicked before its text is set, and only the handle is
        // used after that.
        HWND edit = c->handle;
        ClickControl(edit);
        UserSetEditText(edit, Rest(l));
    } else if (action == "key") {
        const std::string name = Word(l);
        for (const auto& k : kKeys) {
            if (name == k.name) {
                PressKey(dialog, k.key);
                return;
            }
        }
        // Exactly one character may follow the prefix: alt-s passes the s to Mnemonic, while a
        // longer name is an unknown key.
        if (name.size() == 5 && name.compare(0, 4, "alt-") == 0) {
            if (!Mnemonic(dialog, name[4])) {
                Fail(l, "no control has the mnemonic " + name.substr(4));
            }
            return;
        }
        Fail(l, "unknown key " + Quoted(name));
    } else if (action == "answer") {
        const std::string name = Word(l);
        if (!d->messageBox) {
            Fail(l, "the open dialog " + d->templateName + " is not a message box");
            return;
        }
        for (const auto& a : kAnswers) {
            if (name == a.name) {
                // A known answer still fails when this box lacks the button, such as cancel in a
                // Yes/No box.
                Window* b = Child(*d, a.id);
                if (b == nullptr) {
                    Fail(l, "the message box has no " + name + " button");
                    return;
                }
                ClickControl(b->handle);
                return;
            }
        }
        Fail(l, "unknown answer " + Quoted(name));
    } else if (action == "expect") {
        Expect(l, dialog);
    } else {
        Fail(l, "unknown action " + Quoted(action));
        return;
    }
    // Catches words left over after a complete action, such as the 6 in "click 5 6". If the line
    // has already failed, Fail keeps the first message.
    if (l.pos < l.text.size() && !Rest(l).empty()) {
        Fail(l, "unexpected text at the end of the line");
    }
}

void Cancel(HWND dialog) {
    PressKey(dialog, Key::Escape);
    // Escape may have ended or even destroyed the dialog, so it is looked up again before anything
    // else is tried.
    Window* d = FindQuiet(dialog);
    if (d == nullptr || d->ended) {
        return;
    }
    if (d->messageBox) {
        EndDialog(dialog, LastMessageBoxButton(*d));
        return;
    }
    Script& s = TheScript();
    // No script line is to blame here, so the failure carries the number of the last one. An
    // earlier failure keeps its own message.
    Line end{s.lines.size(), "(end of script)", 0};
    Fail(end, "dialog " + d->templateName + " stayed open after Escape; ended with IDCANCEL");
    EndDialog(dialog, IDCANCEL);
}

} // namespace

// Replaces the whole state, so the position, the failure and its message start afresh with the new
// text.
void ResetScript(const std::string& text) {
    Script& s = TheScript();
    s = Script();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        // Removes the carriage return of files with CRLF line ends. Blank lines are kept, so the
        // numbers in messages match the text.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        s.lines.push_back(line);
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
}

void RunScript(HWND dialog) {
    Script& s = TheScript();
    for (;;) {
        // Looked up on each pass, because the last line or Escape may have ended or destroyed the
        // dialog; this is the only way out of the loop.
        Window* d = FindQuiet(dialog);
        if (d == nullptr || d->ended) {
            return;
        }
        if (s.failed || s.next >= s.lines.size()) {
            Cancel(dialog);
            continue;
        }
        Line l{s.next + 1, s.lines[s.next], 0};
        // Advanced before the line runs: if the line opens a nested dialog, that dialog's
        // RunScript must begin with the following line and not repeat this one.
        ++s.next;
        // The test for a blank line or a comment reads from a copy, so RunLine still starts at the
        // first word.
        Line probe = l;
        std::string first = Word(probe);
        if (first.empty() || first[0] == '#') {
            continue;
        }
        RunLine(l, dialog);
    }
}

} // namespace w32::user

using namespace w32::user;

extern "C" {

W32_EXPORT BOOL WINAPI W32DialogScriptStatus(LPSTR message, DWORD size, UINT* pending) {
    Guard guard(Lock());
    Script& s = TheScript();
    if (message != nullptr && size > 0) {
        CopyOut(s.message, message, size);
    }
    // Counts only the lines that would do something, leaving out blanks and comments. A caller can
    // thus tell a script that was used up from one that stopped early.
    if (pending != nullptr) {
        UINT n = 0;
        for (size_t i = s.next; i < s.lines.size(); ++i) {
            Line probe{i + 1, s.lines[i], 0};
            std::string first = Word(probe);
            n += !first.empty() && first[0] != '#' ? 1u : 0u;
        }
        *pending = n;
    }
    return s.failed ? FALSE : TRUE;
}

} // extern "C"
