// exports_test.cpp: the filter module's dynamic symbols and its entry points as the
// stand-in sees them: nothing beyond the filter's exports and the three symbols of
// every module, the ordinals, and DllMain's module handle.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "setup/setup_record.h"
#include "w32/debug.h"
#include "w32/w32.h"

namespace {

// The module as it was built, under its own name. The profile test below depends on that name,
// because the .INI file is called after it.
const std::string kModule = std::string(QORVU_OUT_DIR) + "/qorvu32.FLT";

// The defined dynamic symbols of a shared library, as nm lists them.
std::set<std::string> DefinedDynamicSymbols(const std::string& file) {
    std::set<std::string> names;
    // The quotes keep a path with spaces in one piece. Standard error is joined to the output so
    // that a complaint from nm also reaches the parser instead of getting lost.
    const std::string command = "nm -D --defined-only '" + file + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run nm";
        return names;
    }
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::istringstream fields(line);
        std::string address, type, name;
        // A defined symbol has three fields: an address, a type letter and the name, of which only
        // the name is kept. A line with fewer fields counts as a test failure.
        if (fields >> address >> type >> name) {
            names.insert(name);
        } else {
            ADD_FAILURE() << "nm: " << line;
        }
    }
    // pclose gives the exit status of the command, so a failing nm fails the test even if it
    // printed some symbols first.
    EXPECT_EQ(pclose(pipe), 0);
    return names;
}

TEST(FilterExportsTest, OnlyTheFiltersNamesAreDynamicSymbols) {
    // Compared in both directions by the loops below. A new export has to be added here, and one
    // that is removed from the module has to be removed here too.
    const std::set<std::string> allowed = {
        "CreateSetup",   "DestroySetup",        "DllMain",           "EscapeSetup",
        "ExportBM",      "ExportBMCB",          "ExportCB",          "ExportGR",
        "GetFilterInfo", "QAVGetFilterVersion", "RASTER_dd_entry",   "dd_entry",
        "dd_entry32",    "W32OrdinalTable",     "W32Resources",      "EditSetup",
        "GetFilterPref", "ProfileDlgProc",      "NewProfileDlgProc", "FontTblDlgProc"};
    const std::set<std::string> found = DefinedDynamicSymbols(kModule);
    for (const std::string& name : found) {
        EXPECT_TRUE(allowed.count(name) == 1) << "unexpected export " << name;
    }
    for (const std::string& name : allowed) {
        EXPECT_TRUE(found.count(name) == 1) << "missing export " << name;
    }
}

// Gives each test its own empty Windows folder and a loaded module, so that a profile file written
// by one test is not seen by another.
class FilterModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to be a writable array, because mkdtemp puts the real name in place of the six X
        // characters.
        char pattern[] = "/tmp/qv_filter_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        windir_ = pattern;
        // The folder is set before the module is loaded and before a test creates a setup, which
        // looks for its profile file there.
        setenv("QORVU_WINDIR", windir_.c_str(), 1);
        W32ReloadConfig();
        module_ = LoadLibraryA(kModule.c_str());
        ASSERT_NE(module_, 0u) << "error " << GetLastError();
    }
    void TearDown() override {
        // TearDown runs even after a failed ASSERT in SetUp, so the module may not have been
        // loaded.
        if (module_ != 0) {
            FreeLibrary(module_);
        }
        // With an error code remove_all does not throw, and for an empty windir_ it finds nothing
        // to remove.
        std::error_code ec;
        std::filesystem::remove_all(windir_, ec);
    }
    std::string windir_;
    HMODULE module_ = 0;
};

TEST_F(FilterModuleTest, OrdinalsReachTheNamedExports) {
    const struct {
        WORD ordinal;
        const char* name;
    } exports[] = {{1, "GetFilterInfo"},
                   {2, "ExportGR"},
                   {4, "CreateSetup"},
                   {5, "ExportBM"},
                   {6, "ExportCB"},
                   {7, "ExportBMCB"},
                   {8, "DestroySetup"},
                   {10, "EscapeSetup"},
                   {11, "dd_entry32"},
                   {12, "dd_entry"},
                   {109, "QAVGetFilterVersion"},
                   {112, "RASTER_dd_entry"}};
    // The name lookup is asserted first; otherwise two null results would count as equal.
    // MAKEINTRESOURCEA passes the ordinal in place of the name pointer, so GetProcAddress searches
    // by number.
    for (const auto& e : exports) {
        const FARPROC byName = GetProcAddress(module_, e.name);
        ASSERT_NE(byName, nullptr) << e.name;
        EXPECT_EQ(GetProcAddress(module_, MAKEINTRESOURCEA(e.ordinal)), byName) << e.name;
    }
    EXPECT_EQ(GetProcAddress(module_, MAKEINTRESOURCEA(13)), nullptr); // no such ordinal
    EXPECT_EQ(GetProcAddress(module_, "LoadProfile"), nullptr);        // internal
}

TEST_F(FilterModuleTest, DllMainStoresTheModuleHandle) {
    // Without a name the profile file is the module's own file name with ".INI", and
    // its keys are the module's string resources: both are reached only through the
    // handle that DllMain stored.
    using Create = HGLOBAL(WINAPI*)(HINSTANCE, LPCSTR, LPCSTR, LPCSTR);
    using Destroy = int32_t(WINAPI*)(HGLOBAL);
    const auto create = reinterpret_cast<Create>(GetProcAddress(module_, "CreateSetup"));
    const auto destroy = reinterpret_cast<Destroy>(GetProcAddress(module_, "DestroySetup"));
    ASSERT_NE(create, nullptr);
    ASSERT_NE(destroy, nullptr);
    // Built from the module's name, qorvu32.FLT with its ending replaced, inside the test's
    // Windows folder. It has to be written before CreateSetup is called, which reads it.
    const std::string ini = windir_ + "/qorvu32.INI";
    FILE* f = std::fopen(ini.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The values are reached in two steps: ~Mode=P in [qorvu] names the profile, and the section
    // [P] then supplies File Type=332. The checks below expect exactly this P and 332 in the
    // record.
    std::fputs("[qorvu]\n~Mode=P\n[P]\nDriver=qorvu.1\nFile Type=332\n", f);
    std::fclose(f);
    // All texts are null, so the file and the profile must come from the defaults. Without the
    // stored module handle neither would be found.
    const HGLOBAL setup = create(0, nullptr, nullptr, nullptr);
    ASSERT_NE(setup, 0u);
    const auto* record = static_cast<const qv::SetupRecord*>(GlobalLock(setup));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string(record->profilePath), ini);
    EXPECT_STREQ(record->profileName, "P");
    EXPECT_EQ(record->fileType, 332u);
    // The record pointer must not be used after this, and the setup is unlocked before it is
    // destroyed.
    GlobalUnlock(setup);
    EXPECT_EQ(destroy(setup), 0);
    std::remove(ini.c_str());
}

} // namespace
