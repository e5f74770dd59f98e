// dialog_env.cpp: the test environment of dialog_env.h.
#include "dialog_env.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "w32/debug.h"

namespace qvtest {

// Gives each dialog test its own folders, environment variables and loaded filter module, and
// takes them down afterwards. SetUp has to run first, because it creates the folders, points the
// environment at them and resolves the exports that the other methods call. A test then makes
// setups with NewSetup and plays the user with Edit. The outcome is read back from the setup
// record, the ended dialog's state, the recorded host calls and the files on disk.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

std::string Crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

std::string SectionText(const std::string& file, const std::string& name) {
    const std::string header = "[" + name + "]";
    size_t at = file.find(header);
    if (at == std::string::npos) {
        return std::string();
    }
    // Searching for the line break together with the bracket skips a "[" inside a value. In
    // "[a]\r\nx=1\r\n[b]" the match is at 9, so 10 characters are returned: the section with its
    // last line break, without the next header.
    size_t end = file.find("\n[", at);
    return file.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

// The host callback is a plain function pointer with no test object behind it, so the calls go to
// one list for the whole process. SetUp empties it for each test.
std::vector<HostCall>& RecordedHostCalls() {
    static std::vector<HostCall> calls;
    return calls;
}

int32_t WINAPI RecordHostCall(HWND window, int32_t code, int32_t value, intptr_t extra) {
    RecordedHostCalls().push_back({window, code, value, extra});
    return 0;
}

void DialogEnv::SetUp() {
    char pattern[] = "/tmp/qv_dialog_XXXXXX";
    // mkdtemp writes the final name into its argument, which is why the pattern is a writable
    // array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    windir_ = root_ + "/windir";
    tempdir_ = root_ + "/temp";
    profilePath_ = windir_ + "/qorvu32.INI";
    std::filesystem::create_directories(windir_);
    std::filesystem::create_directories(tempdir_);
    setenv("QORVU_WINDIR", windir_.c_str(), 1);
    setenv("TMPDIR", tempdir_.c_str(), 1);
    // A display set by an earlier test in the same process would otherwise carry over. The reload
    // comes after all the variables are set, so that it sees the new values.
    unsetenv("QORVU_DISPLAY");
    W32ReloadConfig();
    RecordedHostCalls().clear();

    const std::string module = std::string(QORVU_OUT_DIR) + "/qorvu32.FLT";
    filter_ = LoadLibraryA(module.c_str());
    ASSERT_NE(filter_, 0u) << "LoadLibraryA(" << module << "), error " << GetLastError();
    createSetup_ = reinterpret_cast<CreateSetupProc>(GetProcAddress(filter_, "CreateSetup"));
    destroySetup_ = reinterpret_cast<DestroySetupProc>(GetProcAddress(filter_, "DestroySetup"));
    editSetup_ = reinterpret_cast<EditSetupProc>(GetProcAddress(filter_, "EditSetup"));
    getFilterPref_ = reinterpret_cast<GetFilterPrefProc>(GetProcAddress(filter_, "GetFilterPref"));
    ASSERT_NE(createSetup_, nullptr);
    ASSERT_NE(destroySetup_, nullptr);
    ASSERT_NE(editSetup_, nullptr);
    ASSERT_NE(getFilterPref_, nullptr);
}

void DialogEnv::TearDown() {
    // The setups go before the module, since destroySetup_ points into it.
    for (const HGLOBAL setup : setups_) {
        destroySetup_(setup);
    }
    // TearDown also runs after a failed assertion in SetUp, when the module may not be loaded.
    if (filter_ != 0) {
        FreeLibrary(filter_);
    }
    W32SetDialogFrontEnd(W32_DIALOG_NONE, nullptr);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

void DialogEnv::SetDisplay(const char* value) {
    if (value == nullptr) {
        unsetenv("QORVU_DISPLAY");
    } else {
        setenv("QORVU_DISPLAY", value, 1);
    }
    W32ReloadConfig();
}

void DialogEnv::SetPrinter(int ppi, int horzRes, int vertRes) {
    std::ostringstream s;
    // The first field of DEVICE names the section that holds the printer's metrics, so the two
    // names must match.
    s << "[windows]\nDEVICE=Test Printer,TESTDRV,LPT1:\n\n[Test Printer]\nLogPixelsX=" << ppi
      << "\nLogPixelsY=" << ppi << "\nHorzRes=" << horzRes << "\nVertRes=" << vertRes << "\n";
    WriteFile(windir_ + "/WIN.INI", s.str());
    W32ReloadConfig();
}

void DialogEnv::WriteProfiles(const std::string& bytes) {
    WriteFile(profilePath_, bytes);
}

HGLOBAL DialogEnv::NewSetup(const char* profile) {
    const HGLOBAL setup = createSetup_(filter_, profilePath_.c_str(), profile, nullptr);
    EXPECT_NE(setup, 0u);
    if (setup != 0) {
        // TearDown destroys what is kept here. A test that destroys or frees a setup itself must
        // create it through createSetup_ instead, or the handle would be released twice.
        setups_.push_back(setup);
    }
    return setup;
}

qv::SetupRecord DialogEnv::Record(HGLOBAL setup) {
    qv::SetupRecord copy{};
    const auto* r = static_cast<const qv::SetupRecord*>(GlobalLock(setup));
    EXPECT_NE(r, nullptr);
    if (r != nullptr) {
        copy = *r;
        GlobalUnlock(setup);
    }
    // If the lock fails the caller gets a zeroed record along with the test failure.
    return copy;
}

int32_t DialogEnv::Edit(HGLOBAL setup, const std::string& script, HostCallbackProc callback) {
    EXPECT_TRUE(W32SetDialogFrontEnd(W32_DIALOG_SCRIPT, script.c_str()));
    const int32_t result = editSetup_(setup, callback, 0);
    char message[512] = {};
    UINT pending = 0;
    EXPECT_TRUE(W32DialogScriptStatus(message, sizeof message, &pending)) << message;
    // Lines left over mean that the dialog ended before the script did, which a check for failing
    // lines alone would not show.
    EXPECT_EQ(pending, 0u) << "script lines not run";
    return result;
}

W32DIALOGSTATE DialogEnv::EndState(const char* templateName) {
    W32DIALOGSTATE state{};
    EXPECT_TRUE(W32GetDialogState(templateName, &state)) << templateName << " never ended";
    return state;
}

const W32CONTROLSTATE* DialogEnv::Control(const W32DIALOGSTATE& state, INT id) {
    for (UINT i = 0; i < state.controlCount && i < W32_STATE_MAX_CONTROLS; ++i) {
        if (state.controls[i].id == id) {
            return &state.controls[i];
        }
    }
    ADD_FAILURE() << "no control " << id << " in " << state.templateName;
    return nullptr;
}

std::vector<std::string> DialogEnv::TempEntries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tempdir_)) {
        names.push_back(e.path().filename().string());
    }
    // Directory iteration has no defined order, and sorting makes the result comparable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace qvtest
