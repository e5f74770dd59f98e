// terminal_draw.cpp: drawing the open dialogs with ncurses (the layout rules are in
// terminal.h). Only ASCII is drawn, so a screen capture reads the same in every
// locale. The focused control is drawn in reverse video, disabled ones dim,
// mnemonic letters underlined; the default push button is "[[ OK ]]".
#include <curses.h>

#include "terminal.h"

namespace w32::user::term {
namespace {

// Rebuilds the whole screen from the window records on each call of Draw, which goes through the
// open dialogs from the outermost inwards so that inner ones cover outer ones. Each dialog is
// blanked, framed and then filled by DrawControl, which picks a drawing by control kind; an open
// combo list goes on top. Text passes through Put, which clips at maxCol, the last column it may
// write. Nothing here changes a window record: the only state written is curses' screen, and it
// shows at the closing refresh.
void Put(int row, int col, const std::string& text, int maxCol, attr_t attr = A_NORMAL) {
    for (size_t i = 0; i < text.size(); ++i) {
        int c = col + static_cast<int>(i);
        if (c > maxCol) {
            break;
        }
        mvaddch(row, c, static_cast<chtype>(static_cast<unsigned char>(text[i])) | attr);
    }
}

// A label with its mnemonic letter underlined.
void PutLabel(int row, int col, const std::string& text, int maxCol, attr_t attr) {
    size_t mnemonic = std::string::npos;
    std::string label = Label(text, mnemonic);
    Put(row, col, label, maxCol, attr);
    // The letter is written a second time over the plain label. mvaddch does not know maxCol, so
    // Put's clipping has to be repeated here.
    if (mnemonic != std::string::npos && col + static_cast<int>(mnemonic) <= maxCol) {
        mvaddch(row, col + static_cast<int>(mnemonic),
                static_cast<chtype>(static_cast<unsigned char>(label[mnemonic])) | attr |
                    A_UNDERLINE);
    }
}

void Frame(const Box& b, const std::string& title, bool titleIsLabel) {
    const int right = b.col + b.width - 1, bottom = b.row + b.height - 1;
    for (int c = b.col; c <= right; ++c) {
        mvaddch(b.row, c, '-');
        mvaddch(bottom, c, '-');
    }
    for (int r = b.row; r <= bottom; ++r) {
        mvaddch(r, b.col, '|');
        mvaddch(r, right, '|');
    }
    // Both edge loops also write the corner cells, so the corners have to come last. The title
    // then starts two cells in and stops before the right corner: a box at column 10 of width 20
    // has its title in columns 12 to 28.
    mvaddch(b.row, b.col, '+');
    mvaddch(b.row, right, '+');
    mvaddch(bottom, b.col, '+');
    mvaddch(bottom, right, '+');
    if (!title.empty()) {
        if (titleIsLabel) {
            PutLabel(b.row, b.col + 2, title, right - 1, A_NORMAL);
        } else {
            Put(b.row, b.col + 2, title, right - 1);
        }
    }
}

// Cuts or pads with blanks to exactly width characters; zero or a negative width, as from a very
// narrow combo box, gives an empty string.
std::string Fit(const std::string& text, int width) {
    std::string out = text.substr(0, static_cast<size_t>(width > 0 ? width : 0));
    out.resize(static_cast<size_t>(width > 0 ? width : 0), ' ');
    return out;
}

// A focused push button takes over the default mark; otherwise the button that DefaultId names has
// it. 0 matches no control, so then no button is marked.
HWND ShownDefault(const Window& d) {
    Window* f = FindQuiet(d.focus);
    if (f != nullptr && IsPushButton(*f)) {
        return f->handle;
    }
    Window* b = Child(d, DefaultId(d));
    return b != nullptr && IsPushButton(*b) ? b->handle : 0;
}

// row0 and col0 are the screen cell of the client area's origin, to which the control's own box is
// relative. maxCol is the last column inside the dialog's frame.
void DrawControl(const Window& d, const Window& c, int row0, int col0, int maxCol, HWND def) {
    Box b;
    if ((c.style & WS_VISIBLE) == 0 || !ControlBox(c, b)) {
        return;
    }
    const int row = row0 + b.row, col = col0 + b.col;
    attr_t attr = (c.style & WS_DISABLED) != 0 ? A_DIM : A_NORMAL;
    if (d.focus == c.handle) {
        attr |= A_REVERSE;
    }
    switch (c.kind) {
    case Kind::Static: {
        size_t start = 0;
        int r = row;
        std::string text = c.text;
        for (;;) {
            size_t end = text.find('\n', start);
            // substr takes npos as "to the end", so the last line needs no length. "Name:\nAge:"
            // gives 5 characters from 0, then the rest from 6.
            std::string line = text.substr(start, end == std::string::npos ? end : end - start);
            if ((c.style & SS_NOPREFIX) != 0) {
                Put(r, col, line, maxCol, attr);
            } else {
                size_t m = 0;
                // The width is measured without the mnemonic marker, which takes no cell. "&Name"
                // centred in 20 cells counts as 4 and shifts by 8.
                int shift = 0, width = static_cast<int>(Label(line, m).size());
                if ((c.style & 3u) == SS_CENTER) {
                    shift = (b.width - width) / 2;
                } else if ((c.style & 3u) == SS_RIGHT) {
                    shift = b.width - width;
                }
                // A line wider than its box gives a negative shift; it then starts at the left
                // edge.
                PutLabel(r, col + (shift > 0 ? shift : 0), line, maxCol, attr);
            }
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
            ++r;
        }
        return;
    }
    case Kind::Button: {
        const uint32_t type = ButtonType(c);
        if (type == BS_GROUPBOX) {
            // Only the outline is drawn, so controls inside the box survive even when they come
            // earlier in template order.
            Frame(Box{row0 + b.row, col0 + b.col, b.width, b.height}, c.text, true);
            return;
        }
        if (IsRadio(c) || type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
            type == BS_AUTO3STATE) {
            const bool radio = IsRadio(c);
            const char mark = c.check == BST_CHECKED         ? (radio ? '*' : 'x')
                              : c.check == BST_INDETERMINATE ? '?'
                                                             : ' ';
            std::string box = radio ? std::string("(") + mark + ")" : std::string("[") + mark + "]";
            Put(row, col, box, maxCol, attr);
            PutLabel(row, col + 3, c.text, maxCol, attr);
            return;
        }
        size_t m = 0;
        // Label is needed here for the width alone; PutLabel gets the raw text again, because it
        // must find the marked letter itself.
        const std::string label = Label(c.text, m);
        const bool isDefault = c.handle == def;
        const int w = static_cast<int>(label.size());
        const int pad = isDefault ? 2 : 1;
        // The blanks inside the brackets are dropped when they do not fit. A default "OK" needs 2
        // + 4 + 2 = 8 cells for "[[ OK ]]"; in 7 cells it becomes "[[OK]]".
        const bool roomy = b.width >= w + 2 * pad + 2;
        std::string open = isDefault ? "[[" : "[", close = isDefault ? "]]" : "]";
        if (roomy) {
            open += " ";
            close = " " + close;
        }
        const int total = w + static_cast<int>(open.size() + close.size());
        const int at = col + (b.width > total ? (b.width - total) / 2 : 0);
        Put(row, at, open, maxCol, attr);
        PutLabel(row, at + static_cast<int>(open.size()), c.text, maxCol, attr);
        Put(row, at + static_cast<int>(open.size()) + w, close, maxCol, attr);
        return;
    }
    case Kind::Edit: {
        // The mask keeps the text's length, so the caret and scroll arithmetic below holds for
        // passwords too.
        std::string shown = (c.style & ES_PASSWORD) != 0 ? std::string(c.text.size(), '*') : c.text;
        size_t first = 0;
        if (c.caret >= static_cast<size_t>(b.width) && b.width > 0) {
            // Scrolls just far enough to put the caret in the last cell: with width 10 and caret
            // 14 the first character shown is 5. Draw limits its cursor offset to b.width - 1 to
            // match.
            first = c.caret - static_cast<size_t>(b.width) + 1;
        }
        // substr throws when the start lies beyond the end, hence the limit.
        shown = shown.substr(first < shown.size() ? first : shown.size());
        shown.resize(static_cast<size_t>(b.width > 0 ? b.width : 0), '_');
        Put(row, col, shown.substr(0, static_cast<size_t>(b.width)), maxCol, attr);
        return;
    }
    case Kind::Combo: {
        std::string text =
            c.selection >= 0 ? c.items[static_cast<size_t>(c.selection)] : std::string();
        // The brackets, the blank and the arrow take 4 cells; the entry gets the rest. A selection
        // of -1 leaves it blank.
        Put(row, col, std::string("[").append(Fit(text, b.width - 4)).append(" v]"), maxCol, attr);
        return;
    }
    default:
        Put(row, col, Fit("<" + c.className + ">", b.width), maxCol, attr);
        return;
    }
}

void DrawList(const Window& combo, int highlight, int row0, int col0) {
    int first = 0;
    Box l = ListBox(combo, highlight, first);
    const int top = row0 + l.row, left = col0 + l.col;
    Frame(Box{top, left, l.width, l.height}, "", false);
    // Two rows of the height belong to the border. highlight is an index into items, not a row, so
    // it is compared after first is added: with first 3, row 0 shows item 3.
    for (int i = 0; i < l.height - 2; ++i) {
        size_t item = static_cast<size_t>(first + i);
        if (item >= combo.items.size()) {
            break;
        }
        attr_t attr = static_cast<int>(item) == highlight ? A_REVERSE : A_NORMAL;
        Put(top + 1 + i, left + 1, Fit(combo.items[item], l.width - 2), left + l.width - 2, attr);
    }
}

} // namespace

void Draw(HWND combo, int highlight) {
    erase();
    int cursorRow = -1, cursorCol = -1;
    bool tooSmall = false;
    for (HWND handle : OpenDialogs()) {
        Window* d = FindQuiet(handle);
        if (d == nullptr) {
            continue;
        }
        const Box f = DialogBox(*d, LINES, COLS);
        // Frame draws only the outline; without this fill the dialog beneath would show through.
        for (int r = f.row; r < f.row + f.height; ++r) {
            Put(r, f.col, std::string(static_cast<size_t>(f.width), ' '), COLS - 1);
        }
        Frame(f, d->text.empty() ? std::string() : " " + d->text + " ", false);
        const int row0 = f.row + 1, col0 = f.col + 1, maxCol = f.col + f.width - 2;
        const HWND def = ShownDefault(*d);
        for (HWND h : d->children) {
            if (Window* c = FindQuiet(h); c != nullptr) {
                DrawControl(*d, *c, row0, col0, maxCol, def);
            }
        }
        // Forgets the cursor of the dialog underneath, so that an outer edit field cannot keep it
        // when the inner focus is elsewhere.
        cursorRow = -1;
        if (Window* e = FindQuiet(d->focus); e != nullptr && e->kind == Kind::Edit) {
            Box b;
            if (ControlBox(*e, b)) {
                int offset = static_cast<int>(e->caret);
                offset = offset >= b.width ? b.width - 1 : offset;
                cursorRow = row0 + b.row;
                cursorCol = col0 + b.col + offset;
            }
        }
        // Drawn after all controls of the combo's own dialog, because the list overlaps those
        // below it.
        if (Window* c = FindQuiet(combo); c != nullptr && c->parent == handle) {
            DrawList(*c, highlight, row0, col0);
        }
        // The last line is kept for the keys, so on 24 lines a dialog may use rows 0 to 22. One
        // dialog that does not fit is enough for the message.
        tooSmall = tooSmall || f.row + f.height > LINES - 1 || f.width > COLS;
    }
    Put(LINES - 1, 0,
        tooSmall ? "The terminal is too small for this dialog."
                 : "Tab/Shift-Tab: move  Arrows: in a group  Space/Enter: press  Esc: cancel",
        COLS - 1, tooSmall ? A_BOLD : A_DIM);
    // Every mvaddch moves the cursor, so it is placed after the last drawing call.
    if (cursorRow >= 0) {
        curs_set(1);
        move(cursorRow, cursorCol);
    } else {
        curs_set(0);
    }
    refresh();
}

} // namespace w32::user::term
