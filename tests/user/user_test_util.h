// user_test_util.h: running a dialog of the test modules under a script, with the
// test's own code called inside WM_INITDIALOG and WM_COMMAND.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "w32/user.h"

namespace usertest {

inline HMODULE Module(const char* file) {
    const std::string path = std::string(QORVU_OUT_DIR) + "/" + file;
    HMODULE m = LoadLibraryA(path.c_str()); // kept loaded for the whole run
    EXPECT_NE(m, 0u) << path << ": error " << GetLastError();
    return m;
}
inline HMODULE TestModule() {
    static HMODULE m = Module("USERTEST.DLL");
    return m;
}
inline HMODULE QorvuModule() {
    static HMODULE m = Module("USERQORVU.DLL");
    return m;
}

struct Hooks {
    std::function<void(HWND)> init;
    std::function<void(HWND, WORD id, WORD code, HWND control)> command;
    std::vector<std::pair<WORD, WORD>> commands; // every WM_COMMAND: id, notification
    bool endOnOkCancel = true;
};

// The hooks of each open test dialog, from its WM_INITDIALOG parameter.
inline std::map<HWND, Hooks*>& HooksOf() {
    static std::map<HWND, Hooks*> hooks;
    return hooks;
}

// A dialog procedure that records commands, runs the hooks and ends on IDOK/IDCANCEL.
inline INT_PTR CALLBACK TestProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        HooksOf()[dialog] = reinterpret_cast<Hooks*>(lParam);
    }
    auto it = HooksOf().find(dialog);
    if (it == HooksOf().end()) {
        return FALSE;
    }
    Hooks* hooks = it->second;
    if (message == WM_INITDIALOG) {
        if (hooks->init) {
            hooks->init(dialog);
        }
        return TRUE;
    }
    if (message == WM_COMMAND) {
        const WORD id = LOWORD(wParam), code = HIWORD(wParam);
        hooks->commands.emplace_back(id, code);
        if (hooks->command) {
            hooks->command(dialog, id, code, static_cast<HWND>(lParam));
        }
        if (hooks->endOnOkCancel && code == BN_CLICKED && (id == IDOK || id == IDCANCEL)) {
            EndDialog(dialog, id);
        }
        return TRUE;
    }
    return FALSE;
}

// Runs template name of module under script with hooks; returns the dialog's result.
inline INT_PTR RunDialog(HMODULE module, const char* name, const std::string& script, Hooks& hooks,
                         HWND owner = 0) {
    EXPECT_TRUE(W32SetDialogFrontEnd(W32_DIALOG_SCRIPT, script.c_str()));
    return DialogBoxParamA(module, name, owner, TestProc, reinterpret_cast<LPARAM>(&hooks));
}

// The script's first failure, empty when none.
inline std::string ScriptError() {
    char message[512];
    W32DialogScriptStatus(message, sizeof message, nullptr);
    return message;
}

inline const W32CONTROLSTATE* Control(const W32DIALOGSTATE& s, int id) {
    for (UINT i = 0; i < s.controlCount; ++i) {
        if (s.controls[i].id == id) {
            return &s.controls[i];
        }
    }
    return nullptr;
}

} // namespace usertest
