// profile_find_test.cpp: FindProfileFile: the name as given, beside the module, in
// the Windows directory, and the module's own ".INI" name.
#include <filesystem>
#include <string>

#include "setup/module.h"
#include "setup/profile_store.h"
#include "setup_env.h"

namespace qvtest {
namespace {

constexpr char kIni[] = "[qorvu]\n~Mode=P\n\n[P]\nDriver=qorvu.1\nColor Format=215\n";

class FindProfileTest : public SetupEnv {
  protected:
    void SetUp() override {
        SetupEnv::SetUp();
        // A copy of the module in a folder of its own, so that files beside it
        // belong to this test alone.
        moddir_ = root_ + "/Filters";
        std::filesystem::create_directories(moddir_);
        std::filesystem::copy_file(ModulePathInOut(), moddir_ + "/qorvu32.FLT");
        module_ = Load(moddir_ + "/qorvu32.FLT");
        ASSERT_NE(module_, 0u);
        qv::g_module = module_;
    }
    // FindProfileFile on name; returns its result and leaves the path in found_.
    int32_t Find(const std::string& name) {
        CopyName(name);
        return qv::FindProfileFile(found_);
    }
    void CopyName(const std::string& name) {
        ASSERT_LT(name.size(), sizeof found_);
        std::snprintf(found_, sizeof found_, "%s", name.c_str());
    }
    std::string moddir_;
    HMODULE module_ = 0;
    char found_[MAX_PATH] = {};
};

TEST_F(FindProfileTest, NoNameLooksForTheModulesIniBesideItThenInTheWindowsDirectory) {
    EXPECT_EQ(Find(""), 1);

    WriteFile(windir_ + "/qorvu32.INI", kIni);
    EXPECT_EQ(Find(""), 0);
    EXPECT_EQ(std::string(found_), windir_ + "/qorvu32.INI");

    WriteFile(moddir_ + "/qorvu32.ini", kIni); // case does not matter
    EXPECT_EQ(Find(""), 0);
    EXPECT_EQ(std::string(found_), moddir_ + "/qorvu32.ini");
}

TEST_F(FindProfileTest, ANamedFileIsFoundAsGivenThenBesideTheModuleThenInTheWindowsDirectory) {
    const std::string elsewhere = root_ + "/elsewhere";
    std::filesystem::create_directories(elsewhere);

    // By full path.
    WriteFile(elsewhere + "/Mine.ini", kIni);
    EXPECT_EQ(Find(elsewhere + "/MINE.INI"), 0);
    EXPECT_EQ(std::string(found_), elsewhere + "/Mine.ini");

    // A full path that does not exist: its file part in the Windows directory.
    WriteFile(windir_ + "/other.ini", kIni);
    EXPECT_EQ(Find(elsewhere + "/other.ini"), 0);
    EXPECT_EQ(std::string(found_), windir_ + "/other.ini");

    // A bare name: the file search finds it in the Windows directory ...
    EXPECT_EQ(Find("other.ini"), 0);
    EXPECT_EQ(std::string(found_), windir_ + "/other.ini");
    // ... and beside the module before that.
    WriteFile(moddir_ + "/other.ini", kIni);
    EXPECT_EQ(Find(elsewhere + "/other.ini"), 0);
    EXPECT_EQ(std::string(found_), moddir_ + "/other.ini");

    EXPECT_EQ(Find("nowhere.ini"), 1);
    EXPECT_EQ(Find(elsewhere + "/nowhere.ini"), 1);
}

TEST_F(FindProfileTest, AModuleNamedOtherwiseLooksForItsOwnName) {
    const std::string renamed = moddir_ + "/XYqorvu32.flt";
    std::filesystem::copy_file(ModulePathInOut(), renamed);
    const HMODULE m = Load(renamed);
    ASSERT_NE(m, 0u);
    qv::g_module = m;
    WriteFile(moddir_ + "/XYQORVU32.INI", kIni);
    EXPECT_EQ(Find(""), 0);
    EXPECT_EQ(std::string(found_), moddir_ + "/XYQORVU32.INI");
}

TEST_F(FindProfileTest, CreateSetupUsesTheFileBesideTheModule) {
    WriteFile(moddir_ + "/qorvu32.INI", kIni);
    WriteFile(windir_ + "/qorvu32.INI", "[qorvu]\n~Mode=P\n\n[P]\nDriver=qorvu.1\n");
    const auto create = reinterpret_cast<CreateSetupProc>(GetProcAddress(module_, "CreateSetup"));
    const auto destroy =
        reinterpret_cast<DestroySetupProc>(GetProcAddress(module_, "DestroySetup"));
    ASSERT_NE(create, nullptr);
    const HGLOBAL h = create(module_, nullptr, nullptr, nullptr);
    const qv::SetupRecord r = Record(h);
    EXPECT_EQ(std::string(r.profilePath), moddir_ + "/qorvu32.INI");
    EXPECT_STREQ(r.profileName, "P");
    EXPECT_EQ(r.colorFormat, 215u);
    destroy(h);
}

TEST_F(FindProfileTest, ACandidateTooLongForThePathBufferIsNotSearched) {
    // The module sits in a folder of 240 characters; that folder with the file name
    // "profiles-long-name.ini" does not fit in 259 characters, and cut to fit it would
    // name the file "profiles-long-name" there, which must not be taken.
    std::string deep = root_;
    while (deep.size() + 11 < 230) {
        deep += "/dddddddddd";
    }
    const size_t rest = 240 - deep.size() - 1;
    deep += '/';
    deep.append(rest, 'e');
    ASSERT_EQ(deep.size(), 240u);
    std::filesystem::create_directories(deep);
    std::filesystem::copy_file(ModulePathInOut(), deep + "/qorvu32.FLT");
    const HMODULE m = Load(deep + "/qorvu32.FLT");
    ASSERT_NE(m, 0u);
    qv::g_module = m;
    WriteFile(deep + "/profiles-long-name", kIni);
    EXPECT_EQ(Find("profiles-long-name.ini"), 1);

    WriteFile(windir_ + "/profiles-long-name.ini", kIni); // the next place still counts
    EXPECT_EQ(Find("profiles-long-name.ini"), 0);
    EXPECT_EQ(std::string(found_), windir_ + "/profiles-long-name.ini");
}

} // namespace
} // namespace qvtest
