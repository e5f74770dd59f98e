// profile_fixture.h: a temporary folder with file helpers for the profile tests,
// and a call of GetPrivateProfileStringA that returns the buffer's bytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "w32/w32.h"

namespace profile_test {

// The folder of the test's files, removed at the end of the test.
class TempFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qorvu-profile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    std::string Put(const std::string& name, const std::string& bytes) const {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Names in the folder, sorted, one a line: shows stray temporary files.
    std::string Listing(const std::string& sub = std::string()) const {
        std::set<std::string> names;
        for (const auto& entry :
             std::filesystem::directory_iterator(sub.empty() ? dir_ : Path(sub))) {
            names.insert(entry.path().filename().string());
        }
        std::string out;
        for (const std::string& n : names) {
            out += n + "\n";
        }
        return out;
    }

    std::string dir_;
};

struct Read {
    DWORD ret;
    // The first ret + 2 bytes of the buffer (fewer when it is smaller): the text, its
    // NUL, and the byte after it (a list's second NUL, or the untouched '#').
    std::string bytes;
    bool guardIntact; // nothing written past size
};

// Calls GetPrivateProfileStringA with a buffer of size bytes prefilled with '#'.
inline Read GetString(const char* section, const char* key, const char* deflt, DWORD size,
                      const std::string& file) {
    std::string buffer(size + 8, '#');
    const DWORD ret =
        GetPrivateProfileStringA(section, key, deflt, buffer.data(), size, file.c_str());
    const size_t shown = std::min<size_t>(size, size_t{ret} + 2);
    return Read{ret, buffer.substr(0, shown), buffer.substr(size) == std::string(8, '#')};
}

// Printable form of bytes with NULs and line ends, for failure messages.
inline std::string Show(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        if (c == '\0') {
            out += "\\0";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace profile_test
