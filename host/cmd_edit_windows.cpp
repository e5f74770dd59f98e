// cmd_edit_windows.cpp: `qorvu edit [--profile-file PATH] [--callback]` in the Windows
// build: the filter's profile dialog over a setup of the profile file, shown by the
// real user32 from the module's resources. Without --callback it runs through
// GetFilterPref (as a host without a dialog callback runs it), with it through
// EditSetup with a callback whose calls are printed once the dialog has ended.
//
// The dialog scripts (--script) drive the stand-in's scripted front end and are not
// available here: such a request is a usage error that names the reason. Exit
// status 0 when the dialog ended with OK or Cancel, 1 when it could not run, 2 for
// a usage error.
#include <cstdio>
#include <string>
#include <vector>

#include "filter_api.h"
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

} // namespace

int RunEdit(const std::vector<std::string>& args) {
    std::string profileFile;
    bool callback = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--profile-file" && i + 1 < args.size()) {
            profileFile = args[++i];
        } else if (args[i] == "--callback") {
            callback = true;
        } else if (args[i] == "--script") {
            return Usage("edit: --script plays a dialog script on the stand-in's scripted "
                         "dialogs; the Windows build shows the real dialog only");
        } else if (args[i] == "--profile-file") {
            return Usage("edit: --profile-file needs a value");
        } else {
            const std::string complaint = "edit: unexpected argument '" + args[i] + "'";
            return Usage(complaint.c_str());
        }
    }
    const std::string file = LocateProfileFile(profileFile);
    if (file.empty()) {
        return Fail(profileFile.empty() ? "there is no profile file to edit"
                                        : "profile file " + profileFile + " not found");
    }
    std::string modulePath;
    const HMODULE filter = LoadFilter(modulePath);
    if (filter == nullptr) {
        return kExitFailed;
    }
    const auto create = qv::ProcAddress<CreateSetupProc>(filter, "CreateSetup");
    const auto destroy = qv::ProcAddress<DestroySetupProc>(filter, "DestroySetup");
    const auto edit = qv::ProcAddress<EditSetupProc>(filter, "EditSetup");
    const HGLOBAL setup = create != nullptr && destroy != nullptr && edit != nullptr
                              ? create(filter, file.c_str(), nullptr, nullptr)
                              : nullptr;
    if (setup == nullptr) {
        FreeLibrary(filter);
        return Fail("the filter cannot create a setup");
    }
    const int32_t result = edit(setup, callback ? RecordHostCall : nullptr, GetActiveWindow());
    destroy(setup);
    FreeLibrary(filter);

    for (const std::string& line : g_told) {
        std::printf("%s\n", line.c_str());
    }
    std::printf("profile file: %s\n", file.c_str());
    if (result != IDOK && result != IDCANCEL) {
        return Fail("the profile dialog cannot be shown");
    }
    std::printf("dialog ended with %s (%d)\n", result == IDOK ? "OK" : "Cancel",
                static_cast<int>(result));
    return kExitOk;
}

} // namespace host
