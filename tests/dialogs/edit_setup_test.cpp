// edit_setup_test.cpp: EditSetup's results, GetFilterPref, what the host callback
// is told and when, where the dialogs are placed, and OK when the working copy or
// its commit failed.
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/result_codes.h"
#include "profiles_fixture.h"
#include "vornex32/vornex32.h"
#include "w32/debug.h"

namespace qvtest {
namespace {

// Runs the real dialogs from short scripts over a profile file written afresh for each test, then
// checks return values, the setup record, the host's callback and the file itself. Most tests go
// through Edit, which also demands that the script ran to its end; those that expect no dialog, or
// enter through GetFilterPref, install the front end themselves. Callbacks passed to Edit run
// while a dialog is open, and two tests use that moment to measure windows or to make later writes
// fail.
class EditSetupTest : public DialogEnv {
  protected:
    void SetUp() override {
        DialogEnv::SetUp();
        WriteProfiles(TestProfiles());
    }
};

TEST_F(EditSetupTest, DialogExportsAreReachableByOrdinal) {
    const struct {
        HMODULE module;
        WORD ordinal;
        const char* name;
    } rows[] = {
        {filter_, 3, "GetFilterPref"},       {filter_, 9, "EditSetup"},
        {filter_, 105, "ProfileDlgProc"},    {filter_, 107, "FontTblDlgProc"},
        {filter_, 108, "NewProfileDlgProc"},
    };
    const HMODULE vx = LoadLibraryA(QORVU_OUT_DIR "/libvornex32.so");
    ASSERT_NE(vx, 0u);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const FARPROC byName = GetProcAddress(row.module, row.name);
        ASSERT_NE(byName, nullptr);
        // MAKEINTRESOURCEA puts the number where the name pointer would go, so this looks up by
        // ordinal. Equal addresses prove that both routes reach the same export.
        EXPECT_EQ(GetProcAddress(row.module, MAKEINTRESOURCEA(row.ordinal)), byName);
    }
    // The right-hand side is the address this test is linked against, so the check also needs the
    // loader to hand back the library already in the process, not a second copy.
    EXPECT_EQ(reinterpret_cast<const void*>(GetProcAddress(vx, MAKEINTRESOURCEA(2768))),
              reinterpret_cast<const void*>(&VxPlaceDialog));
    EXPECT_EQ(reinterpret_cast<const void*>(GetProcAddress(vx, MAKEINTRESOURCEA(2770))),
              reinterpret_cast<const void*>(&VxErrorBox));
    FreeLibrary(vx);

