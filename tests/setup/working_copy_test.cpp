// working_copy_test.cpp: the profile dialog's working copy and the profile edits made
// on it: creating and deleting profiles, commit and discard with the file bytes
// checked, and the failures that must leave the real file as it was (a copy that
// could not be made, a full disk, allocations that fail).
#include <sys/mount.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "setup/module.h"
#include "setup/profile_store.h"
#include "setup/setup.h"
#include "setup_env.h"
#include "w32/debug.h"

namespace qvtest {
namespace {

constexpr char kReal[] = R"([qorvu]
~Header=Test Profiles
~Mode=Default
~Default Mode=Default
Default=qorvu.1
Mono=qorvu.1

[Default]
Driver=qorvu.1
File Type=331
Compression Mode=224
Color Format=221
Color Mode=103
Resolution Mode=309
Size Mode=602

[Mono]
Driver=qorvu.1
Color Format=215

[Broken]
Color Format=219
)";

// kReal after creating "*Photo" from "Default": the index key and the new section
// with its driver tag, as the worked example's file begins.
constexpr char kRealWithPhoto[] = R"([qorvu]
~Header=Test Profiles
~Mode=Default
~Default Mode=Default
Default=qorvu.1
Mono=qorvu.1
*Photo=qorvu.1

[Default]
Driver=qorvu.1
File Type=331
Compression Mode=224
Color Format=221
Color Mode=103
Resolution Mode=309
Size Mode=602

[Mono]
Driver=qorvu.1
Color Format=215

[Broken]
Color Format=219

[*Photo]
Driver=qorvu.1
)";

class WorkingCopyTest : public SetupEnv {
  protected:
    void SetUp() override {
        SetupEnv::SetUp();
        LoadFilter();
        real_ = root_ + "/profiles.ini";
        WriteFile(real_, kReal);
        r_ = NewCurrentRecord();
        r_->displayColors = 16777216;
        std::snprintf(r_->indexSection, MAX_PATH, "qorvu");
        std::snprintf(r_->profileName, MAX_PATH, "Default");
        std::snprintf(r_->profilePath, MAX_PATH, "%s", real_.c_str());
        ASSERT_EQ(qv::LoadProfile(), 1);
    }
    void TearDown() override {
        for (const std::string& m : mounts_) {
            umount2(m.c_str(), MNT_DETACH);
        }
        SetupEnv::TearDown();
    }
    // A small tmpfs at root_/name; false (the test then skips) when it cannot be
    // mounted, e.g. without the privilege.
    bool MountSmallDisk(const std::string& name, const char* size, std::string& dir) {
        dir = root_ + "/" + name;
        std::filesystem::create_directories(dir);
        if (mount("tmpfs", dir.c_str(), "tmpfs", 0, size) != 0) {
            return false;
        }
        mounts_.push_back(dir);
        return true;
    }
    // The working copy is an empty leftover nowhere: the temporary folder is empty.
    void ExpectNoWorkingCopy(const std::string& folder) {
        EXPECT_TRUE(FolderEntries(folder).empty()) << FolderEntries(folder).front();
        EXPECT_EQ(std::string(r_->profilePath), real_);
    }
    std::string real_;
    qv::SetupRecord* r_ = nullptr;
    std::vector<std::string> mounts_;
};

TEST_F(WorkingCopyTest, CopyIsExactAcrossBlockBoundaries) {
    for (size_t size : {0u, 1u, 259u, 260u, 261u, 520u, 5000u}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>(i * 7 + 3);
        }
        WriteFile(root_ + "/src", bytes);
        WriteFile(root_ + "/dst", "old contents");
        EXPECT_EQ(qv::CopyProfileFile((root_ + "/dst").c_str(), (root_ + "/src").c_str()), 0);
        EXPECT_EQ(ReadFile(root_ + "/dst"), bytes);
    }
}

