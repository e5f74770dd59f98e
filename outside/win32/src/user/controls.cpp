// controls.cpp: the class procedures of the standard controls: texts of every
// control, button check states, edit field limits, and the combo box's list.
//
// Combo box searches (CB_FINDSTRING, CB_FINDSTRINGEXACT, CB_SELECTSTRING) start at
// the entry after start, run to the end and wrap around up to start itself; a
// start of -1 or past the end searches the whole list from entry 0. Comparisons
// ignore ASCII case. A sorted combo box inserts after the entries that compare
// equal, so equal texts keep the order they were added in.
#include <cstring>
#include <new>

#include "window.h"

namespace w32::user {
namespace {

constexpr size_t kMaxEditLimit = 0x7FFFFFFEu;

// Narrows the entry count to int so that it can be compared with signed indexes, where -1 stands
// for no entry.
int Count(const Window& c) {
    return static_cast<int>(c.items.size());
}

// Returns the index of the first match, or CB_ERR for a null text, an empty list or no match. It
// changes nothing; CB_SELECTSTRING and WM_SETTEXT store the result in the selection themselves.
int Search(const Window& c, WPARAM start, const char* text, bool exact) {
    if (text == nullptr) {
        return CB_ERR;
    }
    const std::string wanted(text);
    const int n = Count(c);
    int from = static_cast<int>(static_cast<intptr_t>(start));
    // An unusable start becomes -1 so that the first step of the loop, k = 1, lands on entry 0.
    if (from < 0 || from >= n) {
        from = -1;
    }
    for (int k = 1; k <= n; ++k) {
        // The modulo makes the wrap. With 4 entries and a start of 2 the order is 3, 0, 1, 2, so
        // the start entry is tested last. With no entries the loop body is not reached, which also
        // keeps the division by n valid.
        int i = (from + k) % n;
        const std::string& item = c.items[static_cast<size_t>(i)];
        if (exact ? EqualNoCase(item, wanted) : StartsNoCase(item, wanted)) {
            return i;
        }
    }
    return CB_ERR;
}

// Strict ordering for the sorted insert: nonzero when a comes before b, zero when they are equal.
// Bytes are compared as unsigned char, so values above 0x7F sort after ASCII whatever the
// signedness of char. When one text is a prefix of the other the shorter comes first: "ab" is less
// than "ABC".
int LessNoCase(const std::string& a, const std::string& b) {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<unsigned char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<unsigned char>(y - 'A' + 'a');
        }
        if (x != y) {
            return x < y;
        }
    }
    return a.size() < b.size();
}

// Shared by CB_ADDSTRING and CB_INSERTSTRING. A negative index asks for the place to be chosen:
// the end, or the sorted position with CBS_SORT. An index equal to the count appends, a larger one
// fails with CB_ERR. The result is the index the entry got.
LRESULT Insert(Window& c, int index, const char* text) {
    if (text == nullptr) {
        return CB_ERR;
    }
    const int n = Count(c);
    if (index < 0) {
        index = n;
        if ((c.style & CBS_SORT) != 0) {
            index = 0;
            // Steps past entries that are less than or equal to the text and stops at the first
            // greater one. Adding "b" to "a", "B", "c" gives index 2. This linear walk assumes the
            // list is already in order, which explicit inserts can break.
            while (index < n && !LessNoCase(text, c.items[static_cast<size_t>(index)])) {
                ++index;
            }
        }
    }
    if (index > n) {
        return CB_ERR;
    }
    try {
        // items and itemData are parallel vectors under one index, so an insertion or removal in
        // one needs the same in the other. New entries start with item data 0.
        c.items.insert(c.items.begin() + index, std::string(text));
        c.itemData.insert(c.itemData.begin() + index, 0);
    } catch (const std::bad_alloc&) {
        return CB_ERRSPACE;
    }
    // The selection is an index, so it has to move along with its entry. With entry 2 selected, an
    // insertion at 1 makes it 3; an insertion at 3 leaves it alone. An empty selection of -1 is
    // below any index that reaches this point and stays -1.
    if (c.selection >= index) {
        ++c.selection;
    }
    return index;
}

