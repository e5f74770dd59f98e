// terminal.cpp: the terminal front end's session and input: the ncurses screen is
// set up when the outermost dialog opens and restored when it ends, at exit, and
// on SIGINT, SIGTERM and SIGHUP (which are then delivered as before). Keys and
// mouse clicks go to the innermost dialog; the layout is in terminal.h.
//
// Keys: Tab, Shift-Tab, arrows, Space, Enter, Escape, Alt+letter (and a plain
// letter when the focus is not in an edit field) for mnemonics; in an edit field
// printable characters, Backspace, Delete, Home, End; on a combo box Space, F4 or
// Alt+Down open the list, where the arrows, Page Up/Down, Home and End move, Enter
// chooses and Escape closes it. A mouse press clicks the control under it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <curses.h>

#include "terminal.h"

namespace w32::user::term {

// Turns dialog units into cells, 4 units to a column and 8 to a row, rounded up, plus 2 for the
// frame. A dialog of 120 x 46 units becomes 32 x 8 cells and, on a screen of 24 lines and 80
// columns, starts at row 7, column 24. One screen line is left out of the centring.
Box DialogBox(const Window& d, int lines, int cols) {
    Box b;
    b.width = (d.duCx + 3) / 4 + 2;
    b.height = (d.duCy + 7) / 8 + 2;
    b.row = (lines - 1 - b.height) / 2;
    b.col = (cols - b.width) / 2;
    // A dialog larger than the screen begins at the top left corner and runs off the other sides.
    b.row = b.row < 0 ? 0 : b.row;
    b.col = b.col < 0 ? 0 : b.col;
    return b;
}

// Gives the cells of a control relative to the inside of the frame, or false when there is nothing
// to show. A button at 40, 24 of 40 x 14 units gets column 10, width 10 and row (24 + 7) / 8 = 3.
bool ControlBox(const Window& c, Box& out) {
    if (c.duCx <= 0 || c.duCy <= 0) {
        return false;
    }
    out.col = (c.duX + 2) / 4;
    out.width = (c.duCx + 2) / 4;
    if (c.kind == Kind::Button && ButtonType(c) == BS_GROUPBOX) {
        // The top edge is rounded up and the size follows from the far edges, so the box keeps
        // enclosing its controls. With duY 7 and duCy 40 the top is row 1 and the height 5. A
        // frame needs at least two cells each way.
        out.row = (c.duY + 7) / 8;
        out.height = (c.duY + c.duCy - 1) / 8 - out.row + 1;
        out.width = (c.duX + c.duCx + 2) / 4 - out.col;
        return out.height >= 2 && out.width >= 2;
    }
    // A combo box's height includes its list; its closed part is one line.
    const int cy = c.kind == Kind::Combo ? 12 : c.duCy;
    out.row = (c.duY + cy / 2) / 8;
    out.height = 1;
    // A static taller than one text line keeps all its rows: at 8 with height 16 it starts in row
    // 1 and takes 2 rows.
    if (c.kind == Kind::Static && c.duCy > 8) {
        out.row = (c.duY + 4) / 8;
        out.height = (c.duCy + 7) / 8;
    }
    out.width = out.width < 1 ? 1 : out.width;
    return true;
}

// Places the open list just below the closed part, with 2 rows for its frame. A combo box 60 units
// high has room for (60 - 12) / 8 = 6 entries; the minimum is 3, but no more rows than entries are
// shown, and one row when there are none.
Box ListBox(const Window& combo, int highlight, int& first) {
    Box b;
    ControlBox(combo, b);
    int shown = (combo.duCy - 12) / 8;
    shown = shown < 3 ? 3 : shown;
    const int count = static_cast<int>(combo.items.size());
    shown = count < shown ? (count > 0 ? count : 1) : shown;
    // Scrolls just far enough to keep the highlight on the last row: with 6 rows and highlight 7,
    // the first entry shown is 2.
    first = highlight >= shown ? highlight - shown + 1 : 0;
    b.row += 1;
    b.height = shown + 2;
    return b;
}

// Removes the mnemonic marks and reports where the underlined letter stands in the result: "&Yes"
// gives "Yes" and 0. A doubled mark gives one plain &, a mark at the very end is kept, and only
// the first mnemonic counts.
std::string Label(const std::string& text, size_t& mnemonic) {
    std::string out;
    mnemonic = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&' && mnemonic == std::string::npos) {
                mnemonic = out.size();
            }
        }
        out += text[i];
    }
    return out;
}

} // namespace w32::user::term

