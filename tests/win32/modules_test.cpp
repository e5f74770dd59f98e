// modules_test.cpp: LoadLibraryA, FreeLibrary, GetProcAddress, GetModuleHandleA
// and GetModuleFileNameA through the real test module TestMod32.FLT.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>

#include "test_util.h"
#include "w32/w32.h"

namespace {

using w32test::ReadFile;
using w32test::ScopedCwd;
using w32test::ScopedEnv;
using w32test::TempDir;
using w32test::WriteFile;

// Loads the real test module through the Win32 loader calls and checks handles, reference counts,
// error codes and file names. The fixture gives each test a log path in a fresh folder. The
// module's DllMain appends a line there on attach and detach, so Log() tells when the module was
// really loaded or unloaded, whatever the calls returned. Paths are compared with kModule as plain
// strings, so their case matters. A test frees what it loads, because a module still loaded would
// not attach again in a later test of the same process.
const std::string kOut = QORVU_OUT_DIR;
const std::string kModule = kOut + "/TestMod32.FLT";

// The lambda takes unsigned char because toupper is undefined for negative values, which a plain
// char may hold for bytes above 127.
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// Gives "" when the call fails (n is 0) and also when n equals the buffer size, which is how
// truncation is reported. A cut path can therefore never pass for a whole one.
std::string FileName(HMODULE m) {
    char buffer[MAX_PATH];
    DWORD n = GetModuleFileNameA(m, buffer, sizeof buffer);
    return std::string(buffer, n < sizeof buffer ? n : 0);
}

using AddProc = INT(WINAPI*)(INT, INT);
using VersionProc = INT(WINAPI*)(void);

// Each test logs DllMain's calls to a file of its own.
class W32Modules : public ::testing::Test {
  protected:
    // Must stay ahead of log_, whose initializer uses it. Destruction runs in reverse, so the
    // variable is restored before the folder goes.
    TempDir dir_;
    ScopedEnv log_{"W32TEST_LOG", dir_ / "dllmain.log"};
    // Returns the whole log so far, "" if nothing was written, so comparing for equality also
    // catches an attach or detach too many.
    std::string Log() { return ReadFile(dir_ / "dllmain.log"); }
};

// The reference count goes 1, 2, 1, 0: two loads, then two frees. The GetModuleHandleA calls
// between them must add nothing, or the second FreeLibrary would not detach.
TEST_F(W32Modules, MisCasedPathReferenceCountsAndDetach) {
    HMODULE m = LoadLibraryA(Upper(kModule).c_str());
    ASSERT_NE(m, 0u) << "error " << GetLastError();
    EXPECT_EQ(FileName(m), kModule) << "the file's own spelling";
    EXPECT_EQ(Log(), "attach " + kModule + "\n") << "DllMain can already use its handle";

    EXPECT_EQ(LoadLibraryA("testmod32.flt"), m) << "the same file gives the same handle";
    EXPECT_EQ(GetModuleHandleA("TESTMOD32.FLT"), m);
    EXPECT_EQ(GetModuleHandleA(Upper(kModule).c_str()), m);
    EXPECT_TRUE(FreeLibrary(m));
    // The unchanged log proves two things: the second load did not run DllMain again, and the
    // first free did not unload.
    EXPECT_EQ(Log(), "attach " + kModule + "\n") << "one reference left";
    auto add = reinterpret_cast<AddProc>(GetProcAddress(m, "TestModAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);

    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_EQ(Log(), "attach " + kModule + "\ndetach " + kModule + "\n");
    // From here m is a dead handle, and each call that takes it must fail cleanly. The error is
    // cleared first so that an old code cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(m, "TestModAdd"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FreeLibrary(m));
    EXPECT_EQ(GetModuleHandleA("TestMod32.FLT"), 0u);
    EXPECT_EQ(FileName(m), "");

    HMODULE again = LoadLibraryA(kModule.c_str());
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, m) << "handles are not reused";
    FreeLibrary(again);
}

TEST_F(W32Modules, ProcAddressByNameAndOrdinal) {
    HMODULE m = LoadLibraryA(kModule.c_str());
    ASSERT_NE(m, 0u);
    // MAKEINTRESOURCEA stores the number in the pointer itself, so no string is read. Ordinals 1
    // and 7 come from the module's W32OrdinalTable, which has a gap between them.
    auto add = reinterpret_cast<AddProc>(GetProcAddress(m, MAKEINTRESOURCEA(1)));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(40, 2), 42);
    auto version = reinterpret_cast<VersionProc>(GetProcAddress(m, MAKEINTRESOURCEA(7)));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version(), 32);
    // Both ways of asking must lead to one address, not merely to functions that return the same
    // value.
    EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(m, "TestModVersion")),
              reinterpret_cast<void*>(version));
    struct Missing {
        LPCSTR name;
        const char* why;
    };
    const Missing missing[] = {
        {MAKEINTRESOURCEA(2), "ordinal not in the table"},
        {MAKEINTRESOURCEA(0), "ordinal 0"},
        {"testmodadd", "names are case-sensitive"},
        {"GlobalAlloc", "defined by a library the module uses, not by the module"},
        {"Record", "not exported"},
    };
    for (const Missing& c : missing) {
        // Reset for each row, since every row expects the same code and one left by the row before
        // would hide a call that sets none.
        SetLastError(0);
        EXPECT_EQ(GetProcAddress(m, c.name), nullptr) << c.why;
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << c.why;
    }
    EXPECT_EQ(GetProcAddress(0, "TestModAdd"), nullptr);
    FreeLibrary(m);
}

