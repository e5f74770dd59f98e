// setup_env.h: what every setup test stands on: a fresh Windows directory and
// temporary folder, the configured display and printer, the real filter module
// loaded through the stand-in, and file helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/setup_record.h"
#include "w32/w32.h"

namespace qvtest {

using CreateSetupProc = HGLOBAL(WINAPI*)(HINSTANCE, LPCSTR, LPCSTR, LPCSTR);
using DestroySetupProc = int32_t(WINAPI*)(HGLOBAL);

std::string ModulePathInOut(); // <out>/qorvu32.FLT
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Names of the entries of a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& folder);

class SetupEnv : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // QORVU_DISPLAY (null: unset, the default 1920x1080@96:32), then a reload.
    void SetDisplay(const char* value);
    // WIN.INI's default printer with its metrics.
    void SetPrinter(int ppi, int horzRes, int vertRes);
    // Loads a module through LoadLibraryA; freed at the end of the test.
    HMODULE Load(const std::string& path);
    // Loads <out>/qorvu32.FLT, looks up its setup exports and makes its handle the
    // module handle of the setup code linked into this test.
    void LoadFilter();
    // The record behind a setup handle, copied out.
    static qv::SetupRecord Record(HGLOBAL setup);
    // A record of our own, locked and current, for the internal functions.
    qv::SetupRecord* NewCurrentRecord();

    std::string root_;    // the test's folder
    std::string windir_;  // root_/windir
    std::string tempdir_; // root_/temp: TMPDIR, where working copies go
    HMODULE filter_ = 0;
    CreateSetupProc createSetup_ = nullptr;
    DestroySetupProc destroySetup_ = nullptr;

  private:
    std::vector<HMODULE> loaded_;
    HGLOBAL ownRecord_ = 0;
};

} // namespace qvtest
