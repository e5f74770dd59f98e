// profile_read_test.cpp: GetPrivateProfileStringA, GetPrivateProfileIntA and the
// section and key lists against Win32's documented results: values, quotes and
// blanks, case, defaults, truncation with exact return values, the Windows
// directory for bare names.
#include <cstring>

#include "profile_fixture.h"
#include "w32/debug.h"

namespace profile_test {
namespace {

using namespace std::string_literals;

// The order and odd spacing of these lines are what the tests check. [Main] and [main] differ only
// in case, so a lookup must stop at the first while the section list shows both. The same goes for
// dup and DUP. The stray line belongs to no section, and k=v ends in CRLF where its neighbours end
// in LF, so a reader that kept the CR would return two characters for it.
const std::string kFile = "; a comment line\n"
                          "stray=before any section\n"
                          "[Main]\n"
                          "Name = Value with spaces   \n"
                          "Quoted=\"  padded  \"\n"
                          "Single='x'\n"
                          "Unbalanced=\"abc\n"
                          "Empty=\n"
                          "NoEquals\n"
                          "Equals=a=b=c\n"
                          "  Number =  42  \n"
                          "QNum=\"12\"\n"
                          "Negative=-5\n"
                          "Hex=0x1A\n"
                          "Trailing=102abc\n"
                          "Big=4294967297\n"
                          "Plus=+7\n"
                          "dup=first\n"
                          "DUP=second\n"
                          "; Hidden=comment\n"
                          "\n"
                          "[  Spaced Section  ]\n"
                          "k=v\r\n"
                          "[main]\n"
                          "Name=second section\n"
                          "[Empty]\n";

class ProfileRead : public TempFolder {
  protected:
    // The base class must run first: it creates dir_, which Put needs to build the path.
    void SetUp() override {
        TempFolder::SetUp();
        file_ = Put("read.ini", kFile);
    }
    std::string file_;
};

// One call and its outcome. bytes holds what Read::bytes shows, the first ret + 2 bytes capped at
// size. With size 260 and ret 17 that is 19 bytes: the text, its NUL and an untouched '#'. With
// size 6 and ret 5 the cap leaves 6 bytes, so no '#' follows.
struct StringCase {
    const char* section;
    const char* key;
    const char* deflt;
    DWORD size;
    DWORD ret;
    std::string bytes;
};

TEST_F(ProfileRead, ValuesDefaultsAndTruncation) {
    // The s suffix keeps the embedded NULs, at which a plain char pointer would be cut. The rows
    // for a missing key show that a default loses its trailing blanks but keeps its leading ones.
    // Sizes 17 and 18 bracket the 17-character value: it loses its last letter at 17 and fits with
    // its NUL at 18.
    const StringCase cases[] = {
        {"Main", "Name", "d", 260, 17, "Value with spaces\0#"s},
        {"MAIN", "nAmE", "d", 260, 17, "Value with spaces\0#"s},
        {"Main", "Quoted", "d", 260, 10, "  padded  \0#"s},
        {"Main", "Single", "d", 260, 1, "x\0#"s},
        {"Main", "Unbalanced", "d", 260, 4, "\"abc\0#"s},
        {"Main", "Empty", "dflt", 260, 0, "\0#"s},
        {"Main", "NoEquals", "dflt", 260, 0, "\0#"s},
        {"Main", "Equals", "d", 260, 5, "a=b=c\0#"s},
        {"Main", "Number", "d", 260, 2, "42\0#"s},
        {"Main", "dup", "d", 260, 5, "first\0#"s},
        {" main ", " name ", "d", 260, 17, "Value with spaces\0#"s},
        {" spaced section", "K", "d", 260, 1, "v\0#"s},
        {"Main", "Hidden", "none", 260, 4, "none\0#"s},
        {"Main", "Missing", "dflt  \t ", 260, 4, "dflt\0#"s},
        {"Main", "Missing", "  lead", 260, 6, "  lead\0#"s},
        {"Main", "Missing", nullptr, 260, 0, "\0#"s},
        {"Nowhere", "Name", "d", 260, 1, "d\0#"s},
        {"", "stray", "d", 260, 1, "d\0#"s},
        // A value or default that does not fit: size - 1 characters and a NUL.
        {"Main", "Name", "d", 6, 5, "Value\0"s},
        {"Main", "Name", "d", 17, 16, "Value with space\0"s},
        {"Main", "Name", "d", 18, 17, "Value with spaces\0"s},
        {"Main", "Name", "d", 1, 0, "\0"s},
        {"Main", "Missing", "defaultvalue", 4, 3, "def\0"s},
    };
    for (const StringCase& c : cases) {
        // Section and key must not be null in this table, because both are turned into strings
        // here. Null arguments ask for lists and have their own table.
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + " size " + std::to_string(c.size));
        const Read r = GetString(c.section, c.key, c.deflt, c.size, file_);
        EXPECT_EQ(r.ret, c.ret);
        EXPECT_EQ(Show(r.bytes), Show(c.bytes));
        EXPECT_TRUE(r.guardIntact);
    }
}

TEST_F(ProfileRead, SizeZeroTouchesNothing) {
    // The array has no terminating NUL, so the check below compares exactly four bytes.
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(GetPrivateProfileStringA("Main", "Name", "d", buffer, 0, file_.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, nullptr, "d", buffer, 0, file_.c_str()), 0u);
    EXPECT_EQ(std::string(buffer, 4), "####");
}

// A list ends each name with a NUL and adds one more at the end; ret leaves out only that last
// one. The four sections take 5 + 15 + 5 + 6 = 31 bytes, so size 32 fits exactly. A list that is
// cut returns size - 2 and still ends in two NULs: size 10 gives 8, "Main", a NUL and "Spa".
struct ListCase {
    const char* section; // null: the section list
    DWORD size;
    DWORD ret;
    std::string bytes;
};

TEST_F(ProfileRead, SectionAndKeyListsWithTruncation) {
    // Keys in file order, each with its NUL but without the list's final one, so the string's size
    // is the expected return value. Name appears once because the later [main] is not merged into
    // the first.
    const std::string mainKeys = "Name\0Quoted\0Single\0Unbalanced\0Empty\0NoEquals\0Equals\0"
                                 "Number\0QNum\0Negative\0Hex\0Trailing\0Big\0Plus\0dup\0DUP\0"s;
    const ListCase cases[] = {
        {nullptr, 260, 31, "Main\0Spaced Section\0main\0Empty\0\0#"s},
        {nullptr, 32, 31, "Main\0Spaced Section\0main\0Empty\0\0"s}, // exactly fits
        {nullptr, 31, 29, "Main\0Spaced Section\0main\0Empt\0\0"s},
        {nullptr, 10, 8, "Main\0Spa\0\0"s},
        {nullptr, 7, 5, "Main\0\0\0"s},
        {nullptr, 6, 4, "Main\0\0"s},
        {nullptr, 3, 1, "M\0\0"s},
        {nullptr, 2, 0, "\0\0"s},
        {nullptr, 1, 0, "\0"s},
        {"main", 260, static_cast<DWORD>(mainKeys.size()), mainKeys + "\0#"s},
        {"Main", 12, 10, "Name\0Quote\0\0"s},
        {"Spaced Section", 260, 2, "k\0\0#"s},
        {"Empty", 260, 0, "\0\0"s},
        {"Empty", 1, 0, "\0"s},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(std::string(c.section == nullptr ? "(sections)" : c.section) + " size " +
                     std::to_string(c.size));
        // The default must never appear here: an existing section without keys gives an empty list
        // instead.
        const Read r = GetString(c.section, nullptr, "unused", c.size, file_);
        EXPECT_EQ(r.ret, c.ret);
        EXPECT_EQ(Show(r.bytes), Show(c.bytes));
        EXPECT_TRUE(r.guardIntact);
    }
    // A section that does not exist has no key list: its default is copied.
    const Read missing = GetString("Nowhere", nullptr, "none ", 260, file_);
    // The trailing blank is dropped from the default, and a single NUL ends it, as for a plain
    // string rather than a list.
    EXPECT_EQ(missing.ret, 4u);
    EXPECT_EQ(Show(missing.bytes), Show("none\0#"s));

    char names[64];
    // Same cut as the size 10 row above. The array is larger and not prefilled, so only its first
    // 10 bytes are compared.
    EXPECT_EQ(GetPrivateProfileSectionNamesA(names, 10, file_.c_str()), 8u);
    EXPECT_EQ(std::string(names, 10), "Main\0Spa\0\0"s);
}

TEST_F(ProfileRead, Integers) {
    // Results are unsigned, so -5 is expected as 4294967291. Digits are read up to the first other
    // character: "102abc" gives 102 and "0x1A" gives 0. Text without a number gives 0, not the
    // default.
    const struct {
        const char* key;
        INT deflt;
        UINT expected;
    } cases[] = {
        {"Number", 9, 42},
        {"QNum", 9, 12},
        {"Negative", 9, static_cast<UINT>(-5)},
        {"Hex", 9, 0},
        {"Trailing", 9, 102},
        {"Big", 9, 1}, // 2^32 + 1 wraps
        {"Plus", 9, 7},
        {"Name", 9, 0},     // no number
        {"Empty", 9, 9},    // an empty value reads as the default
        {"NoEquals", 9, 9}, // likewise
        {"Missing", -3, static_cast<UINT>(-3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(GetPrivateProfileIntA("main", c.key, c.deflt, file_.c_str()), c.expected);
    }
    EXPECT_EQ(GetPrivateProfileIntA("Nowhere", "Number", 5, file_.c_str()), 5u);
}

TEST_F(ProfileRead, MissingFileGivesDefaultsAndFileNotFound) {
    const std::string missing = Path("absent.ini");
    // Cleared first so that the code checked below can only come from this read.
    SetLastError(0);
    const Read r = GetString("Main", "Name", "fallback", 260, missing);
    EXPECT_EQ(r.ret, 8u);
    EXPECT_EQ(Show(r.bytes), Show("fallback\0#"s));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // With no file the section list is empty and the default "x" is not copied, unlike the single
    // value above.
    EXPECT_EQ(Show(GetString(nullptr, nullptr, "x", 260, missing).bytes), Show("\0\0"s));
    EXPECT_EQ(GetPrivateProfileIntA("Main", "Number", 17, missing.c_str()), 17u);
    EXPECT_EQ(Show(GetString("Main", "Name", "d", 260, Path("nofolder/x.ini")).bytes),
              Show("d\0#"s));
    EXPECT_EQ(Show(GetString("Main", "Name", "d", 260, dir_).bytes), Show("d\0#"s)); // a folder
}

TEST_F(ProfileRead, PathsResolveLikeWindows) {
    // Backslashes separate folders, and names match regardless of case.
    std::filesystem::create_directory(Path("Sub"));
    Put("Sub/Mixed.Ini", "[s]\nk=found\n");
    // A return of 5 is the length of "found"; the default would give 1.
    EXPECT_EQ(GetString("s", "k", "d", 260, dir_ + "\\SUB\\mixed.INI").ret, 5u);
    // A bare name is the file in the Windows directory; GetProfileStringA is WIN.INI.
    setenv("QORVU_WINDIR", dir_.c_str(), 1);
    // The reload comes after the variable is changed, so that bare names resolve in the test's
    // folder from here on.
    W32ReloadConfig();
    Put("bare.ini", "[s]\nk=bare\n");
    Put("win.ini", "[windows]\ndevice=Printer,drv,LPT1:\nNum=12\n");
    EXPECT_EQ(Show(GetString("s", "k", "d", 260, "BARE.INI").bytes), Show("bare\0#"s));
    char device[64];
    EXPECT_EQ(GetProfileStringA("Windows", "Device", "", device, sizeof device), 17u);
    EXPECT_STREQ(device, "Printer,drv,LPT1:");
    EXPECT_EQ(GetProfileIntA("windows", "num", 0), 12u);
    EXPECT_EQ(WriteProfileStringA("windows", "Num", "13"), TRUE);
    // The rewritten file keeps its LF line ends, whereas the newly created one below gets CRLF.
    EXPECT_EQ(Bytes(Path("win.ini")), "[windows]\ndevice=Printer,drv,LPT1:\nNum=13\n");
    EXPECT_EQ(WritePrivateProfileStringA("new", "k", "v", "created.ini"), TRUE);
    EXPECT_EQ(Bytes(Path("created.ini")), "[new]\r\nk=v\r\n");
    // Undone in the same order, variable first and then reload, so later tests in this process do
    // not look in a folder that TearDown has removed.
    unsetenv("QORVU_WINDIR");
    W32ReloadConfig();
}

} // namespace
} // namespace profile_test
