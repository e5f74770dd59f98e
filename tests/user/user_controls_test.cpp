// user_controls_test.cpp: the control calls on a live dialog: the combo box messages
// (a table, CB_SELECTSTRING's prefix search from a start index included), check
// marks and CheckRadioButton, enabling and showing, texts with Win32 truncation,
// the edit limit, and GetDlgItemInt's parsing.
#include <gtest/gtest.h>

#include <climits>

#include "user_test_util.h"

namespace {

using namespace usertest;

// Runs body inside WM_INITDIALOG of the test dialog.
void WithDialog(const std::function<void(HWND)>& body) {
    // The dialog's controls live only while RunDialog runs, so every check has to be made inside
    // body.
    Hooks hooks;
    hooks.init = body;
    EXPECT_EQ(RunDialog(TestModule(), "TEST", "", hooks), IDCANCEL);
}

// Sends a message to control 12, the combo box, and returns the raw result. The text pointer is
// input for adding and searching but the output buffer for CB_GETLBTEXT.
LRESULT Cb(HWND d, UINT message, WPARAM w, const char* text = nullptr) {
    return SendDlgItemMessageA(d, 12, message, w, reinterpret_cast<LPARAM>(text));
}

// The rows run in order on one list and each starts from the state the previous one left, so
// moving or adding a row changes the results expected further down.
TEST(UserControls, ComboBoxMessages) {
    WithDialog([](HWND d) {
        // Entries keep the order in which they are added, so these have the indices 0 to 4 that
        // the table refers to.
        for (const char* item : {"~Default Mode", "*Photo", "Printer", "*photo album", "Screen"}) {
            Cb(d, CB_ADDSTRING, 0, item);
        }
        struct Row {
            UINT message;
            // Signed, so that a start index of -1, meaning a search from the first entry, can be
            // written plainly; it is cast to WPARAM when sent.
            intptr_t wParam;
            const char* text;
            LRESULT result;
            int selectionAfter;
        };
        // A search begins at the entry after the start index: "*ph" from 1 finds 3, and from 3 it
        // passes 4 and 0 and finds 1. Near the end, inserting "First" moves the selection from 1
        // to 2, "Last" becomes index 6, deleting entry 0 moves the selection back to 1, and
        // deleting entry 1 then leaves five entries and no selection.
        const Row rows[] = {
            {CB_GETCOUNT, 0, nullptr, 5, -1},
            {CB_GETCURSEL, 0, nullptr, CB_ERR, -1},
            {CB_FINDSTRING, -1, "*PH", 1, -1},         // prefix, any case
            {CB_FINDSTRING, 1, "*ph", 3, -1},          // after the start index
            {CB_FINDSTRING, 3, "*ph", 1, -1},          // wraps around
            {CB_FINDSTRING, 99, "scr", 4, -1},         // past the end: the whole list
            {CB_FINDSTRING, -1, "Photo", CB_ERR, -1},  // a prefix, not a substring
            {CB_FINDSTRINGEXACT, -1, "*PHOTO", 1, -1}, // whole text, any case
            {CB_FINDSTRINGEXACT, -1, "*Ph", CB_ERR, -1},
            {CB_SELECTSTRING, -1, "p", 2, 2},
            {CB_SELECTSTRING, 2, "*", 3, 3},
            {CB_SELECTSTRING, -1, "none", CB_ERR, 3}, // no match keeps the selection
            {CB_SELECTSTRING, 3, "", 4, 4},           // an empty prefix matches every entry
            {CB_GETLBTEXTLEN, 1, nullptr, 6, 4},
            {CB_GETLBTEXTLEN, 5, nullptr, CB_ERR, 4},
            {CB_SETCURSEL, 9, nullptr, CB_ERR, -1}, // out of range clears the selection
            {CB_SETCURSEL, 1, nullptr, 1, 1},
            {CB_INSERTSTRING, 0, "First", 0, 2}, // inserting before shifts the selection
            {CB_INSERTSTRING, static_cast<intptr_t>(-1), "Last", 6, 2},
            {CB_INSERTSTRING, 9, "Far", CB_ERR, 2},
            {CB_DELETESTRING, 0, nullptr, 6, 1},
            {CB_DELETESTRING, 1, nullptr, 5, -1}, // deleting the selected entry
            {CB_DELETESTRING, 5, nullptr, CB_ERR, -1},
            {CB_GETCOUNT, 0, nullptr, 5, -1},
            {CB_RESETCONTENT, 0, nullptr, CB_OKAY, -1},
            {CB_GETCOUNT, 0, nullptr, 0, -1},
            {CB_FINDSTRING, -1, "", CB_ERR, -1},
        };
        for (const Row& r : rows) {
            SCOPED_TRACE("message " + std::to_string(r.message) + " " + std::to_string(r.wParam) +
                         " " + (r.text != nullptr ? r.text : "-"));
            EXPECT_EQ(Cb(d, r.message, static_cast<WPARAM>(r.wParam), r.text), r.result);
            // Asked after each message, so a search that only finds is also shown to leave the
            // selection alone.
            EXPECT_EQ(Cb(d, CB_GETCURSEL, 0), r.selectionAfter);
        }
        Cb(d, CB_ADDSTRING, 0, "Alpha");
        Cb(d, CB_SETCURSEL, 0);
        char text[8];
        // The message carries no buffer size, so the array must hold the whole entry: 5 characters
        // and the terminator fit into 8 bytes.
        EXPECT_EQ(Cb(d, CB_GETLBTEXT, 0, text), 5);
        EXPECT_STREQ(text, "Alpha");
        // The size includes the terminator, so 3 leaves room for two characters.
        EXPECT_EQ(GetDlgItemTextA(d, 12, text, 3), 2u) << "the selected entry, cut";
        EXPECT_STREQ(text, "Al");
        // Setting the text selects the entry that matches it without regard to case, here "Alpha";
        // a text that is not in the list is refused.
        EXPECT_TRUE(SetDlgItemTextA(d, 12, "ALPHA"));
        EXPECT_FALSE(SetDlgItemTextA(d, 12, "Beta")) << "a drop-down list selects, never edits";
    });
}

TEST(UserControls, ChecksAndRadioButtons) {
    WithDialog([](HWND d) {
        // Checks 22 and clears the rest of the range 21 to 23.
        EXPECT_TRUE(CheckRadioButton(d, 21, 23, 22));
        EXPECT_EQ(IsDlgButtonChecked(d, 21), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(d, 22), BST_CHECKED);
        EXPECT_TRUE(CheckRadioButton(d, 21, 23, 99)); // outside the range: all unchecked
        for (int id : {21, 22, 23}) {
            EXPECT_EQ(IsDlgButtonChecked(d, id), BST_UNCHECKED) << id;
        }
        EXPECT_TRUE(CheckDlgButton(d, 23, BST_CHECKED));
        EXPECT_TRUE(CheckDlgButton(d, 21, BST_CHECKED));
        EXPECT_EQ(IsDlgButtonChecked(d, 23), BST_CHECKED) << "plain radio buttons check alone";
        EXPECT_EQ(IsDlgButtonChecked(d, 11), 0u) << "an edit field has no check";
        EXPECT_FALSE(CheckDlgButton(d, 999, BST_CHECKED));
        // The result is 0 either way, so the check state read next is what shows that the message
        // had no effect.
        EXPECT_EQ(SendDlgItemMessageA(d, 1, BM_SETCHECK, BST_CHECKED, 0), 0);
        EXPECT_EQ(IsDlgButtonChecked(d, 1), BST_UNCHECKED) << "push buttons have no check";
        // An automatic radio button, clicked, checks itself and clears its group.
        CheckDlgButton(d, 24, BST_CHECKED);
        // A click does more than CheckDlgButton: it clears the other button of the group and also
        // takes the focus.
        SendDlgItemMessageA(d, 25, BM_CLICK, 0, 0);
        EXPECT_EQ(IsDlgButtonChecked(d, 24), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(d, 25), BST_CHECKED);
        EXPECT_EQ(GetFocus(), GetDlgItem(d, 25));
    });
}

TEST(UserControls, EnableShowAndTexts) {
    WithDialog([](HWND d) {
        HWND ok = GetDlgItem(d, 1);
        // EnableWindow returns whether the window was disabled before the call, not whether the
        // call worked; hence FALSE, then TRUE twice.
        EXPECT_FALSE(EnableWindow(ok, FALSE)) << "was enabled";
        EXPECT_TRUE(EnableWindow(ok, FALSE)) << "was disabled";
        EXPECT_TRUE(EnableWindow(ok, TRUE));
        EXPECT_TRUE(IsWindowEnabled(ok));
        // ShowWindow likewise returns the earlier visibility, and control 41 starts out hidden.
        EXPECT_FALSE(ShowWindow(GetDlgItem(d, 41), SW_SHOW)) << "was hidden";
        EXPECT_TRUE(ShowWindow(GetDlgItem(d, 41), SW_HIDE));
        // Disabling or hiding the focused control leaves the dialog without a focus.
        SetFocus(GetDlgItem(d, 11));
        EnableWindow(GetDlgItem(d, 11), FALSE);
        // The focus falls back to the dialog window itself.
        EXPECT_EQ(GetFocus(), d);
        EnableWindow(GetDlgItem(d, 11), TRUE);

        // Filled beforehand so that a missing terminator would show up in the comparisons.
        char buffer[8] = "xxxxxxx";
        EXPECT_TRUE(SetDlgItemTextA(d, 11, "123456789"));
        EXPECT_EQ(GetWindowTextLengthA(GetDlgItem(d, 11)), 9);
        // Returns the characters copied, not the full length: 9 are cut to 7 plus the terminator.
        EXPECT_EQ(GetDlgItemTextA(d, 11, buffer, sizeof buffer), 7u);
        EXPECT_STREQ(buffer, "1234567");
        // One byte holds only the terminator, so the text comes back empty.
        EXPECT_EQ(GetDlgItemTextA(d, 11, buffer, 1), 0u);
        EXPECT_STREQ(buffer, "");
        buffer[0] = 'q';
        EXPECT_EQ(GetDlgItemTextA(d, 11, buffer, 0), 0u);
        EXPECT_EQ(buffer[0], 'q') << "nothing written for size 0";
        // A control that does not exist gives 0 and still empties the buffer, so old text is not
        // mistaken for a result.
        EXPECT_EQ(GetDlgItemTextA(d, 999, buffer, sizeof buffer), 0u);
        EXPECT_STREQ(buffer, "");
        EXPECT_FALSE(SetDlgItemTextA(d, 999, "x"));
        // The limit applies to typing, not to texts set by the program.
        SendDlgItemMessageA(d, 11, EM_LIMITTEXT, 4, 0);
        EXPECT_EQ(SendDlgItemMessageA(d, 11, EM_GETLIMITTEXT, 0, 0), 4);
        // The text set earlier keeps its 9 characters although the limit is now 4.
        EXPECT_EQ(GetWindowTextLengthA(GetDlgItem(d, 11)), 9);
        SetWindowTextA(d, "New caption");
        EXPECT_EQ(GetWindowTextLengthA(d), 11);
    });
}

// Blanks may surround the number, but a plus sign, a fraction or trailing text makes it fail, and
// a minus sign is accepted only for signed reads. Overflow is judged by value and not by length: a
// long run of zeros before 42 still gives 42, while 2147483648 fails as signed.
TEST(UserControls, GetDlgItemIntParsing) {
    struct Row {
        const char* text;
        BOOL signedValue;
        BOOL translated;
        // Negative results are held as their unsigned bit pattern, so -12 is stored as 4294967284.
        UINT value;
    };
    const Row rows[] = {
        {"96", FALSE, TRUE, 96},
        {"  300  ", FALSE, TRUE, 300},
        {"\t7", TRUE, TRUE, 7},
        {"-12", TRUE, TRUE, static_cast<UINT>(-12)},
        {"-12", FALSE, FALSE, 0},
        {"+5", TRUE, FALSE, 0},
        {"", FALSE, FALSE, 0},
        {"  ", TRUE, FALSE, 0},
        {"-", TRUE, FALSE, 0},
        {"12a", FALSE, FALSE, 0},
        {"1 2", FALSE, FALSE, 0},
        {"6.67", FALSE, FALSE, 0},
        {"0x10", FALSE, FALSE, 0},
        {"2147483647", TRUE, TRUE, 2147483647u},
        {"2147483648", TRUE, FALSE, 0},
        {"-2147483648", TRUE, TRUE, 0x80000000u},
        {"-2147483649", TRUE, FALSE, 0},
        {"4294967295", FALSE, TRUE, 4294967295u},
        {"4294967296", FALSE, FALSE, 0},
        {"000000000000000000042", FALSE, TRUE, 42},
        {"99999999999999999999999", FALSE, FALSE, 0},
    };
    WithDialog([&](HWND d) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string("\"") + r.text + "\" signed " + std::to_string(r.signedValue));
            SetDlgItemTextA(d, 11, r.text);
            // Neither TRUE nor FALSE, so the comparison passes only if the call writes the flag,
            // on failure too.
            BOOL translated = 99;
            EXPECT_EQ(GetDlgItemInt(d, 11, &translated, r.signedValue), r.value);
            EXPECT_EQ(translated, r.translated);
        }
        // The flag pointer may be null, and a control that does not exist reads as 0.
        EXPECT_EQ(GetDlgItemInt(d, 999, nullptr, FALSE), 0u);
        char text[16];
        // The same bits are written twice: read as signed they are -5, read as unsigned 4294967296
        // - 5 = 4294967291.
        SetDlgItemInt(d, 11, static_cast<UINT>(-5), TRUE);
        GetDlgItemTextA(d, 11, text, sizeof text);
        EXPECT_STREQ(text, "-5");
        SetDlgItemInt(d, 11, static_cast<UINT>(-5), FALSE);
        GetDlgItemTextA(d, 11, text, sizeof text);
        EXPECT_STREQ(text, "4294967291");
    });
}

} // namespace