TEST_F(WorkingCopyTest, CopyFailuresLeaveTheDestination) {
    WriteFile(root_ + "/dst", "old contents");
    std::filesystem::create_directories(root_ + "/folder");
    const std::string dst = root_ + "/dst";
    // Missing source, a source that opens but cannot be read, an unwritable destination.
    EXPECT_EQ(qv::CopyProfileFile(dst.c_str(), (root_ + "/missing").c_str()), 1);
    EXPECT_EQ(qv::CopyProfileFile(dst.c_str(), (root_ + "/folder").c_str()), 1);
    EXPECT_EQ(qv::CopyProfileFile((root_ + "/no/such/dir/x").c_str(), real_.c_str()), 1);
    EXPECT_EQ(qv::CopyProfileFile(dst.c_str(), ""), 1);
    // A sysfs file claims 4096 bytes when sought to its end and reads far fewer.
    const char* shortRead = "/sys/devices/system/cpu/online";
    if (FileExists(shortRead)) {
        EXPECT_EQ(qv::CopyProfileFile(dst.c_str(), shortRead), 1);
    }
    EXPECT_EQ(ReadFile(dst), "old contents");
    EXPECT_EQ(FolderEntries(root_),
              (std::vector<std::string>{"dst", "folder", "profiles.ini", "temp", "windir"}));
}

TEST_F(WorkingCopyTest, CreatedProfileReachesTheRealFileOnlyOnCommit) {
    ASSERT_EQ(qv::MakeWorkingCopy(r_), 0);
    EXPECT_EQ(std::string(r_->savedProfilePath), real_);
    const std::string copy = r_->profilePath;
    EXPECT_EQ(std::filesystem::path(copy).parent_path(), tempdir_);
    EXPECT_EQ(std::filesystem::path(copy).filename().string().rfind("TMP", 0), 0u) << copy;
    EXPECT_EQ(ReadFile(copy), kReal);

    EXPECT_EQ(qv::CreateProfileFromTemplate("Photo", "Default"), qv::kProfileDone);
    EXPECT_STREQ(r_->profileName, "*Photo");
    EXPECT_STREQ(r_->driverTag, "qorvu.1");
    EXPECT_EQ(r_->colorFormat, 221u);
    EXPECT_EQ(ReadFile(real_), kReal);
    EXPECT_EQ(ReadFile(copy), kRealWithPhoto);

    EXPECT_EQ(qv::CommitWorkingCopy(r_), 0);
    EXPECT_EQ(ReadFile(real_), kRealWithPhoto);
    ExpectNoWorkingCopy(tempdir_);
}

TEST_F(WorkingCopyTest, DiscardLeavesTheRealFile) {
    ASSERT_EQ(qv::MakeWorkingCopy(r_), 0);
    EXPECT_EQ(qv::CreateProfileFromTemplate("Photo", "Default"), qv::kProfileDone);
    EXPECT_EQ(qv::DiscardWorkingCopy(r_), 0);
    EXPECT_EQ(ReadFile(real_), kReal);
    ExpectNoWorkingCopy(tempdir_);
}

TEST_F(WorkingCopyTest, CreationRefusesBadNamesAndWritesNothing) {
    ASSERT_EQ(qv::CreateProfileFromTemplate("Photo", "Mono"), qv::kProfileDone);
    EXPECT_EQ(r_->colorFormat, 215u); // the template's settings
    const std::string before = ReadFile(real_);
    const qv::SetupRecord record = *r_;
    const struct {
        const char* typed;
        const char* templ;
        qv::ProfileEditResult result;
    } cases[] = {
        {"", "Default", qv::kProfileNameEmpty},
        {nullptr, "Default", qv::kProfileNameEmpty},
        {"Photo", "Default", qv::kProfileExists},
        {"PHOTO", "Default", qv::kProfileExists}, // names ignore case
        {"New", "Broken", qv::kProfileNoTemplate},
        {"New", "Nowhere", qv::kProfileNoTemplate},
        {"New", nullptr, qv::kProfileNoTemplate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed != nullptr ? c.typed : "(null)");
        EXPECT_EQ(qv::CreateProfileFromTemplate(c.typed, c.templ), c.result);
        EXPECT_EQ(ReadFile(real_), before);
        EXPECT_EQ(std::memcmp(r_, &record, sizeof record), 0);
    }
}