// Handles the list messages and the combo box's own WM_SETTEXT. The locals n, index and valid are
// computed before the switch and describe the list as it was when the message arrived, so they are
// out of date after an insertion or removal.
LRESULT ComboMessage(Window& c, UINT message, WPARAM wParam, LPARAM lParam) {
    const int n = Count(c);
    const int index = static_cast<int>(static_cast<intptr_t>(wParam));
    const bool valid = index >= 0 && index < n;
    const char* text = reinterpret_cast<const char*>(lParam);
    switch (message) {
    case CB_ADDSTRING:
        return Insert(c, -1, text);
    case CB_INSERTSTRING:
        // A negative index is turned into n here because Insert would otherwise apply CBS_SORT. An
        // explicit insertion therefore goes to the end even in a sorted combo box.
        return Insert(c, index < 0 ? n : index, text);
    case CB_DELETESTRING:
        if (!valid) {
            return CB_ERR;
        }
        c.items.erase(c.items.begin() + index);
        c.itemData.erase(c.itemData.begin() + index);
        // Removing the selected entry clears the selection; removing one before it shifts the
        // selection down. With entry 3 selected, deleting entry 1 leaves 2, which is the same
        // text.
        if (c.selection == index) {
            c.selection = -1;
        } else if (c.selection > index) {
            --c.selection;
        }
        // n was taken before the erase, so n - 1 is the number of entries left.
        return n - 1;
    case CB_RESETCONTENT:
        c.items.clear();
        c.itemData.clear();
        c.selection = -1;
        return CB_OKAY;
    case CB_GETCOUNT:
        return n;
    case CB_GETCURSEL:
        return c.selection;
    case CB_SETCURSEL:
        // An index outside the list, such as -1, clears the selection and returns CB_ERR. No
        // CBN_SELCHANGE is sent from here; UserSelect does that for changes made by the user.
        c.selection = valid ? index : -1;
        return valid ? index : CB_ERR;
    case CB_GETLBTEXT:
        if (!valid || lParam == 0) {
            return CB_ERR;
        }
        std::strcpy(reinterpret_cast<char*>(lParam), c.items[static_cast<size_t>(index)].c_str());
        return static_cast<LRESULT>(c.items[static_cast<size_t>(index)].size());
    case CB_GETLBTEXTLEN:
        return valid ? static_cast<LRESULT>(c.items[static_cast<size_t>(index)].size()) : CB_ERR;
    case CB_FINDSTRING:
        return Search(c, wParam, text, false);
    case CB_FINDSTRINGEXACT:
        return Search(c, wParam, text, true);
    case CB_SELECTSTRING: {
        int found = Search(c, wParam, text, false);
        if (found != CB_ERR) {
            c.selection = found;
        }
        return found;
    }
    case CB_GETITEMDATA:
        return valid ? c.itemData[static_cast<size_t>(index)] : CB_ERR;
    case CB_SETITEMDATA:
        if (!valid) {
            return CB_ERR;
        }
        c.itemData[static_cast<size_t>(index)] = lParam;
        return TRUE;
    case CB_SHOWDROPDOWN:
        c.dropped = wParam != 0;
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return c.dropped ? TRUE : FALSE;
    case WM_SETTEXT: {
        // The low two style bits hold the combo box type. A drop-down list has no text of its own,
        // so setting its text means selecting the entry that equals it, ignoring case. Without
        // such an entry the selection stays as it was and the caller gets CB_ERR.
        if ((c.style & 3u) != CBS_DROPDOWNLIST) {
            c.text = text != nullptr ? text : "";
            return TRUE;
        }
        int found = Search(c, static_cast<WPARAM>(-1), text != nullptr ? text : "", true);
        if (found == CB_ERR) {
            return CB_ERR;
        }
        c.selection = found;
        return TRUE;
    }
    default:
        return 0;
    }
}

