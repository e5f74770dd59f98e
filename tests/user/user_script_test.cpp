// user_script_test.cpp: the script language: every action and expectation on the
// test dialog, the failures with their line numbers, the cancel at the end of a
// script, scripts from files, and the printed dialog state.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "user_test_util.h"

namespace {

using namespace usertest;

// Gives the combo box two entries but selects none, so its text stays empty until a script chooses
// one. The limit of 4 characters is what cuts "abcdefg" down to "abcd".
void Fill(HWND d) {
    SendDlgItemMessageA(d, 12, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("One"));
    SendDlgItemMessageA(d, 12, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Two"));
    SendDlgItemMessageA(d, 11, EM_LIMITTEXT, 4, 0);
}

TEST(UserScript, EveryActionAndExpectation) {
    Hooks hooks;
    hooks.init = Fill;
    // The quotes around " a " keep its outer spaces, which would otherwise be lost at the ends of
    // the line. "choose 12 two" finds "Two" whatever the case. Buttons 24 and 25 form a group of
    // two, so the arrows wrap: from 24, right reaches 25, down returns to 24 and up reaches 25
    // again.
    const char* script = "# comment lines and blank lines are skipped\n"
                         "\n"
                         "expect dialog test\n"
                         "expect caption Test Dialog\n"
                         "expect focus 11\n"
                         "expect text 11\n"
                         "type 11 abcdefg\n"
                         "expect text 11 abcd\n"
                         "type 11 \" a \"\n"
                         "expect text 11 \" a \"\n"
                         "expect items 12 One|Two\n"
                         "choose 12 two\n"
                         "expect text 12 Two\n"
                         "expect focus 12\n"
                         "click 30\n"
                         "expect checked 30\n"
                         "click 25\n"
                         "expect checked 25\n"
                         "expect unchecked 24\n"
                         "key left\n"
                         "expect checked 24\n"
                         "expect hidden 41\n"
                         "expect visible 40\n"
                         "expect disabled 42\n"
                         "expect enabled 40\n"
                         "key tab\n"
                         "expect focus 30\n"
                         "key space\n"
                         "expect unchecked 30\n"
                         "key shift-tab\n"
                         "expect focus 24\n"
                         "key right\n"
                         "key down\n"
                         "key up\n"
                         "expect focus 25\n"
                         "key enter\n";
    EXPECT_EQ(RunDialog(TestModule(), "TEST", script, hooks), IDOK);
    EXPECT_EQ(ScriptError(), "");
    using C = std::pair<WORD, WORD>;
    // Typing "abcdefg" overruns the limit and sends EN_MAXTEXT before EN_CHANGE; " a " fits and
    // sends EN_CHANGE alone. Each arrow that reaches an unchecked radio button counts as a click,
    // while moving with Tab sends nothing.
    const std::vector<C> want = {
        {11, EN_MAXTEXT}, {11, EN_CHANGE},  {11, EN_CHANGE},  {12, CBN_SELCHANGE},
        {30, BN_CLICKED}, {25, BN_CLICKED}, {24, BN_CLICKED}, {30, BN_CLICKED},
        {25, BN_CLICKED}, {24, BN_CLICKED}, {25, BN_CLICKED}, {IDOK, BN_CLICKED},
    };
    EXPECT_EQ(hooks.commands, want);
    W32DIALOGSTATE s;
    // The record outlives the dialog, so the final values can be read without its handles.
    ASSERT_TRUE(W32GetDialogState("test", &s));
    EXPECT_EQ(s.result, IDOK);
    // Enter pressed the default button without moving the focus, so the radio button reached last
    // still holds it.
    EXPECT_EQ(s.focusId, 25);
    EXPECT_STREQ(Control(s, 11)->text, " a ");
    // Selections count from 0, so 1 is "Two".
    EXPECT_EQ(Control(s, 12)->selection, 1);
    EXPECT_EQ(Control(s, 12)->itemCount, 2);
    EXPECT_EQ(Control(s, 25)->check, BST_CHECKED);
    EXPECT_EQ(Control(s, 42)->enabled, FALSE);
    EXPECT_EQ(Control(s, 41)->visible, FALSE);
}

TEST(UserScript, FailuresNameTheLineAndCancel) {
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"frobnicate 1\n", "line 1: frobnicate 1: unknown action \"frobnicate\""},
        {"\n# skip\nclick 999\nkey enter\n", "line 3: click 999: dialog TEST has no control 999"},
        {"click\n", "line 1: click: expected a control id"},
        {"click 1x\n", "line 1: click 1x: expected a control id"},
        {"click 42\n", "line 1: click 42: control is disabled"},
        {"click 41\n", "line 1: click 41: control is hidden"},
        {"click 10\n", "line 1: click 10: control cannot be clicked"},
        {"click 20\n", "line 1: click 20: control cannot be clicked"},
        {"type 12 x\n", "line 1: type 12 x: control is not an edit field"},
        {"choose 11 x\n", "line 1: choose 11 x: control is not a combo box"},
        {"choose 12 Three\n", "line 1: choose 12 Three: no entry \"Three\""},
        {"key f1\n", "line 1: key f1: unknown key \"f1\""},
        {"key alt-z\n", "line 1: key alt-z: no control has the mnemonic z"},
        {"answer ok\n", "line 1: answer ok: the open dialog TEST is not a message box"},
        {"expect text 11 x\n", "line 1: expect text 11 x: text is \"\""},
        {"expect items 12 One\n", "line 1: expect items 12 One: items are \"One|Two\""},
        {"expect checked 21\n", "line 1: expect checked 21: not checked"},
        {"click 30\nexpect unchecked 30\n", "line 2: expect unchecked 30: checked"},
        {"expect enabled 42\n", "line 1: expect enabled 42: disabled"},
        {"expect disabled 1\n", "line 1: expect disabled 1: enabled"},
        {"expect visible 41\n", "line 1: expect visible 41: hidden"},
        {"expect hidden 1\n", "line 1: expect hidden 1: visible"},
        {"expect focus 2\n", "line 1: expect focus 2: control 11 has the focus"},
        {"expect focus none\n", "line 1: expect focus none: control 11 has the focus"},
        {"expect dialog NEW\n", "line 1: expect dialog NEW: dialog is \"TEST\""},
        {"expect caption x\n", "line 1: expect caption x: caption is \"Test Dialog\""},
        {"expect message x\n", "line 1: expect message x: the open dialog TEST is not a "
                               "message box"},
        {"expect shiny 1\n", "line 1: expect shiny 1: unknown expectation \"shiny\""},
        {"expect focus 11 extra\n", "line 1: expect focus 11 extra: unexpected text at the end "
                                    "of the line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Hooks hooks;
        // Needed by the rows that list or choose entries: without it the reported items would not
        // be "One|Two".
        hooks.init = Fill;
        // The failing line cancels the dialog, so a row such as the second, which goes on with
        // "key enter", must not end in IDOK.
        EXPECT_EQ(RunDialog(TestModule(), "TEST", c.script, hooks), IDCANCEL);
        char message[300];
        // FALSE means that the script has failed; the reason is copied into the buffer.
        EXPECT_FALSE(W32DialogScriptStatus(message, sizeof message, nullptr));
        EXPECT_STREQ(message, c.message);
    }
    // The lines after a failure are not run, and a later dialog is cancelled at once.
    Hooks hooks;
    // The first of three lines fails, which leaves the two Enter lines pending.
    EXPECT_EQ(RunDialog(TestModule(), "TEST", "click 999\nkey enter\nkey enter\n", hooks),
              IDCANCEL);
    UINT pending = 0;
    W32DialogScriptStatus(nullptr, 0, &pending);
    EXPECT_EQ(pending, 2u);
    // Called directly, since RunDialog takes a script of its own and this dialog has to meet the
    // one that has already failed.
    EXPECT_EQ(DialogBoxParamA(TestModule(), "TEST", 0, TestProc, reinterpret_cast<LPARAM>(&hooks)),
              IDCANCEL);
    // Still 2: the second dialog was cancelled without using up a line.
    W32DialogScriptStatus(nullptr, 0, &pending);
    EXPECT_EQ(pending, 2u);
}

TEST(UserScript, EndOfScriptCancelsEveryOpenDialog) {
    // The outer dialog opens a nested one and a message box from it; the script
    // stops in the message box and each level is cancelled in turn.
    Hooks outer, inner;
    INT answer = 0;
    INT_PTR innerResult = 0;
    outer.command = [&](HWND d, WORD id, WORD code, HWND) {
        if (id == 40 && code == BN_CLICKED) {
            // The same template is opened inside itself with other hooks, so the first "click 40"
            // is handled by outer and the second by inner.
            innerResult = DialogBoxParamA(TestModule(), "TEST", d, TestProc,
                                          reinterpret_cast<LPARAM>(&inner));
        }
    };
    inner.command = [&](HWND d, WORD id, WORD code, HWND) {
        if (id == 40 && code == BN_CLICKED) {
            answer = MessageBoxA(d, "Sure?", "Question", MB_YESNO | MB_ICONQUESTION);
        }
    };
    EXPECT_EQ(RunDialog(TestModule(), "TEST", "click 40\nclick 40\nexpect message Sure?\n", outer),
              IDCANCEL);
    // Running out of lines while dialogs are open is no failure as long as each of them closes.
    EXPECT_EQ(ScriptError(), "");
    // A Yes/No box has no Cancel, so the end of the script takes its last button, No.
    EXPECT_EQ(answer, IDNO);
    EXPECT_EQ(innerResult, IDCANCEL);
}

TEST(UserScript, AStubbornDialogIsEndedAndTheScriptFails) {
    Hooks hooks;
    // The dialog procedure now ignores OK and Cancel, so the Escape sent at the end of the script
    // cannot close the dialog. It is then ended by force, which keeps DialogBoxParamA from waiting
    // forever.
    hooks.endOnOkCancel = false;
    EXPECT_EQ(RunDialog(TestModule(), "STUBBORN", "expect focus 3\n", hooks), IDCANCEL);
    // The failure belongs to no line of its own and carries the number of the last one, here 1.
    EXPECT_EQ(ScriptError(), "line 1: (end of script): dialog STUBBORN stayed open after "
                             "Escape; ended with IDCANCEL");
}

TEST(UserScript, ScriptFromAFileAndThePrintedState) {
    const std::string path = testing::TempDir() + "/user_script_test.txt";
    {
        // Binary mode writes the bytes as given on every platform, so the script really has CR LF
        // line ends; a stray CR would spoil "Al" or the key name.
        std::ofstream out(path, std::ios::binary);
        out << "type 11 Al\r\nclick 22\r\nkey enter\r\n";
    }
    // Loading also selects the script front end, so the dialog below is run directly, without
    // RunDialog and its script argument.
    ASSERT_TRUE(W32LoadDialogScript(path.c_str()));
    EXPECT_EQ(W32GetDialogFrontEnd(), W32_DIALOG_SCRIPT);
    Hooks hooks;
    // Button 22 is checked before the script clicks it, and the click has to leave it checked and
    // give it the focus.
    hooks.init = [](HWND d) { CheckDlgButton(d, 22, BST_CHECKED); };
    EXPECT_EQ(DialogBoxParamA(TestModule(), "TEST", 0, TestProc, reinterpret_cast<LPARAM>(&hooks)),
              IDOK);
    EXPECT_EQ(ScriptError(), "");
    std::remove(path.c_str());
    // The file was removed just above, so this covers a script that cannot be opened.
    EXPECT_FALSE(W32LoadDialogScript(path.c_str()));

    W32DIALOGSTATE s;
    ASSERT_TRUE(W32GetDialogState(nullptr, &s));
    char text[4096];
    const DWORD length = W32FormatDialogState(&s, text, sizeof text);
    // The returned length leaves out the terminator, so a value below the buffer size means that
    // nothing was cut off.
    ASSERT_LT(length, sizeof text);
    const std::string printed(text);
    // Only the first line is compared here; result 1 is IDOK.
    EXPECT_EQ(printed.substr(0, printed.find('\n')),
              "dialog TEST caption \"Test Dialog\" result 1 focus 22");
    // The newlines on both sides make the match cover a whole line, including its indent and
    // column padding.
    EXPECT_NE(printed.find("\n   11 EDIT     unchecked enabled  visible \"Al\"\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("\n   22 BUTTON   checked   enabled  visible \"Two\"\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("\n   41 BUTTON   unchecked enabled  hidden  \"Hidden\"\n"),
              std::string::npos)
        << printed;
    // Fill is not used in this test, so the list is empty: selection -1 of 0 entries.
    EXPECT_NE(printed.find("\n   12 COMBOBOX unchecked enabled  visible item -1 of 0 \"\"\n"),
              std::string::npos)
        << printed;
    // Ten bytes hold nine characters and the terminator, hence "dialog TE". The call still returns
    // the full length, so a caller can tell that the text was cut and how much room it needs.
    char small[10];
    EXPECT_EQ(W32FormatDialogState(&s, small, sizeof small), length);
    EXPECT_STREQ(small, "dialog TE");
}

} // namespace