TEST_F(WorkingCopyTest, ALongTypedNameIsCut) {
    const std::string typed(300, 't');
    ASSERT_EQ(qv::CreateProfileFromTemplate(typed.c_str(), "Default"), qv::kProfileDone);
    EXPECT_EQ(std::string(r_->profileName), std::string("*").append(typed, 0, 258));
    char tag[32] = {};
    GetPrivateProfileStringA("qorvu", r_->profileName, "", tag, sizeof tag, real_.c_str());
    EXPECT_STREQ(tag, "qorvu.1");
}

TEST_F(WorkingCopyTest, DeleteRemovesTheIndexKeyAndTheSection) {
    ASSERT_EQ(qv::CreateProfileFromTemplate("Photo", "Default"), qv::kProfileDone);
    ASSERT_EQ(ReadFile(real_), kRealWithPhoto);
    EXPECT_EQ(qv::DeleteProfile(), qv::kProfileDone);
    // Everything of the profile goes; the blank line that preceded its section stays.
    const std::string afterDelete = std::string(kReal) + "\n";
    EXPECT_EQ(ReadFile(real_), afterDelete);

    std::snprintf(r_->profileName, MAX_PATH, "Default");
    EXPECT_EQ(qv::DeleteProfile(), qv::kProfileNotUser);
    EXPECT_EQ(ReadFile(real_), afterDelete);
}

TEST_F(WorkingCopyTest, AWorkingCopyThatWasNeverMadeIsNeverCommitted) {
    setenv("TMPDIR", (root_ + "/no-such-folder").c_str(), 1);
    EXPECT_EQ(qv::MakeWorkingCopy(r_), 1);
    // No temporary file: the dialog's reads and writes reach no file at all.
    EXPECT_STREQ(r_->profilePath, "");
    EXPECT_EQ(qv::CreateProfileFromTemplate("Photo", "Default"), qv::kProfileNoTemplate);
    EXPECT_EQ(qv::CommitWorkingCopy(r_), 1);
    EXPECT_EQ(ReadFile(real_), kReal);
    EXPECT_EQ(std::string(r_->profilePath), real_);
    EXPECT_TRUE(FolderEntries(windir_).empty());
}

TEST_F(WorkingCopyTest, AnIncompleteWorkingCopyIsRemovedAndNeverCommitted) {
    std::string small;
    if (!MountSmallDisk("smalltemp", "size=8k", small)) {
        GTEST_SKIP() << "cannot mount a small tmpfs (needs root): full-disk case not run";
    }
    // A real file larger than the temporary folder's disk: the copy cannot complete.
    std::string big = kReal;
    big += "\n[Padding]\nDriver=qorvu.1\n";
    big += "Text=" + std::string(20000, 'x') + "\n";
    WriteFile(real_, big);
    setenv("TMPDIR", small.c_str(), 1);
    EXPECT_EQ(qv::MakeWorkingCopy(r_), 1);
    EXPECT_EQ(qv::CommitWorkingCopy(r_), 1);
    EXPECT_EQ(ReadFile(real_), big);
    ExpectNoWorkingCopy(small);
}

