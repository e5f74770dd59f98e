// setup_env.cpp: the test environment of setup_env.h.
#include "setup_env.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "setup/module.h"
#include "w32/debug.h"

namespace qvtest {

// Builds and clears the surroundings of a setup test: a private folder tree under /tmp,
// environment variables that point the W32 layer at it, and the globals of the setup code linked
// into the test. SetUp sets the variables and then reloads the W32 configuration; the display and
// printer setters finish with the same reload. Load and NewCurrentRecord note what they acquire in
// the fixture, and TearDown releases it, so a test frees neither itself.
std::string ModulePathInOut() {
    return std::string(QORVU_OUT_DIR) + "/qorvu32.FLT";
}

// A path that cannot be opened gives the same empty string as an empty file; binary mode keeps
// line endings as they are on disk.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool FileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        names.push_back(e.path().filename().string());
    }
    // The directory iterator has no defined order, so sorting is what lets tests compare against a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
}

void SetupEnv::SetUp() {
    // mkdtemp writes the final name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/qv_setup_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    windir_ = root_ + "/windir";
    tempdir_ = root_ + "/temp";
    std::filesystem::create_directories(windir_);
    std::filesystem::create_directories(tempdir_);
    setenv("QORVU_WINDIR", windir_.c_str(), 1);
    setenv("TMPDIR", tempdir_.c_str(), 1);
    unsetenv("QORVU_DISPLAY");
    W32ReloadConfig();
}

void SetupEnv::TearDown() {
    // Turned off first, in case a test ended early with an allocation failure still armed.
    W32SetAllocFailure(0);
    if (ownRecord_ != 0) {
        GlobalUnlock(ownRecord_);
        GlobalFree(ownRecord_);
        qv::g_currentRecord = nullptr;
    }
    // Modules are released in the reverse of their load order.
    for (auto it = loaded_.rbegin(); it != loaded_.rend(); ++it) {
        FreeLibrary(*it);
    }
    qv::g_module = 0;
    // With an error code, a folder that cannot be removed does not throw out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

void SetupEnv::SetDisplay(const char* value) {
    if (value == nullptr) {
        unsetenv("QORVU_DISPLAY");
    } else {
        setenv("QORVU_DISPLAY", value, 1);
    }
    W32ReloadConfig();
}

void SetupEnv::SetPrinter(int ppi, int horzRes, int vertRes) {
    std::ostringstream s;
    s << "[windows]\nDEVICE=Test Printer,TESTDRV,LPT1:\n\n[Test Printer]\nLogPixelsX=" << ppi
      << "\nLogPixelsY=" << ppi << "\nHorzRes=" << horzRes << "\nVertRes=" << vertRes << "\n";
    WriteFile(windir_ + "/WIN.INI", s.str());
    W32ReloadConfig();
}

HMODULE SetupEnv::Load(const std::string& path) {
    const HMODULE m = LoadLibraryA(path.c_str());
    if (m != 0) {
        loaded_.push_back(m);
    }
    return m;
}

void SetupEnv::LoadFilter() {
    filter_ = Load(ModulePathInOut());
    ASSERT_NE(filter_, 0u) << "LoadLibraryA(" << ModulePathInOut() << ") failed, error "
                           << GetLastError();
    createSetup_ = reinterpret_cast<CreateSetupProc>(GetProcAddress(filter_, "CreateSetup"));
    destroySetup_ = reinterpret_cast<DestroySetupProc>(GetProcAddress(filter_, "DestroySetup"));
    ASSERT_NE(createSetup_, nullptr);
    ASSERT_NE(destroySetup_, nullptr);
    qv::g_module = filter_;
}

// The copy is taken while the handle is locked, so it stays usable after the setup is destroyed; a
// failed lock fails the test and returns a zeroed record.
qv::SetupRecord SetupEnv::Record(HGLOBAL setup) {
    qv::SetupRecord copy{};
    const auto* r = static_cast<const qv::SetupRecord*>(GlobalLock(setup));
    EXPECT_NE(r, nullptr);
    if (r != nullptr) {
        copy = *r;
        GlobalUnlock(setup);
    }
    return copy;
}

qv::SetupRecord* SetupEnv::NewCurrentRecord() {
    // GHND gives zeroed, movable memory; the lock is held until TearDown so that r keeps pointing
    // at it.
    ownRecord_ = GlobalAlloc(GHND, sizeof(qv::SetupRecord));
    auto* r = static_cast<qv::SetupRecord*>(GlobalLock(ownRecord_));
    qv::g_currentSetup = ownRecord_;
    qv::g_currentRecord = r;
    return r;
}

} // namespace qvtest
