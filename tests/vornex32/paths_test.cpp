// Path splitting: folder part with its separator, file name, both separators,
// drives, and the MAX_PATH bound of the outputs.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "vornex32/vornex32.h"

namespace {

// Runs VxPathDirectory and VxPathFileName on the same path and compares both outputs with a table,
// then feeds them overlong and null arguments. The split falls after the last separator of either
// kind, or after a drive's colon when there is none, so "C:" is all folder while "1:name" is all
// file name. Joining the two parts must give back the input.
TEST(Paths, SplitsIntoFolderAndFileName) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\FILTERS\\QORVU32.FLT", "C:\\FILTERS\\", "QORVU32.FLT"},
        {"/usr/lib/qorvu/qorvu32.FLT", "/usr/lib/qorvu/", "qorvu32.FLT"},
        {"/home/u\\mixed/dir\\file.ini", "/home/u\\mixed/dir\\", "file.ini"},
        {"qorvu32.INI", "", "qorvu32.INI"},
        {"C:qorvu32.INI", "C:", "qorvu32.INI"},
        {"C:", "C:", ""},
        {"C:\\", "C:\\", ""},
        {"/tmp/folder/", "/tmp/folder/", ""},
        {"folder\\", "folder\\", ""},
        {"/file", "/", "file"},
        {"\\\\server\\share\\pic.bmp", "\\\\server\\share\\", "pic.bmp"},
        {"1:name", "", "1:name"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        char folder[MAX_PATH];
        char name[MAX_PATH];
        // Filled with X so that an empty result passes only if the function wrote the terminator
        // itself.
        std::memset(folder, 'X', sizeof folder);
        std::memset(name, 'X', sizeof name);
        VxPathDirectory(folder, c.path);
        VxPathFileName(name, c.path);
        EXPECT_STREQ(folder, c.folder) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_EQ(std::string(folder) + name, c.path) << "the two parts make the path again";
    }
}

TEST(Paths, OutputsStayWithinMaxPath) {
    std::string longFolder = "/" + std::string(400, 'd') + "/";
    std::string path = longFolder + std::string(300, 'n');
    char out[MAX_PATH + 16];
    std::memset(out, 'X', sizeof out);
    VxPathDirectory(out, path.c_str());
    // The folder part is 402 characters long, so it is cut to MAX_PATH - 1 plus the terminator.
    // The X at index MAX_PATH, inside the 16 spare bytes, shows any overrun.
    EXPECT_EQ(std::strlen(out), MAX_PATH - 1u);
    EXPECT_EQ(out[MAX_PATH], 'X') << "nothing written past MAX_PATH";
    std::memset(out, 'X', sizeof out);
    VxPathFileName(out, path.c_str());
    EXPECT_EQ(std::string(out), std::string(MAX_PATH - 1, 'n'));
    EXPECT_EQ(out[MAX_PATH], 'X');

    VxPathDirectory(out, nullptr);
    EXPECT_STREQ(out, "");
    VxPathFileName(out, nullptr);
    EXPECT_STREQ(out, "");
    VxPathDirectory(nullptr, "/a/b"); // a null buffer is left alone
    VxPathFileName(nullptr, "/a/b");
}

} // namespace