TEST_F(WorkingCopyTest, ACommitThatDoesNotFitOnTheDiskLeavesTheRealFile) {
    std::string disk;
    if (!MountSmallDisk("smalldisk", "size=16k", disk)) {
        GTEST_SKIP() << "cannot mount a small tmpfs (needs root): full-disk case not run";
    }
    real_ = disk + "/profiles.ini";
    WriteFile(real_, kReal);                              // one page of the four
    WriteFile(disk + "/filler", std::string(12288, 'f')); // the other three
    // A small change fails only when the buffered bytes are flushed at close; a large
    // one fails while it is written.
    for (size_t padding : {1000u, 40000u}) {
        SCOPED_TRACE(padding);
        std::snprintf(r_->profilePath, MAX_PATH, "%s", real_.c_str());
        ASSERT_EQ(qv::MakeWorkingCopy(r_), 0);
        ASSERT_TRUE(WritePrivateProfileStringA("Default", "Padding",
                                               std::string(padding, 'x').c_str(), r_->profilePath));
        EXPECT_EQ(qv::CommitWorkingCopy(r_), 1);
        EXPECT_EQ(ReadFile(real_), kReal);
        ExpectNoWorkingCopy(tempdir_);
        EXPECT_EQ(FolderEntries(disk), (std::vector<std::string>{"filler", "profiles.ini"}));
    }
}

TEST_F(WorkingCopyTest, FailedAllocationsNeverLeaveAHalfCommittedFile) {
    // Measure the allocations of one clean commit, then fail each of them in turn.
    ASSERT_EQ(qv::MakeWorkingCopy(r_), 0);
    ASSERT_EQ(qv::CreateProfileFromTemplate("Photo", "Default"), qv::kProfileDone);
    const uint32_t start = W32AllocCount();
    ASSERT_EQ(qv::CommitWorkingCopy(r_), 0);
    const uint32_t allocations = W32AllocCount() - start;
    if (allocations == 0) {
        GTEST_SKIP() << "a commit allocates no global memory: fault injection cannot reach it";
    }
    int failures = 0;
    for (uint32_t n = 1; n <= allocations; ++n) {
        SCOPED_TRACE(n);
        WriteFile(real_, kReal);
        std::snprintf(r_->profilePath, MAX_PATH, "%s", real_.c_str());
        std::snprintf(r_->profileName, MAX_PATH, "Default");
        ASSERT_EQ(qv::MakeWorkingCopy(r_), 0);
        ASSERT_EQ(qv::CreateProfileFromTemplate("Photo", "Default"), qv::kProfileDone);
        W32SetAllocFailure(n);
        const int32_t result = qv::CommitWorkingCopy(r_);
        W32SetAllocFailure(0);
        EXPECT_EQ(ReadFile(real_), result == 0 ? kRealWithPhoto : kReal);
        failures += result != 0;
        ExpectNoWorkingCopy(tempdir_);
    }
    EXPECT_GT(failures, 0);
}

TEST_F(WorkingCopyTest, FailedAllocationsWhileMakingTheCopyNeverReachTheRealFile) {
    const uint32_t start = W32AllocCount();
    ASSERT_EQ(qv::MakeWorkingCopy(r_), 0);
    const uint32_t allocations = W32AllocCount() - start;
    ASSERT_EQ(qv::DiscardWorkingCopy(r_), 0);
    if (allocations == 0) {
        GTEST_SKIP() << "making the copy allocates no global memory: fault injection cannot "
                        "reach it";
    }
    for (uint32_t n = 1; n <= allocations; ++n) {
        SCOPED_TRACE(n);
        W32SetAllocFailure(n);
        const int32_t made = qv::MakeWorkingCopy(r_);
        W32SetAllocFailure(0);
        // Whatever the copy became, the dialog's edits land in it or nowhere.
        qv::CreateProfileFromTemplate("Photo", "Default");
        const int32_t committed = qv::CommitWorkingCopy(r_);
        EXPECT_EQ(ReadFile(real_), made == 0 && committed == 0 ? kRealWithPhoto : kReal);
        ExpectNoWorkingCopy(tempdir_);
        WriteFile(real_, kReal);
        std::snprintf(r_->profileName, MAX_PATH, "Default");
    }
}

} // namespace
} // namespace qvtest