namespace w32::user {
namespace {

using term::Box;

// A null screen means that no terminal session is running. The three saved actions are valid only
// while one is.
struct Session {
    SCREEN* screen = nullptr;
    bool exitHook = false;
    struct sigaction oldInt {
    }, oldTerm{}, oldHup{};
};

Session& TheSession() {
    static Session session;
    return session;
}

// Runs both when the outermost dialog ends and at exit; clearing the screen pointer makes a second
// call do nothing.
void Restore() {
    Session& s = TheSession();
    if (s.screen != nullptr) {
        endwin();
        delscreen(s.screen);
        s.screen = nullptr;
        sigaction(SIGINT, &s.oldInt, nullptr);
        sigaction(SIGTERM, &s.oldTerm, nullptr);
        sigaction(SIGHUP, &s.oldHup, nullptr);
    }
}

void OnSignal(int sig) {
    // Restore the terminal, then let the signal do what it did before.
    if (TheSession().screen != nullptr) {
        endwin();
    }
    Session& s = TheSession();
    const struct sigaction& old = sig == SIGINT ? s.oldInt : sig == SIGTERM ? s.oldTerm : s.oldHup;
    // The earlier action is put back before the signal is raised again, otherwise this handler
    // would be entered once more.
    sigaction(sig, &old, nullptr);
    raise(sig);
}

bool Start() {
    Session& s = TheSession();
    if (s.screen != nullptr) {
        return true;
    }
    // The handlers from before ncurses (which installs its own in newterm) are the
    // ones a signal is handed on to.
    sigaction(SIGINT, nullptr, &s.oldInt);
    sigaction(SIGTERM, nullptr, &s.oldTerm);
    sigaction(SIGHUP, nullptr, &s.oldHup);
    // Unlike initscr, newterm returns null on failure instead of ending the process, so the caller
    // can still report an error.
    s.screen = newterm(nullptr, stdout, stdin);
    if (s.screen == nullptr) {
        std::fputs("the terminal cannot be used for the dialog (check TERM)\n", stderr);
        return false;
    }
    set_term(s.screen);
    // The exit hook is registered once for the process, however many sessions follow.
    if (!s.exitHook) {
        std::atexit(Restore);
        s.exitHook = true;
    }
    // Installed after newterm so that these handlers replace the ones ncurses has just set.
    struct sigaction act {};
    act.sa_handler = OnSignal;
    sigemptyset(&act.sa_mask);
    sigaction(SIGINT, &act, nullptr);
    sigaction(SIGTERM, &act, nullptr);
    sigaction(SIGHUP, &act, nullptr);
    cbreak();
    noecho();
    // Without this, ncurses would turn the carriage return of the Enter key into a newline.
    nonl();
    keypad(stdscr, TRUE);
    // ncurses waits this many milliseconds for the rest of a key sequence after an Escape byte, so
    // a lone Escape is reported without a long delay.
    set_escdelay(25);
    mousemask(BUTTON1_PRESSED | BUTTON1_CLICKED, nullptr);
    // Turns off the wait that tells a click from a press, so a press is reported at once.
    mouseinterval(0);
    return true;
}

void EditKey(Window& e, int ch) {
    const HWND edit = e.handle;
    if (ch == KEY_LEFT) {
        e.caret = e.caret > 0 ? e.caret - 1 : 0;
    } else if (ch == KEY_RIGHT) {
        e.caret = e.caret < e.text.size() ? e.caret + 1 : e.caret;
    } else if (ch == KEY_HOME) {
        e.caret = 0;
    } else if (ch == KEY_END) {
        e.caret = e.text.size();
    } else if (ch == KEY_BACKSPACE || ch == 127 || ch == 8) {
        if (e.caret > 0) {
            // The caret moves back first: at position 3, the character at index 2 goes and the
            // caret ends at 2.
            e.text.erase(--e.caret, 1);
            Notify(e, EN_CHANGE);
        }
    } else if (ch == KEY_DC) {
        if (e.caret < e.text.size()) {
            e.text.erase(e.caret, 1);
            Notify(e, EN_CHANGE);
        }
    } else if (ch >= 32 && ch < 256 && ch != 127) {
        if ((e.style & ES_NUMBER) != 0 && (ch < '0' || ch > '9')) {
            return;
        }
        // A full field keeps its text and tells the dialog with EN_MAXTEXT instead of EN_CHANGE.
        if (e.text.size() >= e.limit) {
            Notify(e, EN_MAXTEXT);
            return;
        }
        char c = static_cast<char>(ch);
        if ((e.style & ES_UPPERCASE) != 0 && c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if ((e.style & ES_LOWERCASE) != 0 && c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        // The string's insert throws when the position is past the end, so the caret is brought
        // back first.
        if (e.caret > e.text.size()) {
            e.caret = e.text.size();
        }
        e.text.insert(e.caret++, 1, c);
        if (Window* again = FindQuiet(edit); again != nullptr) {
            Notify(*again, EN_CHANGE);
        }
    }
}

// A combo of 0 means that no list is open. Each RunTerminal call has its own, so a nested dialog
// starts with its lists closed.
struct List {
    HWND combo = 0;
    int highlight = -1;
};

void OpenList(List& list, Window& combo) {
    list.combo = combo.handle;
    // With nothing selected, the highlight starts at the first entry.
    list.highlight = combo.selection >= 0 ? combo.selection : 0;
    combo.dropped = true;
}

// The list is reset and the combo box marked closed before the choice is passed on, so whatever
// UserSelect sets off finds no open list. The range test also covers an empty combo box, where the
// highlight is 0 but there is nothing to choose.
void CloseList(List& list, bool choose) {
    Window* c = FindQuiet(list.combo);
    const HWND combo = list.combo;
    const int pick = list.highlight;
    list = List();
    if (c == nullptr) {
        return;
    }
    c->dropped = false;
    if (choose && pick >= 0 && pick < static_cast<int>(c->items.size())) {
        UserSelect(combo, pick);
    }
}

// A key while a combo box's list is open.
void ListKey(List& list, int ch) {
    Window* c = FindQuiet(list.combo);
    const int n = c != nullptr ? static_cast<int>(c->items.size()) : 0;
    // A reference into the list, so the moves below change the highlight directly. Nothing is
    // selected until the list is closed with a choice.
    int& h = list.highlight;
    switch (ch) {
    case KEY_UP:
        h = h > 0 ? h - 1 : 0;
        break;
    case KEY_DOWN:
        h = h + 1 < n ? h + 1 : h;
        break;
    case KEY_PPAGE:
        h = h > 5 ? h - 5 : 0;
        break;
    case KEY_NPAGE:
        // Stops at the last entry: with 8 entries, Page Down from 5 goes to 7.
        h = h + 5 < n ? h + 5 : (n > 0 ? n - 1 : 0);
        break;
    case KEY_HOME:
        h = 0;
        break;
    case KEY_END:
        h = n > 0 ? n - 1 : 0;
        break;
    case '\r':
    case '\n':
    case KEY_ENTER:
    case ' ':
        CloseList(list, true);
        break;
    case 27:
    // Tab only closes the list; the focus stays where it is until the key is pressed again.
    case '\t':
    case KEY_BTAB:
        CloseList(list, false);
        break;
    default:
        break;
    }
}

// The control of the innermost dialog under a screen cell, or 0.
HWND Hit(const Window& d, int row, int col) {
    Box f = term::DialogBox(d, LINES, COLS);
    // Takes off the dialog's position and the frame, since ControlBox counts from the inside. For
    // a dialog at row 7, column 24, a click at row 11, column 35 becomes row 3, column 10.
    const int r = row - f.row - 1, c = col - f.col - 1;
    for (HWND h : d.children) {
        Window* w = FindQuiet(h);
        Box b;
        // Group boxes are passed over because they surround other controls and would take the
        // clicks meant for those.
        if (w == nullptr || (w->style & WS_VISIBLE) == 0 || !term::ControlBox(*w, b) ||
            (w->kind == Kind::Button && ButtonType(*w) == BS_GROUPBOX)) {
            continue;
        }
        int width = b.width;
        if (w->kind == Kind::Button && !IsPushButton(*w)) {
            size_t m = 0;
            // Buttons other than push buttons answer only as far as their label reaches, plus 3
            // cells, so "&Bold" gives 7 cells even if the control is wider.
            width = 3 + static_cast<int>(term::Label(w->text, m).size());
        }
        if (r >= b.row && r < b.row + b.height && c >= b.col && c < b.col + width) {
            return h;
        }
    }
    return 0;
}

void Mouse(HWND dialog, List& list) {
    MEVENT event{};
    if (getmouse(&event) != OK || (event.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED)) == 0) {
        return;
    }
    Window* d = FindQuiet(dialog);
    // An open list takes the click whatever lies under it: a click on an entry chooses it, and a
    // click elsewhere only closes the list.
    if (list.combo != 0) {
        Window* c = FindQuiet(list.combo);
        if (c != nullptr && d != nullptr) {
            Box f = term::DialogBox(*d, LINES, COLS);
            int first = 0;
            Box l = term::ListBox(*c, list.highlight, first);
            // Two frames are taken off here, the dialog's and the list's own. With the first shown
            // entry 2, a click on row 3 of the list picks entry 5.
            const int r = event.y - f.row - 1 - l.row - 1, col = event.x - f.col - 1 - l.col;
            if (r >= 0 && r < l.height - 2 && col >= 0 && col < l.width) {
                list.highlight = first + r;
                CloseList(list, true);
                return;
            }
        }
        CloseList(list, false);
        return;
    }
    if (d == nullptr) {
        return;
    }
    HWND hit = Hit(*d, event.y, event.x);
    Window* w = FindQuiet(hit);
    if (w == nullptr || !VisibleAndEnabled(*w)) {
        return;
    }
    if (w->kind == Kind::Combo) {
        ClickControl(hit);
        OpenList(list, *w);
        return;
    }
    ClickControl(hit);
    // Looked up again because the click may have run dialog code that removed the field.
    if (Window* e = FindQuiet(hit); e != nullptr && e->kind == Kind::Edit) {
        Box b, f = term::DialogBox(*d, LINES, COLS);
        term::ControlBox(*e, b);
        size_t at = static_cast<size_t>(event.x - f.col - 1 - b.col);
        // A click past the end of the text puts the caret behind the last character.
        e->caret = at < e->text.size() ? at : e->text.size();
    }
}

void OnKey(HWND dialog, int ch, List& list) {
    if (list.combo != 0) {
        ListKey(list, ch);
        return;
    }
    Window* d = FindQuiet(dialog);
    if (d == nullptr) {
        return;
    }
    Window* f = FindQuiet(d->focus);
    const bool inEdit = f != nullptr && f->kind == Kind::Edit;
    const bool onCombo = f != nullptr && f->kind == Kind::Combo;
    if (ch == 27) {
        // Alt with a key arrives as Escape followed by that key, so a second key is awaited for 60
        // milliseconds. If none comes it was Escape itself. The call with -1 makes reads wait
        // without limit again, as the main loop expects.
        timeout(60);
        int next = getch();
        timeout(-1);
        if (next == ERR) {
            PressKey(dialog, user::Key::Escape);
        } else if (next == KEY_DOWN && onCombo) {
            OpenList(list, *f);
        } else if (next > 0 && next < 128) {
            Mnemonic(dialog, static_cast<char>(next));
        }
        return;
    }
    // These keys act on the dialog even from an edit field. Left, Right and Space come after the
    // test for an edit field, because there they belong to the text.
    switch (ch) {
    case '\t':
        PressKey(dialog, user::Key::Tab);
        return;
    case KEY_BTAB:
        PressKey(dialog, user::Key::ShiftTab);
        return;
    case '\r':
    case '\n':
    case KEY_ENTER:
        PressKey(dialog, user::Key::Enter);
        return;
    case KEY_UP:
        PressKey(dialog, user::Key::Up);
        return;
    case KEY_DOWN:
        PressKey(dialog, user::Key::Down);
        return;
    case KEY_F(4):
        if (onCombo) {
            OpenList(list, *f);
        }
        return;
    default:
        break;
    }
    if (inEdit) {
        EditKey(*f, ch);
        return;
    }
    switch (ch) {
    case KEY_LEFT:
        PressKey(dialog, user::Key::Left);
        return;
    case KEY_RIGHT:
        PressKey(dialog, user::Key::Right);
        return;
    case ' ':
        if (onCombo) {
            OpenList(list, *f);
        } else {
            PressKey(dialog, user::Key::Space);
        }
        return;
    default:
        // Outside an edit field a plain letter works as a mnemonic without Alt.
        if (ch > 32 && ch < 127) {
            Mnemonic(dialog, static_cast<char>(ch));
        }
        return;
    }
}

} // namespace

// Returns false, before any input is read, when the terminal cannot be set up. Nested dialogs call
// this again and share the one screen.
bool RunTerminal(HWND dialog) {
    // Has to be read before Start, which sets the screen; only the call that opened the session
    // may close it.
    const bool outermost = TheSession().screen == nullptr;
    if (!Start()) {
        return false;
    }
    List list;
    for (;;) {
        Window* d = FindQuiet(dialog);
        if (d == nullptr || d->ended) {
            break;
        }
        // Everything is drawn anew before each key, which is why a resize needs no handling below.
        term::Draw(list.combo, list.highlight);
        int ch = getch();
        if (ch == ERR) {
            // Input has ended (the terminal went away): cancel rather than spin.
            PressKey(dialog, user::Key::Escape);
            // Escape may be refused by the dialog. With no more input it could never be closed, so
            // it is ended here with IDCANCEL.
            if ((d = FindQuiet(dialog)) != nullptr && !d->ended) {
                EndDialog(dialog, IDCANCEL);
            }
            break;
        }
        if (ch == KEY_MOUSE) {
            Mouse(dialog, list);
        } else if (ch != KEY_RESIZE) {
            OnKey(dialog, ch, list);
        }
    }
    if (outermost) {
        Restore();
    } else {
        // Removes the ended nested dialog from the screen while the outer one stays in use.
        term::Draw(0, -1);
    }
    return true;
}

} // namespace w32::user
