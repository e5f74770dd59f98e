// profile_bad_input_test.cpp: files that are not well-formed INI text: binary
// garbage, NUL bytes, broken headers, huge lines and values, empty names, files
// above the size limit. Every function returns what it documents, and a write
// changes only the intended key.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>

#include "profile_fixture.h"

namespace profile_test {
namespace {

using namespace std::string_literals;

class ProfileBadInput : public TempFolder {};

std::string Garbage(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (char& c : s) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

TEST_F(ProfileBadInput, BinaryGarbageReadsAndKeepsItsBytes) {
    for (uint32_t seed : {1u, 2u, 3u}) {
        // Garbage with a few '[' ']' '=' ';' and line ends mixed in.
        std::string bytes = Garbage(64 << 10, seed);
        for (size_t i = 0; i < bytes.size(); i += 37) {
            bytes[i] = "[]=;\n\r"[i % 6];
        }
        const std::string file = Put("garbage.ini", bytes);
        char buffer[512];
        const DWORD n =
            GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, file.c_str());
        ASSERT_LE(n, sizeof buffer - 2);
        EXPECT_EQ(buffer[n], '\0');
        if (n > 0) {
            char keys[512];
            const DWORD k =
                GetPrivateProfileStringA(buffer, nullptr, "", keys, sizeof keys, file.c_str());
            EXPECT_LE(k, sizeof keys - 2);
        }
        EXPECT_EQ(WritePrivateProfileStringA("qorvu test", "key", "value", file.c_str()), TRUE);
        const std::string after = Bytes(file);
        ASSERT_GT(after.size(), bytes.size());
        EXPECT_EQ(after.substr(0, bytes.size()), bytes) << "seed " << seed;
        EXPECT_EQ(GetString("qorvu test", "key", "", 64, file).ret, 5u);
        EXPECT_EQ(WritePrivateProfileStringA("qorvu test", nullptr, nullptr, file.c_str()), TRUE);
        EXPECT_EQ(Bytes(file).substr(0, bytes.size()), bytes);
    }
}

TEST_F(ProfileBadInput, MalformedLines) {
    const std::string file = Put("bad.ini", "\xEF\xBB\xBF[a]\n"
                                            "k=1\0tail\n"s
                                            "n\0ame=2\n"s
                                            "[broken\n"
                                            "after=3\n"
                                            "=empty key\n"
                                            "[]\n"
                                            "k=in empty section\n"
                                            "[b] trailing text\n"
                                            "x=4\n");
    const struct {
        const char* section;
        const char* key;
        DWORD ret;
        std::string bytes;
    } cases[] = {
        {"a", "k", 1, "1\0#"s},        // cut at the NUL
        {"a", "n", 1, "d\0#"s},        // "n\0ame" is no match for "n"
        {"a", "after", 1, "3\0#"s},    // "[broken" starts no section
        {"a", "", 9, "empty key\0#"s}, // an empty key can be read
        {"", "k", 16, "in empty section\0#"s},
        {"b", "x", 1, "4\0#"s},
        {"a", nullptr, 8, "k\0after\0\0#"s}, // empty names and names with a NUL left out
        {nullptr, nullptr, 4, "a\0b\0\0#"s}, // the BOM is not part of the first name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section == nullptr ? "(sections)" : c.section) + "/" +
                     (c.key == nullptr ? "(keys)" : c.key));
        const Read r = GetString(c.section, c.key, "d", 64, file);
        EXPECT_EQ(r.ret, c.ret);
        EXPECT_EQ(Show(r.bytes), Show(c.bytes));
    }
    // A write replaces only its own line, NULs and broken lines included.
    const std::string before = Bytes(file);
    EXPECT_EQ(WritePrivateProfileStringA("a", "after", "9", file.c_str()), TRUE);
    std::string expected = before;
    expected.replace(expected.find("after=3"), 7, "after=9");
    EXPECT_EQ(Show(Bytes(file)), Show(expected));
}

TEST_F(ProfileBadInput, HugeLinesAndValues) {
    const std::string longValue(100000, 'v');
    const std::string longKey(100000, 'K');
    const std::string file = Put("long.ini", "[a]\n" + std::string(100000, 'x') + "\n" + longKey +
                                                 "=1\nk=" + longValue + "\n");
    const Read cut = GetString("a", "k", "", 260, file);
    EXPECT_EQ(cut.ret, 259u);
    EXPECT_EQ(cut.bytes, std::string(259, 'v') + '\0');
    EXPECT_EQ(GetString("a", "k", "", 200000, file).ret, 100000u);
    EXPECT_EQ(GetString("a", longKey.c_str(), "", 8, file).ret, 1u);
    // Key list: the 100,000-character junk line is a key without a value.
    EXPECT_EQ(GetString("a", nullptr, "", 400000, file).ret, 100001u + 100001 + 2);
    EXPECT_EQ(WritePrivateProfileStringA("a", "k", longValue.c_str(), file.c_str()), TRUE);
    EXPECT_EQ(WritePrivateProfileStringA("a", "k2", "2", file.c_str()), TRUE);
    EXPECT_EQ(Bytes(file), "[a]\n" + std::string(100000, 'x') + "\n" + longKey +
                               "=1\nk=" + longValue + "\nk2=2\n");
}

TEST_F(ProfileBadInput, FileAboveTheLimitIsRefused) {
    const std::string file = Put("huge.ini", "[a]\nk=1\n");
    ASSERT_EQ(truncate(file.c_str(), (64 << 20) + 1), 0); // sparse: no disk space used
    SetLastError(0);
    EXPECT_EQ(GetString("a", "k", "dflt", 64, file).ret, 4u);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(GetPrivateProfileIntA("a", "k", 7, file.c_str()), 7u);
    EXPECT_EQ(WritePrivateProfileStringA("a", "k", "2", file.c_str()), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(std::filesystem::file_size(file), (64u << 20) + 1);
    EXPECT_EQ(Listing(), "huge.ini\n");
    // A write that would take a file past the limit is refused as well.
    const std::string big = Put("big.ini", "[a]\n");
    ASSERT_EQ(truncate(big.c_str(), (64 << 20) - 4), 0);
    EXPECT_EQ(WritePrivateProfileStringA("a", "k", "0123456789", big.c_str()), FALSE);
    EXPECT_EQ(std::filesystem::file_size(big), (64u << 20) - 4);
}

} // namespace
} // namespace profile_test
