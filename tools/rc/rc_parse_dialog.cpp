// rc_parse_dialog.cpp: DIALOG statements and their controls.
//
//   name DIALOG [memory flags] x, y, cx, cy
//   [STYLE style] [EXSTYLE style] [CAPTION "text"] [FONT points, "typeface"]
//   BEGIN controls END
//
// The dialog's style defaults to WS_POPUP | WS_BORDER | WS_SYSMENU; STYLE
// replaces it; CAPTION adds WS_CAPTION and FONT adds DS_SETFONT. Every control
// starts from WS_CHILD | WS_VISIBLE plus its statement's default style (table
// below); a style written in the statement is combined with that, NOT removing
// bits. Forms:
//   LTEXT "text", id, x, y, cx, cy [, style [, exstyle]]   (text statements)
//   EDITTEXT id, x, y, cx, cy [, style [, exstyle]]         (no text)
//   CONTROL "text", id, class, style, x, y, cx, cy [, exstyle]
#include <array>
#include <cctype>

#include "rc_parse.h"
#include "rc_parser.h"

namespace rc {
namespace {

// Reads one DIALOG statement into an rc::Dialog and appends it to the script. Parser::Dialog first
// rejects a name or id already in use, then reads the position, the optional header statements in
// any order, and the controls up to END. DialogControl handles one control per call: CONTROL
// spells out its class and style, while the other keywords take theirs from kControlStatements.
// Styles are built up as bit masks, with the script's own items applied on top of a base by Style.
constexpr uint32_t kWsPopup = 0x80000000u;
constexpr uint32_t kWsChild = 0x40000000u;
constexpr uint32_t kWsVisible = 0x10000000u;
constexpr uint32_t kWsCaption = 0x00C00000u;
constexpr uint32_t kWsBorder = 0x00800000u;
constexpr uint32_t kWsSysMenu = 0x00080000u;
constexpr uint32_t kWsGroup = 0x00020000u;
constexpr uint32_t kWsTabStop = 0x00010000u;
constexpr uint32_t kDsSetFont = 0x40u;

// One row per shorthand keyword. hasText tells DialogControl whether a string and a comma come
// before the id; the other fields are read in the same order for each row.
struct ControlStatement {
    const char* keyword;
    const char* className;
    uint32_t defaultStyle;
    bool hasText;
};

// List boxes and scroll bars have no row, so a script can create them only through CONTROL. A new
// row needs an upper-case keyword, because IsKeyword folds only the script's word.
constexpr auto kControlStatements = std::to_array<ControlStatement>({
    {"LTEXT", "STATIC", 0x0 /*SS_LEFT*/ | kWsGroup, true},
    {"RTEXT", "STATIC", 0x2 /*SS_RIGHT*/ | kWsGroup, true},
    {"CTEXT", "STATIC", 0x1 /*SS_CENTER*/ | kWsGroup, true},
    {"GROUPBOX", "BUTTON", 0x7 /*BS_GROUPBOX*/, true},
    {"PUSHBUTTON", "BUTTON", 0x0 /*BS_PUSHBUTTON*/ | kWsTabStop, true},
    {"DEFPUSHBUTTON", "BUTTON", 0x1 /*BS_DEFPUSHBUTTON*/ | kWsTabStop, true},
    {"RADIOBUTTON", "BUTTON", 0x4 /*BS_RADIOBUTTON*/ | kWsTabStop, true},
    {"AUTORADIOBUTTON", "BUTTON", 0x9 /*BS_AUTORADIOBUTTON*/ | kWsTabStop, true},
    {"CHECKBOX", "BUTTON", 0x2 /*BS_CHECKBOX*/ | kWsTabStop, true},
    {"AUTOCHECKBOX", "BUTTON", 0x3 /*BS_AUTOCHECKBOX*/ | kWsTabStop, true},
    {"EDITTEXT", "EDIT", 0x0 /*ES_LEFT*/ | kWsBorder | kWsTabStop, false},
    {"COMBOBOX", "COMBOBOX", 0x1 /*CBS_SIMPLE*/ | kWsTabStop, false},
});

constexpr std::array kClassKeywords = {"BUTTON",   "EDIT",    "STATIC",
                                       "COMBOBOX", "LISTBOX", "SCROLLBAR"};

std::string Upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

} // namespace

// The parameter is written rc::Dialog because inside Parser the plain name means the member
// function. A control is added only once it has been read in full.
void Parser::DialogControl(rc::Dialog& dialog) {
    Token keyword = Next();
    Control control;
    uint32_t base = kWsChild | kWsVisible;
    if (IsKeyword(keyword, "CONTROL")) {
        control.text = ExpectString("the control's text");
        Expect(Tok::Comma, "','");
        control.id = Id16("control id");
        Expect(Tok::Comma, "','");
        Token cls = Next();
        // Both spellings end up in upper case: "Button" in quotes is folded here, and a bare
        // Button takes the spelling of the list below.
        if (cls.kind == Tok::String && !cls.text.empty()) {
            control.className = Upper(cls.text);
        } else {
            for (const char* name : kClassKeywords) {
                if (IsKeyword(cls, name)) {
                    control.className = name;
                }
            }
            // An empty quoted class also ends here, since a String token matches no keyword.
            if (control.className.empty()) {
                Unexpected(cls, "a control class");
            }
        }
        Expect(Tok::Comma, "','");
        // The style is required in this form and comes before the coordinates, unlike in the
        // shorthand statements.
        control.style = Style(base);
        Expect(Tok::Comma, "','");
        control.x = Coordinate("x");
        Expect(Tok::Comma, "','");
        control.y = Coordinate("y");
        Expect(Tok::Comma, "','");
        control.cx = Coordinate("width");
        Expect(Tok::Comma, "','");
        control.cy = Coordinate("height");
        if (TakeComma()) {
            control.exStyle = Style(0);
        }
    } else {
        const ControlStatement* statement = nullptr;
        for (const ControlStatement& row : kControlStatements) {
            if (IsKeyword(keyword, row.keyword)) {
                statement = &row;
            }
        }
        // The end of the file gets its own message, which points at the missing END.
        if (statement == nullptr) {
            if (keyword.kind == Tok::End) {
                Unexpected(keyword, "END of DIALOG");
            }
            Unexpected(keyword, "a control statement or END");
        }
        control.className = statement->className;
        if (statement->hasText) {
            control.text = ExpectString("the control's text");
            Expect(Tok::Comma, "','");
        }
        control.id = Id16("control id");
        Expect(Tok::Comma, "','");
        control.x = Coordinate("x");
        Expect(Tok::Comma, "','");
        control.y = Coordinate("y");
        Expect(Tok::Comma, "','");
        control.cx = Coordinate("width");
        Expect(Tok::Comma, "','");
        control.cy = Coordinate("height");
        // EDITTEXT, for example, gets 0x50000000 | 0x00810000 = 0x50810000.
        control.style = base | statement->defaultStyle;
        if (TakeComma()) {
            // The defaults serve as the base, so written items add to them and NOT can remove
            // them: LTEXT starts at 0x50020000, and "NOT WS_GROUP" leaves 0x50000000.
            control.style = Style(control.style);
            // An extended style can follow only a written style, as the position of the comma is
            // all that tells them apart.
            if (TakeComma()) {
                control.exStyle = Style(0);
            }
        }
    }
    // A Win32 dialog template counts its controls in 16 bits, so 65535 is the most a dialog can
    // hold.
    if (dialog.controls.size() >= UINT16_MAX) {
        Fail(keyword.line, "too many controls");
    }
    dialog.controls.push_back(std::move(control));
}

void Parser::Dialog(const std::string& name, uint16_t id, int line) {
    // Names are compared ignoring case, and ids only between dialogs without a name, so a named
    // and a numbered dialog never clash.
    for (const rc::Dialog& other : script->dialogs) {
        bool same =
            name.empty() ? other.name.empty() && other.id == id : Upper(other.name) == Upper(name);
        if (same) {
            Fail(line, "dialog " + (name.empty() ? std::to_string(id) : name) + " defined twice");
        }
    }
    rc::Dialog dialog;
    dialog.name = name;
    dialog.id = id;
    // This gives 0x80880000, which stands unless a STYLE statement follows.
    dialog.style = kWsPopup | kWsBorder | kWsSysMenu;
    SkipMemoryFlags();
    dialog.x = Coordinate("x");
    Expect(Tok::Comma, "','");
    dialog.y = Coordinate("y");
    Expect(Tok::Comma, "','");
    dialog.cx = Coordinate("width");
    Expect(Tok::Comma, "','");
    dialog.cy = Coordinate("height");
    while (!PeekBegin()) {
        Token t = Next();
        if (IsKeyword(t, "STYLE")) {
            // The base is 0, so NOT can clear only bits set earlier in the same STYLE. If STYLE is
            // repeated, the last one counts.
            dialog.style = Style(0);
        } else if (IsKeyword(t, "EXSTYLE")) {
            dialog.exStyle = Style(0);
        } else if (IsKeyword(t, "CAPTION")) {
            dialog.hasCaption = true;
            dialog.caption = ExpectString("the caption text");
        } else if (IsKeyword(t, "FONT")) {
            // Kept for both checks below, so a bad size and an empty typeface are reported at the
            // line where the size starts.
            int fontLine = Peek().line;
            Value points = Expression();
            if (points.number < 1 || points.number > UINT16_MAX) {
                Fail(fontLine, "font size " + std::to_string(points.number) + " out of range");
            }
            dialog.pointSize = static_cast<uint16_t>(points.number);
            Expect(Tok::Comma, "','");
            dialog.font = ExpectString("the typeface");
            if (dialog.font.empty()) {
                Fail(fontLine, "empty typeface");
            }
            dialog.hasFont = true;
        } else if (t.kind == Tok::Identifier &&
                   (IsKeyword(t, "MENU") || IsKeyword(t, "CLASS") || IsKeyword(t, "LANGUAGE") ||
                    IsKeyword(t, "CHARACTERISTICS") || IsKeyword(t, "VERSION"))) {
            Fail(t.line, "unsupported dialog statement '" + t.text + "'");
        } else {
            Unexpected(t, "STYLE, EXSTYLE, CAPTION, FONT or BEGIN");
        }
    }
    Next();
    // Added after the loop because a STYLE written after CAPTION or FONT would otherwise wipe
    // these bits. With both statements the default becomes 0x80C80040. An empty caption still
    // counts, as the flag is tested and not the text.
    if (dialog.hasCaption) {
        dialog.style |= kWsCaption;
    }
    if (dialog.hasFont) {
        dialog.style |= kDsSetFont;
    }
    // A missing END cannot loop forever: DialogControl fails on the End token.
    while (!PeekEnd()) {
        DialogControl(dialog);
    }
    Next();
    // Done last, so a dialog with a fault in it never reaches the script.
    script->dialogs.push_back(std::move(dialog));
}

} // namespace rc
