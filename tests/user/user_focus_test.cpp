// user_focus_test.cpp: focus and keyboard handling on the filter's PROFILE template
// set up as its dialog procedure would for a 16-colour display without a printer:
// Tab and Shift-Tab over disabled and hidden controls and into radio groups at
// their checked button, arrows within a group (clicking the radio button reached),
// Enter on a push button and on the default button, Escape, mnemonics.
#include <gtest/gtest.h>

#include <algorithm>

#include "user_test_util.h"

namespace {

using namespace usertest;

void SetUpProfile(HWND d) {
    for (const char* name : {"~Default Mode", "Photo"}) {
        SendDlgItemMessageA(d, 101, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    SendDlgItemMessageA(d, 101, CB_SETCURSEL, 0, 0);
    CheckRadioButton(d, 215, 222, 219);
    CheckRadioButton(d, 307, 310, 309);
    CheckRadioButton(d, 600, 603, 603);
    CheckRadioButton(d, 103, 107, 104);
    CheckRadioButton(d, 331, 332, 331);
    CheckRadioButton(d, 224, 228, 228);
    for (int id : {221, 222, 308, 601, 311, 313, 112}) {
        EnableWindow(GetDlgItem(d, id), FALSE);
    }
    ShowWindow(GetDlgItem(d, 113), SW_HIDE);
}

INT_PTR RunProfile(const std::string& script, Hooks& hooks) {
    hooks.init = SetUpProfile;
    return RunDialog(QorvuModule(), "PROFILE", script, hooks);
}

TEST(UserFocus, TabOrderSkipsDisabledHiddenAndEntersGroupsAtTheirCheck) {
    // 224 "None" and 228 "RLE" are groups of their own: None is reached although RLE
    // holds the check.
    const int forward[] = {219, 309, 603, 321, 323, 104, 331, 224, 228, 1, 2, 111, 101};
    std::string script = "expect focus 101\n";
    for (int id : forward) {
        script += "key tab\nexpect focus " + std::to_string(id) + "\n";
    }
    const int backward[] = {111, 2, 1, 228, 224, 331, 104, 323, 321, 603, 309, 219, 101};
    for (int id : backward) {
        script += "key shift-tab\nexpect focus " + std::to_string(id) + "\n";
    }
    Hooks hooks;
    EXPECT_EQ(RunProfile(script, hooks), IDCANCEL);
    EXPECT_EQ(ScriptError(), "");
    UINT pending = 9;
    W32DialogScriptStatus(nullptr, 0, &pending);
    EXPECT_EQ(pending, 0u);
}

TEST(UserFocus, TabTakesTheFirstButtonOfAGroupWithoutCheck) {
    Hooks hooks;
    hooks.init = [](HWND d) {
        SetUpProfile(d);
        CheckRadioButton(d, 103, 107, 0);
    };
    EXPECT_EQ(RunDialog(QorvuModule(), "PROFILE",
                        "click 323\nkey tab\nexpect focus 103\nkey shift-tab\nexpect focus 323\n"
                        "click 331\nkey shift-tab\nexpect focus 103\n",
                        hooks),
              IDCANCEL);
    EXPECT_EQ(ScriptError(), "");
}

TEST(UserFocus, ArrowsMoveWithinTheGroupAndClickRadioButtons) {
    Hooks hooks;
    const char* script = "click 309\n"
                         "key left\n" // 308 is disabled
                         "expect focus 307\n"
                         "key up\n" // wraps within 307..310
                         "expect focus 310\n"
                         "key right\n"
                         "expect focus 307\n"
                         "click 603\n"
                         "key down\n"
                         "expect focus 600\n"
                         "key down\n" // 601 is disabled
                         "expect focus 602\n"
                         "click 101\n"
                         "key down\n" // a combo box moves its selection
                         "expect text 101 Photo\n"
                         "key down\n"
                         "expect text 101 Photo\n";
    EXPECT_EQ(RunProfile(script, hooks), IDCANCEL);
    EXPECT_EQ(ScriptError(), "");
    // The buttons reached unchecked were clicked, the checked ones only clicked by the
    // script; the combo box notified once, at its real change.
    using C = std::pair<WORD, WORD>;
    const std::vector<C> want = {{309, BN_CLICKED}, {307, BN_CLICKED},    {310, BN_CLICKED},
                                 {307, BN_CLICKED}, {603, BN_CLICKED},    {600, BN_CLICKED},
                                 {602, BN_CLICKED}, {101, CBN_SELCHANGE}, {IDCANCEL, BN_CLICKED}};
    EXPECT_EQ(hooks.commands, want);
}

TEST(UserFocus, EnterEscapeSpaceAndMnemonics) {
    struct Case {
        const char* script;
        INT_PTR result;
        std::vector<WORD> clicked; // BN_CLICKED ids, in order
    };
    const Case cases[] = {
        {"click 219\nkey enter\n", IDOK, {219, IDOK}}, // the default button
        {"key tab\nkey tab\nkey space\n", IDCANCEL, {309, IDCANCEL}},
        {"click 111\nkey enter\n", IDCANCEL, {111, 111, IDCANCEL}}, // the focused button
        {"key escape\n", IDCANCEL, {IDCANCEL}},
        {"key alt-n\nexpect focus 111\n", IDCANCEL, {111, IDCANCEL}}, // "&New..."
        {"key alt-R\nexpect focus 309\n", IDCANCEL, {IDCANCEL}},      // group box "&Resolution"
        {"key alt-p\nexpect focus 101\n", IDCANCEL, {IDCANCEL}},      // label "&Profiles:"
        {"key alt-d\nexpect focus 224\n", IDCANCEL, {IDCANCEL}},      // "&Data Compression"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Hooks hooks;
        EXPECT_EQ(RunProfile(c.script, hooks), c.result);
        EXPECT_EQ(ScriptError(), "");
        std::vector<WORD> clicked;
        for (auto [id, code] : hooks.commands) {
            if (code == BN_CLICKED) {
                clicked.push_back(id);
            }
        }
        EXPECT_EQ(clicked, c.clicked);
    }
}

TEST(UserFocus, DisabledDefaultOrCancelButtonIgnoresTheKey) {
    Hooks hooks;
    hooks.init = [](HWND d) {
        SetUpProfile(d);
        EnableWindow(GetDlgItem(d, IDOK), FALSE);
    };
    hooks.command = [](HWND d, WORD id, WORD, HWND) {
        if (id == 111) {
            EnableWindow(GetDlgItem(d, IDCANCEL), FALSE);
        }
    };
    // Enter does nothing while OK is disabled; Escape nothing while Cancel is; the end
    // of the script then cannot close the dialog either and ends it, as a failure.
    EXPECT_EQ(RunDialog(QorvuModule(), "PROFILE",
                        "click 219\nkey enter\nexpect dialog PROFILE\n"
                        "click 111\nkey escape\nexpect dialog PROFILE\n",
                        hooks),
              IDCANCEL);
    EXPECT_EQ(ScriptError(), "line 6: (end of script): dialog PROFILE stayed open after Escape; "
                             "ended with IDCANCEL");
}

} // namespace
