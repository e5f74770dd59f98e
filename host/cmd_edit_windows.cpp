// cmd_edit_windows.cpp: `qorvu edit [--profile-file PATH] [--script FILE] [--callback]`
// in the Windows build: the filter's profile dialog over a setup of the profile file,
// shown by the real user32 from the module's resources, through EditSetup (with a
// callback whose calls are printed once the dialog has ended when --callback is
// given; without one, as GetFilterPref runs it).
//
// --script plays the script against the real dialogs (dialog_script_windows.h) and
// prints the profile dialog's final state, in the order and form the Linux host
// prints them. Exit status 0 when the dialog ended with OK or Cancel (and the script
// ran without a failing line), 1 when it could not run, 2 for a usage error.
#include <cstdio>
#include <string>
#include <vector>

#include "filter_api.h"
#include "host/dialog_script_windows.h"
#include "host/edit_options.h"
#include "host/host.h"
#include "platform/win32.h"

namespace host {
namespace {

using EditSetupProc = int32_t(WINAPI*)(HGLOBAL setup,
                                       int32_t(WINAPI* callback)(HWND, int32_t, int32_t, intptr_t),
                                       HWND parent);

std::vector<std::string> g_told; // what the dialog told the host, in order

int32_t WINAPI RecordHostCall(HWND dialog, int32_t code, int32_t value, intptr_t extra) {
    g_told.push_back("host told: window " + std::to_string(qv::HandleValue(dialog)) + ", code " +
                     std::to_string(code) + ", value " + std::to_string(value) + ", extra " +
                     std::to_string(extra));
    return 0;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "qorvu: edit: %s\n", message.c_str());
    return kExitFailed;
}

// Runs the dialog over a setup of file, the script playing when script is set;
// returns the dialog's result (1 or 2), or 0 with failure set to what went wrong.
int32_t RunDialog(HMODULE filter, const std::string& file, bool callback, bool script,
                  std::string& failure) {
    const auto create = qv::ProcAddress<CreateSetupProc>(filter, "CreateSetup");
    const auto destroy = qv::ProcAddress<DestroySetupProc>(filter, "DestroySetup");
    const auto edit = qv::ProcAddress<EditSetupProc>(filter, "EditSetup");
    if (create == nullptr || destroy == nullptr || edit == nullptr) {
        failure = "the filter does not export the setup and dialog functions";
        return 0;
    }
    SetLastError(ERROR_SUCCESS);
    const HGLOBAL setup = create(filter, file.c_str(), nullptr, nullptr);
    if (setup == nullptr) {
        failure = "the filter cannot create a setup";
        if (GetLastError() == ERROR_NOT_ENOUGH_MEMORY) {
            failure += ": there is not enough memory";
        }
        return 0;
    }
    if (script && !StartDialogScript(filter)) {
        destroy(setup);
        failure = "the dialog script cannot follow the dialogs (error " +
                  std::to_string(GetLastError()) + ")";
        return 0;
    }
    const int32_t result = edit(setup, callback ? RecordHostCall : nullptr, GetActiveWindow());
    const DWORD error = GetLastError();
    if (script) {
        StopDialogScript();
        SetEndedDialogResult("PROFILE", result);
    }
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
    if (!o.script.empty() && !LoadDialogScript(o.script)) {
        return Fail("cannot read the script " + o.script);
    }
    std::string modulePath;
    const HMODULE filter = LoadFilter(modulePath);
    if (filter == nullptr) {
        return kExitFailed;
    }
    std::string failure;
    const int32_t result = RunDialog(filter, file, o.callback, !o.script.empty(), failure);
    FreeLibrary(filter);

    for (const std::string& line : g_told) {
        std::printf("%s\n", line.c_str());
    }
    DialogState state;
    if (!o.script.empty() && EndedDialogState("PROFILE", state)) {
        std::fputs(FormatDialogState(state).c_str(), stdout);
    }
    std::printf("profile file: %s\n", file.c_str());
    if (result == 0) {
        return Fail(failure);
    }
    std::printf("dialog ended with %s (%d)\n", ResultName(result), static_cast<int>(result));
    if (std::string message; !o.script.empty() && !DialogScriptStatus(message)) {
        return Fail("the script failed: " + message);
    }
    return kExitOk;
}

} // namespace host
