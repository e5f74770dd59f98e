// files_test.cpp: GetTempPathA, GetTempFileNameA (unique, exclusive, 0600),
// OpenFile's search order and case-insensitive names, GetWindowsDirectoryA,
// DeleteFileA.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "test_util.h"
#include "w32/w32.h"

namespace {

namespace fs = std::filesystem;
using w32test::ReadFile;
using w32test::ScopedCwd;
using w32test::ScopedEnv;
using w32test::TempDir;
using w32test::WriteFile;

// Used to misspell names by case. The lambda takes unsigned char because std::toupper is undefined
// for negative values other than EOF, which a plain char above 127 can be.
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

TEST(W32TempPath, FromTmpdirWithSeparatorAndWin32Sizes) {
    struct Case {
        // nullopt and "" are separate cases, a missing variable and an empty one; both must lead
        // to /tmp/.
        std::optional<std::string> tmpdir;
        std::string expected;
    };
    const Case cases[] = {
        {"/var/tmp/x", "/var/tmp/x/"},
        {"/var/tmp/x/", "/var/tmp/x/"},
        {std::nullopt, "/tmp/"},
        {"", "/tmp/"},
    };
    for (const Case& c : cases) {
        ScopedEnv env("TMPDIR", c.tmpdir);
        char buffer[MAX_PATH];
        EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), c.expected.size());
        EXPECT_EQ(std::string(buffer), c.expected);
    }
    ScopedEnv env("TMPDIR", "/var/tmp/x");
    char small[12] = "untouched"; // "/var/tmp/x/" is 11 characters
    // The path needs 12 bytes with its NUL. Size 11 is refused with 12 and leaves the buffer
    // alone; size 12 succeeds and returns 11, the length without the NUL.
    EXPECT_EQ(GetTempPathA(11, small), 12u) << "too small: the size needed, NUL included";
    EXPECT_STREQ(small, "untouched");
    EXPECT_EQ(GetTempPathA(12, small), 11u);
    EXPECT_STREQ(small, "/var/tmp/x/");
    // Size 0 with a null buffer is a pure size query, so nothing may be written.
    EXPECT_EQ(GetTempPathA(0, nullptr), 12u);
}

TEST(W32TempFileName, UniqueExclusiveOwnerOnly) {
    TempDir dir;
    std::set<std::string> names;
    for (int i = 0; i < 50; ++i) {
        char name[MAX_PATH];
        // Number 0 asks the function to pick a free number and create the file. Only the first
        // three characters of the prefix are used, so "qorvu" gives "qor".
        UINT number = GetTempFileNameA(dir.path().c_str(), "qorvu", 0, name);
        ASSERT_NE(number, 0u);
        char expected[32];
        // The returned number must be the one in the name, as four hex digits: 0x2A would give
        // /qor002A.TMP.
        std::snprintf(expected, sizeof expected, "/qor%04X.TMP", number);
        EXPECT_EQ(std::string(name), dir.path() + expected);
        struct stat st {};
        ASSERT_EQ(stat(name, &st), 0) << "the file is created";
        // The mask drops the file type and keeps the permission and special bits, so a set-uid or
        // sticky bit would fail the check as well.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(st.st_size, 0);
        names.insert(name);
    }
    // The files stay in the folder while the loop runs, so 50 distinct names mean that no call
    // returned an earlier one.
    EXPECT_EQ(names.size(), 50u);
}