// Check states exist for the check box, radio and three-state types. For other buttons BM_GETCHECK
// reports BST_UNCHECKED and BM_SETCHECK is ignored.
LRESULT ButtonMessage(Window& b, UINT message, WPARAM wParam) {
    const uint32_t type = ButtonType(b);
    const bool checkable = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX ||
                           type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON ||
                           type == BS_3STATE || type == BS_AUTO3STATE;
    switch (message) {
    case BM_GETCHECK:
        return checkable ? static_cast<LRESULT>(b.check) : BST_UNCHECKED;
    case BM_SETCHECK:
        if (checkable) {
            const bool three = type == BS_3STATE || type == BS_AUTO3STATE;
            // BST_INDETERMINATE is kept for the two three-state types. On a plain check box it
            // counts as any other nonzero value and becomes BST_CHECKED.
            b.check = wParam == BST_INDETERMINATE && three ? BST_INDETERMINATE
                      : wParam != 0                        ? BST_CHECKED
                                                           : BST_UNCHECKED;
        }
        return 0;
    case BM_CLICK:
        // Takes the same path as a user's click, so the focus moves, automatic types change state
        // and the dialog procedure gets BN_CLICKED before this returns.
        ClickControl(b.handle);
        return 0;
    default:
        return 0;
    }
}

LRESULT EditMessage(Window& e, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case EM_LIMITTEXT:
        // Zero asks for the largest limit, and larger requests are cut to it. Text already in the
        // field is left as it is; the limit takes effect in EditInsert and UserSetEditText.
        e.limit = wParam == 0 || wParam > kMaxEditLimit ? kMaxEditLimit : wParam;
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(e.limit);
    case EM_GETSEL:
        // An edit field keeps a caret and no selected range, so start and end are reported as the
        // same position.
        return MAKELONG(e.caret, e.caret);
    case EM_SETSEL: {
        // The end of the requested range in lParam becomes the caret; the start in wParam is not
        // used. An end of -1 turns into the largest size_t and is clamped to the text length, so
        // selecting everything puts the caret at the end.
        size_t at = static_cast<size_t>(static_cast<uintptr_t>(lParam));
        e.caret = at > e.text.size() ? e.text.size() : at;
        return TRUE;
    }
    default:
        return 0;
    }
}

} // namespace

// Answers the text messages for all kinds first, then passes the rest on by kind. Kinds without a
// handler of their own answer 0.
LRESULT ControlMessage(Window& control, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_GETTEXT: {
        std::string text = control.text;
        // For a drop-down list the visible text is the selected entry, and empty without a
        // selection; control.text is not consulted. WM_GETTEXTLENGTH follows the same rule so that
        // the two agree.
        if (control.kind == Kind::Combo && (control.style & 3u) == CBS_DROPDOWNLIST) {
            text = control.selection >= 0 ? control.items[static_cast<size_t>(control.selection)]
                                          : std::string();
        }
        return CopyOut(text, reinterpret_cast<char*>(lParam), wParam);
    }
    case WM_GETTEXTLENGTH:
        if (control.kind == Kind::Combo && (control.style & 3u) == CBS_DROPDOWNLIST) {
            return control.selection >= 0
                       ? static_cast<LRESULT>(
                             control.items[static_cast<size_t>(control.selection)].size())
                       : 0;
        }
        return static_cast<LRESULT>(control.text.size());
    case WM_SETTEXT:
        if (control.kind == Kind::Combo) {
            return ComboMessage(control, message, wParam, lParam);
        }
        try {
            control.text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
        } catch (const std::bad_alloc&) {
            return FALSE;
        }
        if (control.kind == Kind::Edit) {
            // The caret is set before EN_CHANGE goes out, so a procedure that handles the
            // notification finds text and caret consistent. The edit limit is not applied to text
            // set this way.
            control.caret = control.text.size();
            Notify(control, EN_CHANGE);
        }
        return TRUE;
    default:
        break;
    }
    switch (control.kind) {
    case Kind::Combo:
        return ComboMessage(control, message, wParam, lParam);
    case Kind::Button:
        return ButtonMessage(control, message, wParam);
    case Kind::Edit:
        return EditMessage(control, message, wParam, lParam);
    default:
        return 0;
    }
}

} // namespace w32::user
