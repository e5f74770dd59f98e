// terminal.h: the terminal front end's layout, shared by its drawing and its input
// (terminal_draw.cpp, terminal.cpp).
//
// Scale: a character cell is 4 dialog units wide and 8 high. A control's column is
// its x rounded to the nearest cell, (x + 2) / 4, and its width (cx + 2) / 4 cells.
// A control with text sits on the row that holds its vertical middle,
// (y + cy / 2) / 8. A group box's top border takes the first row that starts at or
// below its top, (y + 7) / 8, and its bottom border the row that holds its last
// unit, (y + cy - 1) / 8, so that boxes 2 units apart stay on separate rows. Radio
// buttons draw as "( )Text" / "(*)Text" and check boxes as "[ ]Text" / "[x]Text"
// without a blank after the mark, which keeps the neighbouring buttons of the
// templates apart at this scale. A dialog is centred on the terminal with a
// one-cell frame that carries its caption; the last line shows the keys.
#pragma once

#include <string>

#include "window.h"

namespace w32::user::term {

struct Box {
    int row = 0, col = 0, width = 0, height = 0;
};

// The dialog's frame on the screen (frame included); the client area starts one
// cell in.
Box DialogBox(const Window& dialog, int lines, int cols);
// The cells of a control relative to the client area; false when it has no size.
bool ControlBox(const Window& control, Box& out);
// The list of an open combo box relative to the client area, and its first shown
// entry for the highlighted one.
Box ListBox(const Window& combo, int highlight, int& first);
// A control's text without the mnemonic marker, and the marked letter's position
// (npos: none).
std::string Label(const std::string& text, size_t& mnemonic);

// Draws every open dialog, innermost last; the open list of combo (0: none) with
// highlight. Places the cursor in the focused edit field.
void Draw(HWND combo, int highlight);

} // namespace w32::user::term