TEST(W32TempFileName, NeverTakesAnExistingFile) {
    // Every number but 0xBEEF is taken: that one must come back, the others must
    // keep their contents; then nothing is left.
    TempDir dir;
    // Starts at 1 because 0 is the failure result and not a usable number. This makes 65534 files.
    for (UINT n = 1; n <= 0xFFFF; ++n) {
        if (n == 0xBEEF) {
            continue;
        }
        char name[64];
        std::snprintf(name, sizeof name, "/T%04X.TMP", n);
        std::FILE* f = std::fopen((dir.path() + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("keep", f);
        // Closed inside the loop, or the process would run out of file descriptors long before the
        // end.
        std::fclose(f);
    }
    char name[MAX_PATH];
    // Wherever the search starts, it has to get past the taken numbers to reach the single free
    // one.
    EXPECT_EQ(GetTempFileNameA(dir.path().c_str(), "T", 0, name), 0xBEEFu);
    EXPECT_EQ(std::string(name), dir / "TBEEF.TMP");
    EXPECT_EQ(ReadFile(dir / "T0001.TMP"), "keep");
    EXPECT_EQ(ReadFile(dir / "TFFFF.TMP"), "keep");
    // The call above created TBEEF.TMP, so all 65535 numbers are taken now. The error is cleared
    // first so that an old value can't satisfy the check.
    SetLastError(0);
    EXPECT_EQ(GetTempFileNameA(dir.path().c_str(), "T", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
}

TEST(W32TempFileName, GivenNumbersFoldersAndFailures) {
    TempDir dir;
    fs::create_directory(dir / "Spool");
    char name[MAX_PATH];
    // Only the low 16 bits of the number count: 0x1002A becomes 0x2A, written as 002A. The folder
    // is given in the wrong case and with a trailing backslash, and the prefix is cut to "~BM".
    EXPECT_EQ(GetTempFileNameA((dir / "SPOOL\\").c_str(), "~BMP", 0x1002A, name), 0x2Au);
    EXPECT_EQ(std::string(name), dir / "Spool/~BM002A.TMP") << "folder spelled as it exists";
    EXPECT_FALSE(fs::exists(name)) << "a given number creates nothing";

    SetLastError(0);
    EXPECT_EQ(GetTempFileNameA((dir / "missing").c_str(), "x", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // "/" plus 250 characters plus "/x", four digits and ".TMP" is 261 characters even before the
    // folder's own path, more than MAX_PATH. The folder doesn't exist either, so this also shows
    // that the length error is the one reported.
    std::string deep = dir.path() + "/" + std::string(250, 'd');
    EXPECT_EQ(GetTempFileNameA(deep.c_str(), "x", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    EXPECT_EQ(GetTempFileNameA(nullptr, "x", 0, name), 0u);
}

TEST(W32OpenFile, SearchOrderAndCase) {
    TempDir cwd, windir, pathA, pathB;
    ScopedEnv win("QORVU_WINDIR", windir.path());
    // The doubled colon leaves an empty PATH entry between the two folders; the search must get
    // past it to find Path.ini in pathB.
    ScopedEnv path("PATH", pathA.path() + "::" + pathB.path());
    // The same name goes into all four folders, so whichever one OpenFile returns shows which
    // folder it looked in first.
    for (const std::string& d : {cwd.path(), windir.path(), pathA.path(), pathB.path()}) {
        WriteFile(d + "/Every.INI", "x");
    }
    WriteFile(windir / "Win.INI", "x");
    WriteFile(pathA / "Win.INI", "x");
    WriteFile(pathB / "Path.ini", "x");
    // Two names that differ only in case need a case-sensitive file system.
    WriteFile(cwd / "dup.ini", "x");
    WriteFile(cwd / "DUP.INI", "x");
    fs::create_directories(cwd / "Sub/Deeper");
    WriteFile(cwd / "Sub/Deeper/File.txt", "x");
    fs::create_directory(cwd / "Folder.ini");
    ScopedCwd here(cwd.path());
    // Gives the real path of the test binary, whose folder is a step of the search order that no
    // variable here controls.
    std::string exe = fs::read_symlink("/proc/self/exe").string();
    struct Case {
        std::string name;
        std::string expected; // empty: not found
    };
    // "Dup.ini" matches neither spelling exactly, and DUP.INI wins because 'U' (0x55) sorts before
    // 'u' (0x75). "sub/Path.ini" fails although pathB has a Path.ini, because a name with a folder
    // part is not searched for. Folder.ini exists, but as a folder.
    const Case cases[] = {
        {"every.ini", cwd / "Every.INI"},                      // current folder first
        {Upper(fs::path(exe).filename().string()), exe},       // then the executable's
        {"WIN.ini", windir / "Win.INI"},                       // then the Windows directory
        {"path.INI", pathB / "Path.ini"},                      // then PATH, in order
        {"dup.ini", cwd / "dup.ini"},                          // exact spelling wins
        {"Dup.ini", cwd / "DUP.INI"},                          // else first in byte order
        {"SUB\\deeper/FILE.TXT", cwd / "Sub/Deeper/File.txt"}, // a folder: no search
        {Upper(cwd / "sub/deeper/file.txt"), cwd / "Sub/Deeper/File.txt"},
        {"Folder.ini", ""},
        {"sub/Path.ini", ""},
        {"Nothing.ini", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OFSTRUCT info;
        // Filled with junk so that the zero error code and the empty path have to be written by
        // OpenFile.
        std::memset(&info, 0x55, sizeof info);
        HFILE r = OpenFile(c.name.c_str(), &info, OF_EXIST);
        if (c.expected.empty()) {
            EXPECT_EQ(r, HFILE_ERROR);
            EXPECT_EQ(info.nErrCode, ERROR_FILE_NOT_FOUND);
            // A failure is reported twice, in the record and as the last error, and both must
            // agree.
            EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
            EXPECT_STREQ(info.szPathName, "");
            continue;
        }
        EXPECT_GE(r, 0);
        EXPECT_EQ(info.nErrCode, 0u);
        EXPECT_EQ(std::string(info.szPathName), c.expected);
    }
    OFSTRUCT info;
    EXPECT_EQ(OpenFile("every.ini", &info, OF_READ), HFILE_ERROR) << "only OF_EXIST is supported";
    EXPECT_EQ(info.nErrCode, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(OpenFile("every.ini", nullptr, OF_EXIST), HFILE_ERROR);
}

TEST(W32OpenFile, PathTooLongForTheRecord) {
    TempDir dir;
    std::string folder = dir.path();
    // Built from 60-character names because a single long name would hit the file system's limit
    // per name. Each step adds 61 characters until the path has at least 300.
    while (folder.size() < 300) {
        folder += "/" + std::string(60, 'f');
        fs::create_directory(folder);
    }
    WriteFile(folder + "/a.ini", "x");
    OFSTRUCT info;
    // The file exists and differs only in case, so the lookup can succeed and the failure comes
    // from the path not fitting szPathName.
    EXPECT_EQ(OpenFile((folder + "/A.INI").c_str(), &info, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(info.nErrCode, ERROR_FILENAME_EXCED_RANGE);
}

TEST(W32DeleteFile, MisCasedMissingAndFolders) {
    TempDir dir;
    WriteFile(dir / "Gone.tmp", "x");
    // The whole path is put in upper case, the temporary folder's part included, so every
    // component has to be matched without regard to case.
    EXPECT_TRUE(DeleteFileA(Upper(dir / "gone.tmp").c_str()));
    EXPECT_FALSE(fs::exists(dir / "Gone.tmp"));
    SetLastError(0);
    EXPECT_FALSE(DeleteFileA((dir / "Gone.tmp").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A folder is refused with its own error, not as a missing file, and must still be there
    // afterwards.
    EXPECT_FALSE(DeleteFileA(dir.path().c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(fs::exists(dir.path()));
}

} // namespace
