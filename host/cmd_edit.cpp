// cmd_edit.cpp: `qorvu edit [--profile-file PATH] [--script FILE]
// [--callback]`: the filter's profile dialog over a setup of the profile file.
//
// Without --callback the dialog runs as a host without a dialog callback runs
// it, through GetFilterPref (no Help button); with it, through EditSetup with a
// callback that records what the host is told, printed once the dialog has
// ended (a terminal dialog owns the screen while it runs). --script runs the
// dialog on the scripted front end and prints the profile dialog's final state;
// otherwise the front end of QORVU_DIALOG shows it (the terminal by default). Exit status 0 when
// the dialog ended with OK or Cancel (and the script ran without a failing line), 1 when it could
// not run, 2 for a usage error.
#include <cstdio>
#include <string>
#include <vector>

#include "filter_api.h"
#include "host/edit_options.h"
#include "host/host.h"
#include "platform/win32.h"

namespace host {
namespace {

using EditSetupProc = int32_t(WINAPI*)(HGLOBAL setup,
                                       int32_t(WINAPI* callback)(HWND, int32_t, int32_t, intptr_t),
                                       HWND parent);
using GetFilterPrefProc = void(WINAPI*)(uint32_t, HWND parent, HGLOBAL setup, uint32_t);

// What the dialogs told the host, in order.
std::vector<std::string> g_told;

int32_t WINAPI RecordHostCall(HWND dialog, int32_t code, int32_t value, intptr_t extra) {
    g_told.push_back("host told: window " + std::to_string(dialog) + ", code " +
                     std::to_string(code) + ", value " + std::to_string(value) + ", extra " +
                     std::to_string(extra));
    return 0;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "qorvu: edit: %s\n", message.c_str());
    return kExitFailed;
}

void PrintDialogState() {
    W32DIALOGSTATE state{};
    if (!W32GetDialogState("PROFILE", &state)) {
        return;
    }
    std::vector<char> text(size_t{1} << 16);
    const DWORD length = W32FormatDialogState(&state, text.data(), static_cast<DWORD>(text.size()));
    if (length >= text.size()) {
        text.resize(size_t{length} + 1);
        W32FormatDialogState(&state, text.data(), static_cast<DWORD>(text.size()));
    }
    const std::string shown(text.data());
    std::fputs(shown.c_str(), stdout);
    if (!shown.empty() && shown.back() != '\n') {
        std::fputc('\n', stdout);
    }
}

// Runs the dialog over a setup of file; returns the dialog's result (1 or 2), or
// 0 with failure set to what went wrong (already reported when it is empty).
int32_t RunDialog(HMODULE filter, const std::string& file, bool callback, std::string& failure) {
    const auto create = reinterpret_cast<CreateSetupProc>(GetProcAddress(filter, "CreateSetup"));
    const auto destroy = reinterpret_cast<DestroySetupProc>(GetProcAddress(filter, "DestroySetup"));
    const auto edit = reinterpret_cast<EditSetupProc>(GetProcAddress(filter, "EditSetup"));
    const auto pref = reinterpret_cast<GetFilterPrefProc>(GetProcAddress(filter, "GetFilterPref"));
    if (create == nullptr || destroy == nullptr || edit == nullptr || pref == nullptr) {
        failure = "the filter does not export the setup and dialog functions";
        return 0;
    }
    SetLastError(ERROR_SUCCESS);
    const HGLOBAL setup = create(filter, file.empty() ? nullptr : file.c_str(), nullptr, nullptr);
    if (setup == 0) {
        failure = "the filter cannot create a setup";
        if (GetLastError() == ERROR_NOT_ENOUGH_MEMORY) {
            failure += ": there is not enough memory";
        }
        return 0;
    }
    int32_t result = 0;
    if (callback) {
        result = edit(setup, RecordHostCall, 0);
    } else {
        pref(0, 0, setup, 0);
        W32DIALOGSTATE state{};
        if (W32GetDialogState("PROFILE", &state)) {
            result = static_cast<int32_t>(state.result);
        } else {
            result = file.empty() ? 0 : -1;
        }
    }
    const DWORD error = GetLastError();
    destroy(setup);
    if (result != IDOK && result != IDCANCEL) {
        failure = DialogFailure(result, error);
        return 0;
    }
    return result;
}

} // namespace

int RunEdit(const std::vector<std::string>& args) {
    EditOptions o;
    const std::string complaint = ParseEditOptions(args, o);
    if (!complaint.empty()) {
        return UsageError("edit", complaint);
    }
    if (o.help) {
        return PrintHelp("edit");
    }
    const std::string file = LocateProfileFile(o.profileFile);
    if (!o.profileFile.empty() && file.empty()) {
        return Fail("profile file " + o.profileFile + " not found");
    }
    if (file.empty()) {
        return Fail("there is no profile file to edit");
    }
    if (!o.script.empty() && !W32LoadDialogScript(o.script.c_str())) {
        return Fail("cannot read the script " + o.script);
    }
    std::string modulePath;
    const HMODULE filter = LoadFilter(modulePath);
    if (filter == 0) {
        return kExitFailed;
    }
    std::string failure;
    const int32_t result = RunDialog(filter, file, o.callback, failure);
    FreeLibrary(filter);

    for (const std::string& line : g_told) {
        std::printf("%s\n", line.c_str());
    }
    if (!o.script.empty()) {
        PrintDialogState();
    }
    std::printf("profile file: %s\n", file.c_str());
    if (result == 0) {
        return Fail(failure);
    }
    std::printf("dialog ended with %s (%d)\n", ResultName(result), static_cast<int>(result));
    if (!o.script.empty()) {
        char message[512] = {};
        UINT pending = 0;
        if (!W32DialogScriptStatus(message, sizeof message, &pending)) {
            return Fail(std::string("the script failed: ") + message);
        }
    }
    return kExitOk;
}

} // namespace host