// The module's DllMain returns FALSE while W32TEST_REFUSE is set, whatever its value. The log must
// still show a detach after the refused attach, and no handle may remain.
TEST_F(W32Modules, RefusingDllMainUnloads) {
    ScopedEnv refuse("W32TEST_REFUSE", "1");
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(kModule.c_str()), 0u);
    EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
    EXPECT_EQ(Log(), "attach " + kModule + "\ndetach " + kModule + "\n");
    EXPECT_EQ(GetModuleHandleA("TestMod32.FLT"), 0u);
}

TEST_F(W32Modules, FileNameTruncatesAsWin32) {
    HMODULE m = LoadLibraryA(kModule.c_str());
    ASSERT_NE(m, 0u);
    const DWORD len = static_cast<DWORD>(kModule.size());
    char buffer[MAX_PATH];
    struct Case {
        DWORD size;
        DWORD result;
        std::string text;
    };
    // A buffer of len + 1 holds the text and its null. With exactly len, the result is len but
    // only len - 1 characters fit before the null; likewise size 5 returns 5 and stores 4
    // characters.
    const Case cases[] = {
        {len + 1, len, kModule},
        {len, len, kModule.substr(0, len - 1)},
        {5, 5, kModule.substr(0, 4)},
        {1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Filling with 'x' makes a missing terminator show up as extra text, and keeps one row's
        // result from helping the next.
        std::fill(std::begin(buffer), std::end(buffer), 'x');
        EXPECT_EQ(GetModuleFileNameA(m, buffer, c.size), c.result);
        EXPECT_EQ(std::string(buffer), c.text);
    }
    EXPECT_EQ(GetModuleFileNameA(m, buffer, 0), 0u);
    FreeLibrary(m);
}

TEST_F(W32Modules, ExecutableHandleAndName) {
    HMODULE exe = GetModuleHandleA(nullptr);
    EXPECT_NE(exe, 0u);
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(FileName(0), self);
    EXPECT_EQ(FileName(exe), self);
    EXPECT_EQ(GetModuleHandleA(Upper(std::filesystem::path(self).filename().string()).c_str()),
              exe);
    // Without the trailing dot a default extension would be added to a name that has none, and the
    // running program would not be found.
    EXPECT_EQ(LoadLibraryA((Upper(self) + ".").c_str()), exe) << "'.': a name without extension";
    EXPECT_TRUE(FreeLibrary(exe));
    EXPECT_EQ(GetModuleHandleA("NoSuchModule.FLT"), 0u);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(W32Modules, SearchOrderForRelativeNames) {
    // Both folders are declared before env and here, so the process leaves cwd and drops the
    // variable before either folder is deleted.
    TempDir windir, cwd;
    ScopedEnv env("QORVU_WINDIR", windir.path());
    namespace fs = std::filesystem;
    // All copies are the same module, so only the path reported by FileName tells which one was
    // found. TestMod32.FLT and Order.FLT here are decoys that an earlier place in the search must
    // win over.
    fs::copy_file(kModule, windir / "TestMod32.FLT");
    fs::copy_file(kModule, windir / "Plain.dll");
    fs::copy_file(kModule, windir / "Order.FLT");
    fs::copy_file(kModule, cwd / "Order.FLT");
    fs::create_directory(cwd / "Sub");
    fs::copy_file(kModule, cwd / "Sub/Nested.FLT");
    ScopedCwd here(cwd.path());
    struct Case {
        const char* name;
        std::string expected; // empty: not found
    };
    const Case cases[] = {
        {"TestMod32.FLT", kModule},                  // executable's folder first
        {"ORDER.flt", cwd / "Order.FLT"},            // then the current folder
        {"plain", windir / "Plain.dll"},             // then the Windows directory; ".DLL" added
        {"SUB\\nested.flt", cwd / "Sub/Nested.FLT"}, // a relative path, '\' separated
        {"Plain.", ""},                              // "no extension": there is no "Plain"
        {"Nothing.FLT", ""},
        {"/no/such/folder/TestMod32.FLT", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        HMODULE m = LoadLibraryA(c.name);
        if (c.expected.empty()) {
            EXPECT_EQ(m, 0u);
            EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
            continue;
        }
        ASSERT_NE(m, 0u);
        EXPECT_EQ(FileName(m), c.expected);
        // Unloaded before the next row, so that each name is looked up on disk and not among
        // modules still loaded.
        FreeLibrary(m);
    }
}

TEST_F(W32Modules, NotALibrary) {
    WriteFile(dir_ / "Broken.FLT", "this is text, not a shared library\n");
    SetLastError(0);
    // The name is in the wrong case on purpose: the file must be found first, so the error
    // concerns its content and is not ERROR_MOD_NOT_FOUND.
    EXPECT_EQ(LoadLibraryA((dir_ / "broken.flt").c_str()), 0u);
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
    EXPECT_EQ(LoadLibraryA(nullptr), 0u);
    EXPECT_EQ(LoadLibraryA(""), 0u);
    EXPECT_EQ(LoadLibraryA(dir_.path().c_str()), 0u) << "a folder";
}

} // namespace
