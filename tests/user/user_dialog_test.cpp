// user_dialog_test.cpp: dialogs built from templates (every control of the test
// dialog and of the filter's PROFILE and NEW templates against the template
// itself), geometry, stale handles, failures of DialogBoxParamA, nested dialogs
// with their owners, and message boxes.
#include <gtest/gtest.h>

#include <cstring>

#include "resource_read.h"
#include "user_test_util.h"
#include "w32/module_abi.h"

namespace {

using namespace usertest;

// Every created control mirrors its template control: class, id, text, style.
void ExpectLikeTemplate(HMODULE module, const char* name) {
    // The module exports its compiled templates as one data symbol, so the expectations are read
    // from the same bytes the dialog is built from rather than from a list kept in the test.
    auto* blob =
        reinterpret_cast<const W32ResourceBlob*>(GetProcAddress(module, W32_RESOURCES_SYMBOL));
    ASSERT_NE(blob, nullptr);
    w32::res::Blob b;
    ASSERT_TRUE(w32::res::OpenBlob(blob->data, blob->size, b));
    w32::res::DialogTemplate t;
    ASSERT_TRUE(w32::res::FindDialog(b, name, 0, t));
    Hooks hooks;
    // The checks run inside the init hook because the handles are valid just while the dialog
    // exists. An ASSERT in here leaves the lambda alone, so the dialog still runs to its end and
    // the checks after RunDialog still happen.
    hooks.init = [&](HWND d) {
        for (const auto& c : t.controls) {
            SCOPED_TRACE("control " + std::to_string(c.id));
            HWND h = GetDlgItem(d, c.id);
            ASSERT_NE(h, 0u);
            EXPECT_EQ(GetDlgCtrlID(h), c.id);
            EXPECT_EQ(GetParent(h), d);
            char text[300];
            GetWindowTextA(h, text, sizeof text);
            // A combo box reads back empty whatever text its template gives, because its text
            // comes from the selected entry and nothing has been added or selected yet.
            EXPECT_EQ(text, c.className == "COMBOBOX" ? std::string() : c.text);
            EXPECT_EQ(IsWindowEnabled(h) != FALSE, (c.style & WS_DISABLED) == 0);
            // IsWindowVisible also needs a visible parent, so during init even a control with
            // WS_VISIBLE reports FALSE.
            EXPECT_EQ(IsWindowVisible(h) != FALSE, false) << "the dialog is shown after init";
        }
    };
    // With an empty script the front end has nothing to do and cancels the dialog, which gives
    // IDCANCEL.
    EXPECT_EQ(RunDialog(module, name, "", hooks), IDCANCEL);
    // The handles are dead by now, so the second half compares the state recorded for the ended
    // dialog, in template order.
    W32DIALOGSTATE s;
    ASSERT_TRUE(W32GetDialogState(name, &s));
    EXPECT_STREQ(s.templateName, t.name.c_str());
    // An ASSERT, because the loop indexes both lists with the same i.
    ASSERT_EQ(s.controlCount, t.controls.size());
    for (size_t i = 0; i < t.controls.size(); ++i) {
        const auto& c = t.controls[i];
        SCOPED_TRACE("control " + std::to_string(c.id));
        EXPECT_EQ(s.controls[i].id, c.id);
        EXPECT_EQ(s.controls[i].className, c.className);
        EXPECT_EQ(s.controls[i].style, c.style);
        // Unlike the check during init, the recorded flag follows the control's own WS_VISIBLE
        // bit.
        EXPECT_EQ(s.controls[i].visible != FALSE, (c.style & WS_VISIBLE) != 0);
    }
}

// An ASSERT that fails inside the helper returns from the helper only, so the remaining templates
// are still compared.
TEST(UserDialog, ControlsMirrorTheirTemplates) {
    ExpectLikeTemplate(TestModule(), "TEST");
    ExpectLikeTemplate(QorvuModule(), "PROFILE");
    ExpectLikeTemplate(QorvuModule(), "NEW");
}

TEST(UserDialog, CreationCaptionFocusAndGeometry) {
    Hooks hooks;
    // Kept outside the hook so that the dead handle can be tried once the dialog has ended.
    HWND dialog = 0;
    hooks.init = [&](HWND d) {
        dialog = d;
        char caption[64];
        // The returned length leaves out the terminator: "Test Dialog" has 11 characters.
        EXPECT_EQ(GetWindowTextA(d, caption, sizeof caption), 11);
        EXPECT_STREQ(caption, "Test Dialog");
        EXPECT_EQ(GetActiveWindow(), d);
        EXPECT_EQ(GetParent(d), 0u);
        RECT client{}, window{}, edit{};
        ASSERT_TRUE(GetClientRect(d, &client));
        // Template units become pixels with a base of 6 by 12: x * 6 / 4 and y * 12 / 8. The
        // client area of 160 by 100 units is therefore 240 by 150 pixels.
        EXPECT_EQ(client.right, 160 * 6 / 4);
        EXPECT_EQ(client.bottom, 100 * 12 / 8);
        ASSERT_TRUE(GetWindowRect(d, &window));
        EXPECT_EQ(window.left, 20 * 6 / 4); // the template's place, no owner
        EXPECT_EQ(window.top, 10 * 12 / 8);
        // The frame adds 4 pixels on the left, right and bottom and 24 on top, hence 8 in width
        // and 28 in height: 248 by 178 pixels in all.
        EXPECT_EQ(window.right - window.left, client.right + 8);
        EXPECT_EQ(window.bottom - window.top, client.bottom + 28);
        ASSERT_TRUE(GetWindowRect(GetDlgItem(d, 11), &edit));
        // Window place, frame, then the control's own offset: 30 + 4 + 54 = 88 across and 15 + 24
        // + 6 = 45 down.
        EXPECT_EQ(edit.left, window.left + 4 + 36 * 6 / 4);
        EXPECT_EQ(edit.top, window.top + 24 + 4 * 12 / 8);
        // Centre it on the screen as a placing helper would.
        ASSERT_TRUE(SetWindowPos(d, HWND_TOP, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
        // SWP_NOSIZE makes the call ignore its zero width and height, so the place changes and the
        // size must not.
        ASSERT_TRUE(GetWindowRect(d, &window));
        EXPECT_EQ(window.left, 100);
        EXPECT_EQ(window.right - window.left, client.right + 8);
    };
    // The lower-case name also shows that templates are found without regard to case. Enter in the
    // edit field presses the default button, which gives IDOK.
    EXPECT_EQ(RunDialog(TestModule(), "test", "expect focus 11\nkey enter\n", hooks), IDOK);
    EXPECT_EQ(ScriptError(), "");
    EXPECT_EQ(GetActiveWindow(), 0u);
    // The dialog is gone: every call on its handle fails cleanly.
    SetLastError(0);
    // The error code was cleared just before, so the one read next must come from this call.
    EXPECT_EQ(GetDlgItem(dialog, 11), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_FALSE(SetWindowTextA(dialog, "x"));
    EXPECT_FALSE(EndDialog(dialog, 1));
    EXPECT_EQ(SendMessageA(dialog, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_FALSE(EnableWindow(dialog, TRUE));
    RECT r;
    EXPECT_FALSE(GetWindowRect(dialog, &r));
}

TEST(UserDialog, FailuresReturnMinusOne) {
    Hooks hooks;
    bool initialised = false;
    // The flag is shared by the calls that pass these hooks and is checked once, after the last of
    // them.
    hooks.init = [&](HWND) { initialised = true; };
    SetLastError(0);
    EXPECT_EQ(RunDialog(TestModule(), "NOSUCH", "", hooks), -1);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
    // An integer resource id takes another lookup path than a name and has to fail the same way.
    EXPECT_EQ(RunDialog(TestModule(), MAKEINTRESOURCEA(7), "", hooks), -1);
    // A missing dialog procedure and, on the next line, an owner handle that belongs to no window
    // are both refused although the template exists.
    EXPECT_EQ(DialogBoxParamA(TestModule(), "TEST", 0, nullptr, 0), -1);
    EXPECT_EQ(DialogBoxParamA(TestModule(), "TEST", 0x7FFF0000u, TestProc, 0), -1);
    // Without a front end nothing can drive a dialog, so it fails at once instead of waiting for
    // input. DialogBoxParamA reports this as -1 and MessageBoxA as 0.
    ASSERT_TRUE(W32SetDialogFrontEnd(W32_DIALOG_NONE, nullptr));
    EXPECT_EQ(DialogBoxParamA(TestModule(), "TEST", 0, TestProc, reinterpret_cast<LPARAM>(&hooks)),
              -1);
    EXPECT_EQ(MessageBoxA(0, "text", "caption", MB_OK), 0);
    EXPECT_FALSE(initialised) << "no WM_INITDIALOG for a dialog that cannot be shown";
    // The script front end needs a script, so null is refused, whereas an empty string is accepted
    // elsewhere in these tests.
    EXPECT_FALSE(W32SetDialogFrontEnd(W32_DIALOG_SCRIPT, nullptr));
    EXPECT_FALSE(W32SetDialogFrontEnd(7, nullptr));
}

TEST(UserDialog, NestedDialogDisablesItsOwner) {
    Hooks outer, inner;
    HWND outerDialog = 0;
    INT_PTR innerResult = 0;
    outer.command = [&](HWND d, WORD id, WORD code, HWND) {
        if (id == 40 && code == BN_CLICKED) {
            // Must be set before the nested call, which does not return until the inner dialog has
            // ended; the inner init hook compares against it.
            outerDialog = d;
            innerResult = DialogBoxParamA(QorvuModule(), "New", d, TestProc,
                                          reinterpret_cast<LPARAM>(&inner));
            EXPECT_TRUE(IsWindowEnabled(d)) << "enabled again when the inner dialog ends";
            EXPECT_EQ(GetActiveWindow(), d);
        }
    };
    inner.init = [&](HWND d) {
        EXPECT_EQ(GetParent(d), outerDialog);
        EXPECT_FALSE(IsWindowEnabled(outerDialog));
        EXPECT_EQ(GetActiveWindow(), d);
        RECT o{}, i{};
        GetWindowRect(outerDialog, &o);
        GetWindowRect(d, &i);
        // NEW has no offset of its own, so what remains is the owner's frame: 4 pixels on the left
        // and 24 above.
        EXPECT_EQ(i.left, o.left + 4) << "NEW sits at 0, 0 of its owner's client area";
        EXPECT_EQ(i.top, o.top + 24);
    };
    // One script serves both dialogs. The first click blocks inside the outer command hook, so the
    // next lines act on NEW; after "click 1" ends it, the rest acts on TEST again, with the focus
    // back on button 40.
    const char* script = "click 40\n"
                         "expect dialog new\n"
                         "type 401 Photo\n"
                         "click 1\n"
                         "expect dialog TEST\n"
                         "expect focus 40\n"
                         "key escape\n";
    EXPECT_EQ(RunDialog(TestModule(), "TEST", script, outer), IDCANCEL);
    EXPECT_EQ(ScriptError(), "");
    EXPECT_EQ(innerResult, IDOK);
    W32DIALOGSTATE s;
    ASSERT_TRUE(W32GetDialogState("NEW", &s));
    EXPECT_STREQ(Control(s, 401)->text, "Photo");
    EXPECT_EQ(s.result, IDOK);
    // A null name asks for the dialog that ended last, while a name picks that dialog's own
    // record.
    ASSERT_TRUE(W32GetDialogState(nullptr, &s));
    EXPECT_STREQ(s.templateName, "TEST") << "the outer dialog ended last";
}

TEST(UserDialog, EndDialogDuringInitAndCloseBox) {
    Hooks hooks;
    // Ending the dialog during init must make its result the return value without the script being
    // touched, so "key enter" is still pending afterwards.
    hooks.init = [](HWND d) { EXPECT_TRUE(EndDialog(d, 42)); };
    EXPECT_EQ(RunDialog(TestModule(), "TEST", "key enter\n", hooks), 42);
    UINT pending = 0;
    W32DialogScriptStatus(nullptr, 0, &pending);
    EXPECT_EQ(pending, 1u) << "the front end never ran";
    // WM_CLOSE (the close box) presses Cancel.
    Hooks closing;
    closing.init = [](HWND d) { SendMessageA(d, WM_CLOSE, 0, 0); };
    EXPECT_EQ(RunDialog(TestModule(), "TEST", "key enter\n", closing), IDCANCEL);
    // Exactly one Cancel click is recorded and no IDOK, so the Enter in the script was not played
    // either.
    EXPECT_EQ(closing.commands, (std::vector<std::pair<WORD, WORD>>{{IDCANCEL, BN_CLICKED}}));
    EXPECT_FALSE(EndDialog(0, 1));
}

struct BoxCase {
    UINT type;
    const char* script;
    INT answer;
    const char* buttons; // ids present, in order
};

TEST(UserDialog, MessageBoxes) {
    // Escape answers OK when that is the sole button and Cancel where there is one. A Yes/No box
    // has neither, so Escape leaves it open, which the row with "expect dialog MessageBox" proves
    // before it answers yes.
    const BoxCase cases[] = {
        {MB_OK | MB_ICONEXCLAMATION, "expect message Name missing\nkey enter\n", IDOK, "1"},
        {MB_OK, "key escape\n", IDOK, "1"},
        {MB_OKCANCEL, "key escape\n", IDCANCEL, "1 2"},
        {MB_OKCANCEL | MB_DEFBUTTON2, "key enter\n", IDCANCEL, "1 2"},
        {MB_YESNO, "answer no\n", IDNO, "6 7"},
        {MB_YESNO, "expect focus 6\nkey tab\nexpect focus 7\nkey space\n", IDNO, "6 7"},
        {MB_YESNO, "key escape\nexpect dialog MessageBox\nanswer yes\n", IDYES, "6 7"},
        {MB_YESNO, "", IDNO, "6 7"}, // the script ends: the last button
        {MB_YESNOCANCEL, "", IDCANCEL, "6 7 2"},
        {MB_ABORTRETRYIGNORE, "answer retry\n", IDRETRY, "3 4 5"},
        {MB_RETRYCANCEL, "answer cancel\n", IDCANCEL, "4 2"},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(std::string("type ") + std::to_string(c.type) + ": " + c.script);
        // Installed anew for each row, so that no line or failure carries over from the row
        // before.
        ASSERT_TRUE(W32SetDialogFrontEnd(W32_DIALOG_SCRIPT, c.script));
        EXPECT_EQ(MessageBoxA(0, "Name missing", "Check", c.type), c.answer);
        EXPECT_EQ(ScriptError(), "");
        W32DIALOGSTATE s;
        ASSERT_TRUE(W32GetDialogState("MessageBox", &s));
        EXPECT_STREQ(s.caption, "Check");
        std::string ids;
        // Control 0 is the message text, so the buttons start at 1. For MB_YESNOCANCEL the joined
        // string is "6 7 2", which checks presence and order together.
        for (UINT i = 1; i < s.controlCount; ++i) {
            ids.append(ids.empty() ? "" : " ").append(std::to_string(s.controls[i].id));
        }
        EXPECT_EQ(ids, c.buttons);
        EXPECT_STREQ(s.controls[0].text, "Name missing");
    }
    // A working front end is set first, so the 0 below can only come from the type.
    ASSERT_TRUE(W32SetDialogFrontEnd(W32_DIALOG_SCRIPT, ""));
    EXPECT_EQ(MessageBoxA(0, "x", nullptr, 9), 0) << "unknown type";
}

TEST(UserDialog, MessageBoxFromADialog) {
    Hooks hooks;
    INT answer = 0;
    hooks.command = [&](HWND d, WORD id, WORD code, HWND) {
        if (id == 40 && code == BN_CLICKED) {
            // The null caption has to appear as "Error", which the script checks.
            answer = MessageBoxA(d,
                                 "A long message that is wrapped onto a second line because "
                                 "it is longer than the width",
                                 nullptr, MB_OKCANCEL);
        }
    };
    // The message is expected as one line with single spaces, so the wrapping must not show in
    // what the script compares. After "answer ok" the dialog below is current again, and the end
    // of the script cancels it.
    const char* script =
        "click 40\n"
        "expect caption Error\n"
        "expect message A long message that is wrapped onto a second line because it is "
        "longer than the width\n"
        "answer ok\n"
        "expect dialog TEST\n";
    EXPECT_EQ(RunDialog(TestModule(), "TEST", script, hooks), IDCANCEL);
    EXPECT_EQ(ScriptError(), "");
    EXPECT_EQ(answer, IDOK);
}

} // namespace
