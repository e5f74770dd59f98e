// rc_strings_test.cpp: LoadStringA and the version functions on the RCTEST.DLL
// test module (tests/rc/rctest.rc), loaded with LoadLibraryA.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "w32/w32.h"

namespace {

// Loads a test module and checks that its strings and its version block read back with exact
// lengths, texts and error codes. The RcStrings fixture holds one reference to the module for each
// test, so its tests work on a live handle, while the RcVersion tests pass a path and run without
// that reference. VersionOf makes the two calls in the order they need, first the size and then
// the block, and ExpectTestVersion queries the block by path.
const std::string kModule = std::string(QORVU_OUT_DIR) + "/RCTEST.DLL";

class RcStrings : public testing::Test {
  protected:
    void SetUp() override {
        // A failed assertion here skips the test body, but TearDown still runs, which is why it
        // checks the handle for 0.
        module_ = LoadLibraryA(kModule.c_str());
        ASSERT_NE(module_, 0u) << "error " << GetLastError();
    }
    void TearDown() override {
        if (module_ != 0) {
            FreeLibrary(module_);
        }
    }
    HMODULE module_ = 0;
};

// The size counts the terminating NUL and the result does not: with size 12 the text is cut to the
// 11 characters "Hello, worl" plus the NUL. Size 1 leaves room for the NUL alone, so the result is
// 0 and the buffer is empty.
TEST_F(RcStrings, LoadStringCopiesAtMostSizeMinusOne) {
    struct {
        UINT id;
        INT size;
        INT result;
        const char* text;
    } const cases[] = {
        {100, 260, 12, "Hello, world"},
        {100, 13, 12, "Hello, world"}, // exactly fits with its NUL
        {100, 12, 11, "Hello, worl"},
        {100, 2, 1, "H"},
        {100, 1, 0, ""},
        {101, 260, 23, "Tab\there \"quoted\" \\ end"},
        {1, 260, 1, "x"},
        {65535, 260, 7, "last id"},
        {102, 260, 0, ""},       // an empty entry counts as absent
        {2, 260, 0, ""},         // no such string
        {65536 + 1, 260, 0, ""}, // ids are 16-bit; no wrap-around to 1
    };
    for (const auto& c : cases) {
        char buffer[300];
        // The buffer is larger than the largest size in the table (260), so the byte at index
        // c.size is still inside it and keeps its '#' unless the call writes too far.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(LoadStringA(module_, c.id, buffer, c.size), c.result) << c.id << "/" << c.size;
        EXPECT_STREQ(buffer, c.text) << c.id << "/" << c.size;
        EXPECT_EQ(buffer[c.size], '#') << "wrote past the buffer";
    }
}

// Two kinds of refusal: a null buffer or a size below 1 returns 0 and leaves the buffer alone,
// while a module that cannot supply the string returns 0 and empties a usable buffer.
TEST_F(RcStrings, LoadStringRefusals) {
    char buffer[8] = "keep";
    EXPECT_EQ(LoadStringA(module_, 100, nullptr, 8), 0);
    EXPECT_EQ(LoadStringA(module_, 100, buffer, 0), 0);
    EXPECT_EQ(LoadStringA(module_, 100, buffer, -1), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(LoadStringA(0x7FFF0000u, 100, buffer, 8), 0); // unknown module
    EXPECT_STREQ(buffer, "");
    // The previous call left the buffer empty, so it is filled again; otherwise the next check
    // would pass even if nothing were written.
    std::strcpy(buffer, "keep");
    EXPECT_EQ(LoadStringA(0, 100, buffer, 8), 0); // the test executable has no resources
    EXPECT_STREQ(buffer, "");
}

TEST_F(RcStrings, LoadStringAfterFreeLibraryFails) {
    HMODULE second = LoadLibraryA(kModule.c_str());
    // A second load returns the same handle and only adds a reference, so the first FreeLibrary
    // takes the count from 2 to 1 and the strings stay readable.
    ASSERT_EQ(second, module_);
    FreeLibrary(second);
    char buffer[32];
    EXPECT_EQ(LoadStringA(module_, 1, buffer, 32), 1); // one reference left
    FreeLibrary(module_);
    HMODULE gone = module_;
    // The test has given up the fixture's reference itself, so the member is cleared to keep
    // TearDown from freeing the handle again.
    module_ = 0;
    EXPECT_EQ(LoadStringA(gone, 1, buffer, 32), 0);
}

// The version block of a file, as a host reads it.
std::vector<uint8_t> VersionOf(const std::string& path) {
    // Any value other than 0 will do here: it shows that the call really stores 0 through the
    // pointer.
    DWORD handle = 99;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    std::vector<uint8_t> block(size);
    // A size of 0 returns an empty vector, which ExpectTestVersion rejects with its first
    // assertion.
    if (size != 0) {
        EXPECT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));
    }
    return block;
}

