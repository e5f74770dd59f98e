// front_end.cpp: choosing the front end (QORVU_DIALOG on first use, or
// W32SetDialogFrontEnd) and handing an open dialog to it.
//
// QORVU_DIALOG=script:FILE | terminal | none; unset: terminal. An unknown value is
// reported on standard error and counts as terminal; a script file that cannot be
// read is reported and makes every dialog fail.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "window.h"

namespace w32::user {
namespace {

// Largest script file in bytes, 1 MiB. A file of exactly this size is still accepted.
constexpr size_t kMaxScript = 1u << 20;

// The process-wide front end setting. chosen tells whether it has been decided; until then the
// other fields hold defaults. scriptMissing and scriptPath describe a script named in the
// environment that failed to load.
struct Choice {
    bool chosen = false;
    UINT frontEnd = W32_DIALOG_TERMINAL;
    bool scriptMissing = false;
    std::string scriptPath;
};

Choice& TheChoice() {
    static Choice choice;
    return choice;
}

// Reads the whole file unchanged into out. On failure the last error tells a file that cannot be
// opened from one that is too large; in the latter case out already holds the text, so callers
// must go by the return value.
bool ReadFile(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    if (out.size() > kMaxScript) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

void ChooseFromEnvironment() {
    Choice& c = TheChoice();
    if (c.chosen) {
        return;
    }
    // Set before the variable is examined, so the environment is read at most once and a bad value
    // is not reported again. An earlier call of W32SetDialogFrontEnd sets it too and thereby
    // overrides the variable.
    c.chosen = true;
    const char* value = std::getenv("QORVU_DIALOG");
    if (value == nullptr || *value == '\0' || std::strcmp(value, "terminal") == 0) {
        c.frontEnd = W32_DIALOG_TERMINAL;
    } else if (std::strcmp(value, "none") == 0) {
        c.frontEnd = W32_DIALOG_NONE;
    } else if (std::strncmp(value, "script:", 7) == 0) {
        c.frontEnd = W32_DIALOG_SCRIPT;
        // Skips the 7 characters of "script:", so "script:demo.txt" gives the path "demo.txt".
        c.scriptPath = value + 7;
        std::string text;
        if (ReadFile(value + 7, text)) {
            ResetScript(text);
        } else {
            // The choice stays at script instead of falling back to the terminal, and
            // FrontEndAvailable then refuses the dialogs.
            c.scriptMissing = true;
        }
    } else {
        std::fprintf(stderr, "QORVU_DIALOG=%s: expected script:FILE, terminal or none\n", value);
        c.frontEnd = W32_DIALOG_TERMINAL;
    }
}

} // namespace

UINT FrontEnd() {
    ChooseFromEnvironment();
    return TheChoice().frontEnd;
}

// Asked by DialogBoxParamA before it creates windows. Failures are explained on standard error,
// except for the front end "none", which refuses silently.
bool FrontEndAvailable() {
    switch (FrontEnd()) {
    case W32_DIALOG_NONE:
        return false;
    case W32_DIALOG_SCRIPT:
        if (TheChoice().scriptMissing) {
            std::fprintf(stderr, "dialog script %s cannot be read\n",
                         TheChoice().scriptPath.c_str());
            return false;
        }
        return true;
    default:
        if (!OpenDialogs().empty()) {
            return true; // the terminal is already in use by the outer dialog
        }
        if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
            std::fprintf(stderr, "a dialog needs a terminal: standard input and output must "
                                 "be one (or set QORVU_DIALOG=script:FILE)\n");
            return false;
        }
        return true;
    }
}

// Drives the dialog until it is finished. Failed makes RunModal return -1 and skip saving the
// state, whatever result the procedure may have set.
Outcome RunFrontEnd(HWND dialog) {
    if (FrontEnd() == W32_DIALOG_SCRIPT) {
        RunScript(dialog);
        return Outcome::Ended;
    }
    if (RunTerminal(dialog)) {
        return Outcome::Ended;
    }
    // The terminal could not be set up after all: let the procedure cancel.
    PressKey(dialog, Key::Escape);
    // A procedure may ignore the cancel command, so the dialog is marked as ended here. The lookup
    // covers a procedure that destroyed it.
    if (Window* d = FindQuiet(dialog); d != nullptr && !d->ended) {
        d->ended = true;
        d->result = IDCANCEL;
    }
    return Outcome::Failed;
}

} // namespace w32::user

using namespace w32::user;

extern "C" {

// Here script is the script's text, not a path, and is required for the script front end. The
// range test relies on W32_DIALOG_NONE being the highest value.
W32_EXPORT BOOL WINAPI W32SetDialogFrontEnd(UINT frontEnd, LPCSTR script) {
    Guard guard(Lock());
    if (frontEnd > W32_DIALOG_NONE || (frontEnd == W32_DIALOG_SCRIPT && script == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    try {
        Choice& c = TheChoice();
        c.chosen = true;
        c.frontEnd = frontEnd;
        // Clears a failed load from the environment, which would otherwise go on blocking scripted
        // dialogs. The script and the saved states are reset as well, so nothing carries over from
        // earlier dialogs.
        c.scriptMissing = false;
        ResetScript(frontEnd == W32_DIALOG_SCRIPT ? script : "");
        ResetStates();
        return TRUE;
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

// Reads the file first and switches the front end only when that worked, so a failed load leaves
// the current choice in force. The lock is taken later, inside W32SetDialogFrontEnd.
W32_EXPORT BOOL WINAPI W32LoadDialogScript(LPCSTR path) {
    if (path == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string text;
    try {
        if (!ReadFile(path, text)) {
            return FALSE;
        }
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return W32SetDialogFrontEnd(W32_DIALOG_SCRIPT, text.c_str());
}

W32_EXPORT UINT WINAPI W32GetDialogFrontEnd(void) {
    Guard guard(Lock());
    // Asking is enough to trigger the choice from the environment if none has been made.
    return FrontEnd();
}

} // extern "C"
