// dialog_env.h: what the dialog tests stand on: a fresh Windows directory and
// temporary folder, the configured display and printer, the real filter module
// loaded through the stand-in with its setup and dialog exports, a real profile
// file, and the scripted front end that plays the user.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "setup/setup_record.h"
#include "w32/user.h"
#include "w32/w32.h"

namespace qvtest {

using HostCallbackProc = int32_t(WINAPI*)(HWND, int32_t, int32_t, intptr_t);
using CreateSetupProc = HGLOBAL(WINAPI*)(HINSTANCE, LPCSTR, LPCSTR, LPCSTR);
using DestroySetupProc = int32_t(WINAPI*)(HGLOBAL);
using EditSetupProc = int32_t(WINAPI*)(HGLOBAL, HostCallbackProc, HWND);
using GetFilterPrefProc = void(WINAPI*)(uint32_t, HWND, HGLOBAL, uint32_t);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Lines joined with CR LF, each one ended by it: profile files as the INI functions
// write them.
std::string Crlf(const std::vector<std::string>& lines);
// A section of a profile file's text, from its header to the next header (or the
// end), as written.
std::string SectionText(const std::string& file, const std::string& name);

// One call the dialogs made to the host's callback.
struct HostCall {
    HWND window;
    int32_t code;
    int32_t value;
    intptr_t extra;
    bool operator==(const HostCall&) const = default;
};
std::vector<HostCall>& RecordedHostCalls();
int32_t WINAPI RecordHostCall(HWND window, int32_t code, int32_t value, intptr_t extra);

class DialogEnv : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // QORVU_DISPLAY (null: unset, the default 1920x1080@96:32), then a reload.
    void SetDisplay(const char* value);
    // WIN.INI's default printer with its metrics.
    void SetPrinter(int ppi, int horzRes, int vertRes);
    // Writes the profile file (profilePath_) with these bytes.
    void WriteProfiles(const std::string& bytes);

    // A setup of the profile file (profile null: the file's "~Mode").
    HGLOBAL NewSetup(const char* profile = nullptr);
    // The record behind a setup handle, copied out.
    static qv::SetupRecord Record(HGLOBAL setup);

    // Runs EditSetup over setup with the script on the scripted front end; the
    // script must run to its end without a failing line.
    int32_t Edit(HGLOBAL setup, const std::string& script, HostCallbackProc callback = nullptr);
    // The state of the dialog with the template name as it ended.
    static W32DIALOGSTATE EndState(const char* templateName);
    static const W32CONTROLSTATE* Control(const W32DIALOGSTATE& state, INT id);
    // Files in the temporary folder (working copies left behind).
    std::vector<std::string> TempEntries() const;

    std::string root_;        // the test's folder
    std::string windir_;      // root_/windir: QORVU_WINDIR
    std::string tempdir_;     // root_/temp: TMPDIR, where working copies go
    std::string profilePath_; // windir_/qorvu32.INI
    HMODULE filter_ = 0;
    CreateSetupProc createSetup_ = nullptr;
    DestroySetupProc destroySetup_ = nullptr;
    EditSetupProc editSetup_ = nullptr;
    GetFilterPrefProc getFilterPref_ = nullptr;

  private:
    std::vector<HGLOBAL> setups_;
};

} // namespace qvtest