    // The unused dialog procedure answers 0 to everything.
    using DlgProc = INT_PTR(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
    const auto fontTbl = reinterpret_cast<DlgProc>(GetProcAddress(filter_, "FontTblDlgProc"));
    ASSERT_NE(fontTbl, nullptr);
    EXPECT_EQ(fontTbl(0, WM_INITDIALOG, 0, 0), 0);
    EXPECT_EQ(fontTbl(0, WM_COMMAND, IDOK, 0), 0);
}

TEST_F(EditSetupTest, ResultsOfOkCancelAndNoDialog) {
    const HGLOBAL setup = NewSetup();
    EXPECT_EQ(Edit(setup, Script({"key escape"})), 2);
    EXPECT_EQ(Record(setup).dialogResult, 2u);
    EXPECT_EQ(Edit(setup, Script({"key enter"})), 1); // OK is the default button
    EXPECT_EQ(Record(setup).dialogResult, 1u);

    // The dialog cannot be created: -1, and the setup is left on the real file.
    W32SetDialogFrontEnd(W32_DIALOG_NONE, nullptr);
    EXPECT_EQ(editSetup_(setup, nullptr, 0), -1);
    const qv::SetupRecord r = Record(setup);
    EXPECT_STREQ(r.profilePath, profilePath_.c_str());
    // The 1 is left from the OK above: a dialog that could not be created returns -1 but does not
    // store it in the record.
    EXPECT_EQ(r.dialogResult, 1u);
    EXPECT_TRUE(TempEntries().empty());

    // No lockable setup, or no profile file: 0 and no dialog.
    W32SetDialogFrontEnd(W32_DIALOG_SCRIPT, "");
    EXPECT_EQ(editSetup_(0, nullptr, 0), 0);
    // Created directly, not through NewSetup, because TearDown would destroy the freed handle
    // again.
    const HGLOBAL freed = createSetup_(filter_, profilePath_.c_str(), nullptr, nullptr);
    ASSERT_NE(freed, 0u);
    GlobalFree(freed);
    EXPECT_EQ(editSetup_(freed, nullptr, 0), 0);
    const std::string missing = root_ + "/missing.ini";
    // A missing profile file does not stop CreateSetup, which still returns a handle. It is
    // EditSetup that turns it down.
    const HGLOBAL defaults = createSetup_(filter_, missing.c_str(), nullptr, nullptr);
    ASSERT_NE(defaults, 0u);
    EXPECT_EQ(editSetup_(defaults, RecordHostCall, 0), 0);
    EXPECT_EQ(Record(defaults).hostCallback, RecordHostCall); // stored all the same
    W32DIALOGSTATE state{};
    EXPECT_FALSE(W32GetDialogState(nullptr, &state));
    EXPECT_TRUE(RecordedHostCalls().empty());
    destroySetup_(defaults);
}

TEST_F(EditSetupTest, GetFilterPrefRunsTheDialogWithoutHelp) {
    const HGLOBAL setup = NewSetup();
    // Edit always calls EditSetup, so the script is installed and checked by hand here. Control
    // 113 is Help, expected hidden in the profile dialog and again in the new-profile dialog that
    // 111 opens, as there is no host callback to receive it.
    W32SetDialogFrontEnd(W32_DIALOG_SCRIPT,
                         Script({"expect hidden 113", "click 111", "expect hidden 113", "click 2",
                                 "click 219", "click 1"})
                             .c_str());
    getFilterPref_(0, 0, setup, 0);
    EXPECT_TRUE(W32DialogScriptStatus(nullptr, 0, nullptr));
    EXPECT_EQ(EndState("PROFILE").result, 1);
    EXPECT_EQ(Record(setup).dialogResult, 1u);
    EXPECT_EQ(Record(setup).hostCallback, nullptr);

    W32SetDialogFrontEnd(W32_DIALOG_SCRIPT, "");
    getFilterPref_(0, 0, 0, 0); // no setup: nothing
    W32DIALOGSTATE state{};
    EXPECT_FALSE(W32GetDialogState(nullptr, &state));
}

TEST_F(EditSetupTest, HostCallbackMomentsAndCodes) {
    const HGLOBAL setup = NewSetup();
    EXPECT_EQ(
        Edit(setup,
             Script({"expect visible 113", "click 113", "click 111", "expect visible 113",
                     "click 113", "click 2", "click 111", "type 401 Told", "click 1", "click 1"}),
             RecordHostCall),
        1);
    const std::vector<HostCall>& calls = RecordedHostCalls();
    ASSERT_EQ(calls.size(), 8u);
    // Calls 0, 2 and 5 are the openings, code 272. The size assertion above has to come first, or
    // a short list would be read past its end. Building the expected rows from these handles also
    // checks that each dialog reports the same window from opening to closing.
    const HWND profile = calls[0].window;
    const HWND firstNew = calls[2].window;
    const HWND secondNew = calls[5].window;
    EXPECT_NE(profile, 0u);
    EXPECT_NE(firstNew, profile);
    EXPECT_NE(secondNew, firstNew);
    // The third field tells the dialogs apart, 16 for the profile dialog and 1016 for a
    // new-profile one. Cancel and OK both report code 16, so the host cannot tell from the call
    // which of them closed the dialog.
    const std::vector<HostCall> expected = {
        {profile, 272, 16, 0},     // the profile dialog opened
        {profile, 258, 112, 0},    // its Help
        {firstNew, 272, 1016, 0},  // a new-profile dialog opened
        {firstNew, 258, 112, 0},   // its Help
        {firstNew, 16, 1016, 0},   // its Cancel
        {secondNew, 272, 1016, 0}, // another one
        {secondNew, 16, 1016, 0},  // its OK, which created *Told
        {profile, 16, 16, 0},      // the profile dialog's OK
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(EditSetupTest, DialogsAreCentredOnTheirOwner) {
    // Static because Take, a plain function pointer, can capture nothing. Each opening adds two
    // entries, so even indexes are windows and odd ones their owners.
    static std::vector<RECT> rects; // window, then owner (the screen for none)
    struct Measure {
        static int32_t WINAPI Take(HWND window, int32_t code, int32_t, intptr_t) {
            // Only the opening is measured, so the dialog must already be in place when the host
            // is told of it. Other codes would add extra pairs.
            if (code != 272) {
                return 0;
            }
            RECT own{}, owner{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
            GetWindowRect(window, &own);
            if (GetParent(window) != 0) {
                GetWindowRect(GetParent(window), &owner);
            }
            rects.push_back(own);
            rects.push_back(owner);
            return 0;
        }
    };
    const auto centre = [](const RECT& r) {
        return std::pair<long, long>((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    EXPECT_EQ(Edit(NewSetup(), Script({"click 111", "click 2", "key escape"}), Measure::Take), 2);
    ASSERT_EQ(rects.size(), 4u);
    for (size_t i = 0; i < 4; i += 2) {
        const auto [x, y] = centre(rects[i]);
        const auto [ox, oy] = centre(rects[i + 1]);
        // One pixel is allowed for rounding. A window 301 wide on a 1920 screen starts at 809 and
        // ends at 1110, giving a centre of 959 against the screen's 960.
        EXPECT_LE(std::abs(x - ox), 1) << "dialog " << i / 2;
        EXPECT_LE(std::abs(y - oy), 1) << "dialog " << i / 2;
    }
    // A screen smaller than the dialog: its top left corner stays on the screen.
    rects.clear();
    // Plain centring would give a negative corner here: a dialog 300 wide on a 200 wide screen
    // would start at -50. The expected corner is 0, 0 instead.
    SetDisplay("200x150@96:32");
    EXPECT_EQ(Edit(NewSetup(), Script({"key escape"}), Measure::Take), 2);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].left, 0);
    EXPECT_EQ(rects[0].top, 0);
}

TEST_F(EditSetupTest, FailedWorkingCopyOpensButOkLeavesTheFile) {
    const std::string before = ReadFile(profilePath_);
    const std::string missing = root_ + "/no such folder";
    // This folder is never created, so no working copy can be made in it. The variable must change
    // before the dialog opens; the next test's SetUp sets it again.
    setenv("TMPDIR", missing.c_str(), 1);
    const HGLOBAL setup = NewSetup();
    // The result is still 1, since it tells how the dialog was closed and not whether the profiles
    // were saved. The failure shows only in the message, which the script has to answer.
    EXPECT_EQ(Edit(setup,
                   Script({"expect dialog PROFILE", "click 222", "click 1",
                           std::string("expect message ") + VxResultText(qv::ERR_PROFILE_NOT_SAVED),
                           "answer ok"})),
              1);
    EXPECT_EQ(ReadFile(profilePath_), before);
    EXPECT_STREQ(Record(setup).profilePath, profilePath_.c_str());
}

TEST_F(EditSetupTest, FailedCommitLeavesTheFileAndSaysSo) {
    // Once the dialog is open every file grows to 64 bytes at most, so the commit's
    // copy of the working copy over the real file fails.
    struct Limit {
        static int32_t WINAPI Take(HWND, int32_t code, int32_t, intptr_t) {
            if (code == 272) {
                // Only the soft limit is lowered. An unprivileged process could not raise a
                // lowered hard limit again, and the restore below would fail.
                const rlimit small{64, RLIM_INFINITY};
                setrlimit(RLIMIT_FSIZE, &small);
            }
            return 0;
        }
    };
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error that the commit can report.
    const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    const std::string before = ReadFile(profilePath_);
    const HGLOBAL setup = NewSetup();
    const int32_t result =
        Edit(setup,
             Script({"click 222", "click 1",
                     std::string("expect message ") + VxResultText(qv::ERR_PROFILE_NOT_SAVED),
                     "answer ok"}),
             Limit::Take);
    // The limit is lifted before any check, as it applies to every file the process writes. The
    // signal stays ignored until then, so that no write in between can end the run.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result, 1);
    // The whole text is compared, so a real file cut off at 64 bytes by the failed copy would be
    // caught.
    EXPECT_EQ(ReadFile(profilePath_), before);
    EXPECT_TRUE(TempEntries().empty());
}

} // namespace
} // namespace qvtest