// The function returns void because the ASSERT macros require it. A fatal failure leaves only this
// function, and the calling test goes on.
void ExpectTestVersion(const std::vector<uint8_t>& block) {
    ASSERT_FALSE(block.empty());
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO info;
    // The structure is copied out, so reading it does not depend on how the value is aligned
    // inside the byte block.
    std::memcpy(&info, value, sizeof info);
    // Each word pair holds two parts of the version, high word first: 0x00090008 and 0x00070006
    // together are 9.8.7.6.
    EXPECT_EQ(info.dwFileVersionMS, 0x00090008u);
    EXPECT_EQ(info.dwFileVersionLS, 0x00070006u);
    EXPECT_EQ(info.dwFileType, 2u);
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 8u);
    const uint8_t pairs[] = {0x11, 0x04, 0xB0, 0x04, 0x09, 0x04, 0xE4, 0x04};
    EXPECT_EQ(std::memcmp(value, pairs, 8), 0);
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Wide", &value, &length));
    ASSERT_EQ(length, 4u);
    const uint8_t wide[] = {0x04, 0x03, 0x02, 0x01};
    EXPECT_EQ(std::memcmp(value, wide, 4), 0);
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\041104b0\\filedescription", &value,
                               &length));
    EXPECT_STREQ(static_cast<const char*>(value), "Test module");
    // The length of a string value includes its NUL: 11 characters and 1.
    EXPECT_EQ(length, 12u);
}

TEST_F(RcStrings, VersionOfALoadedModule) {
    ExpectTestVersion(VersionOf(kModule));
}

TEST(RcVersion, VersionOfAModuleNotLoaded) {
    // The test means something only while the module is not loaded, so this must hold before the
    // first read.
    ASSERT_EQ(GetModuleHandleA(kModule.c_str()), 0u);
    ExpectTestVersion(VersionOf(kModule));
    EXPECT_EQ(GetModuleHandleA(kModule.c_str()), 0u); // only opened to copy the block
    // The path is resolved ignoring case, as on Windows.
    std::string upper = std::string(QORVU_OUT_DIR) + "/rctest.dll";
    ExpectTestVersion(VersionOf(upper));
    // A bare name is searched as LoadLibraryA searches (the executable's folder
    // first), ".DLL" added when it has no extension.
    ExpectTestVersion(VersionOf("rctest"));
}

TEST(RcVersion, FilesWithoutAVersionResource) {
    struct {
        std::string path;
        DWORD error;
    } const cases[] = {
        {std::string(QORVU_OUT_DIR) + "/no-such-module.dll", ERROR_FILE_NOT_FOUND},
        {"", ERROR_FILE_NOT_FOUND},
        {std::string(QORVU_OUT_DIR) + "/libw32.so", 1813},         // a module without resources
        {std::string(QORVU_SOURCE_DIR) + "/setup/qorvu.rc", 1813}, // not a module at all
    };
    for (const auto& c : cases) {
        // Cleared for each row, so that an error code left by the row before cannot satisfy the
        // check.
        SetLastError(0);
        EXPECT_EQ(GetFileVersionInfoSizeA(c.path.c_str(), nullptr), 0u) << c.path;
        EXPECT_EQ(GetLastError(), c.error) << c.path;
        uint8_t buffer[64];
        EXPECT_FALSE(GetFileVersionInfoA(c.path.c_str(), 0, sizeof buffer, buffer)) << c.path;
    }
    EXPECT_EQ(GetFileVersionInfoSizeA(nullptr, nullptr), 0u);
}

TEST(RcVersion, ShortBufferTruncatesSafely) {
    DWORD size = GetFileVersionInfoSizeA(kModule.c_str(), nullptr);
    // Makes sure that the fixed lengths 60 and 100 below are real truncations of the block.
    ASSERT_GT(size, 100u);
    std::vector<uint8_t> full(size);
    ASSERT_TRUE(GetFileVersionInfoA(kModule.c_str(), 0, size, full.data()));
    EXPECT_FALSE(GetFileVersionInfoA(kModule.c_str(), 0, 0, full.data()));
    for (DWORD n : {DWORD{1}, DWORD{60}, DWORD{100}, size - 1}) {
        std::vector<uint8_t> cut(n); // exact size: the sanitizer sees any over-read
        ASSERT_TRUE(GetFileVersionInfoA(kModule.c_str(), 0, n, cut.data()));
        // The first two bytes hold the block's own length, which may differ in a cut copy, so the
        // comparison starts after them.
        if (n > 2) {
            EXPECT_EQ(std::memcmp(cut.data() + 2, full.data() + 2, n - 2), 0);
        }
        LPVOID value = nullptr;
        UINT length = 0;
        // One byte cannot hold the length word, so a block of that size is not queried.
        if (n >= 2) {
            for (const char* q : {"\\", "\\VarFileInfo\\Translation",
                                  "\\StringFileInfo\\041104B0\\FileDescription"}) {
                // Both outcomes are accepted for a cut block; a value that is found must end
                // within the n bytes.
                if (VerQueryValueA(cut.data(), q, &value, &length)) {
                    EXPECT_LE(static_cast<uint8_t*>(value) + length, cut.data() + n) << q;
                }
            }
        }
    }
    std::vector<uint8_t> cut(72); // the root's fixed part survives, the children do not
    ASSERT_TRUE(GetFileVersionInfoA(kModule.c_str(), 0, 72, cut.data()));
    LPVOID value = nullptr;
    UINT length = 0;
    EXPECT_TRUE(VerQueryValueA(cut.data(), "\\", &value, &length));
    EXPECT_FALSE(VerQueryValueA(cut.data(), "\\VarFileInfo\\Translation", &value, &length));
}

} // namespace
