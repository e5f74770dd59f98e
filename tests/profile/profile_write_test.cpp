// profile_write_test.cpp: WritePrivateProfileStringA: golden bytes after a sequence
// of writes on LF and CRLF files, deletion of keys and sections, new files and
// sections, refused names, the flush, duplicates, permission bits and links.
#include <sys/stat.h>
#include <unistd.h>

#include "profile_fixture.h"

namespace profile_test {
namespace {

using namespace std::string_literals;

// Puts a small profile into a temporary folder, calls WritePrivateProfileStringA on it and
// compares the whole file, so a disturbed neighbouring line fails a test just as a wrong value
// does. The long sequence runs Sets and then Deletes on one file, because kAfterDeletes is what
// the deletions leave of kAfterSets. The table test starts afresh for each case and also reads the
// value back through GetPrivateProfileStringA, which shows that reader and writer pick the same
// line.
class ProfileWrite : public TempFolder {};

// Puts a carriage return before each line feed, so one LF literal serves both kinds of file. The
// input must be plain LF text: an existing "\r\n" would come out as "\r\r\n".
std::string Crlf(const std::string& lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

// The uneven spacing of the Driver line, the comments and the blank lines are there on purpose: a
// writer that reformats lines it was not asked to change no longer matches the expected bytes.
const std::string kStart = "; profile file\n"
                           "[qorvu]\n"
                           "~Header=Profiles\n"
                           "~Mode=Default\n"
                           "\n"
                           "[Default]\n"
                           "  Driver = qorvu.1 \n"
                           "; colours\n"
                           "Color Format=221\n"
                           "; end of Default\n"
                           "\n";

// Replaced values stay in their place. A new key goes right after the last key of its section, so
// Extra lands before "; end of Default" and *Photo before the blank line. The new section needs no
// extra blank line because kStart already ends with one.
const std::string kAfterSets = "; profile file\n"
                               "[qorvu]\n"
                               "~Header=Profiles\n"
                               "~Mode=*Photo\n"
                               "*Photo=qorvu.1\n"
                               "\n"
                               "[Default]\n"
                               "  Driver = qorvu.1 \n"
                               "; colours\n"
                               "Color Format=215\n"
                               "Extra=1\n"
                               "; end of Default\n"
                               "\n"
                               "[*Photo]\n"
                               "Driver=qorvu.1\n"
                               "File Type=331\n";

// Removing [Default] takes its comments and its closing blank line with it, up to the next header.
const std::string kAfterDeletes = "; profile file\n"
                                  "[qorvu]\n"
                                  "~Mode=*Photo\n"
                                  "*Photo=qorvu.1\n"
                                  "\n"
                                  "[*Photo]\n"
                                  "Driver=qorvu.1\n"
                                  "File Type=331\n";

// The order matters: the third call creates [*Photo] and the fourth must find it again under
// another case.
void Sets(const std::string& file) {
    const char* f = file.c_str();
    EXPECT_EQ(WritePrivateProfileStringA("qorvu", "~Mode", "*Photo", f), TRUE);
    EXPECT_EQ(WritePrivateProfileStringA("qorvu", "*Photo", "qorvu.1", f), TRUE);
    EXPECT_EQ(WritePrivateProfileStringA("*Photo", "Driver", "qorvu.1", f), TRUE);
    // A lookup that minded case would append a second section, [*photo], here.
    EXPECT_EQ(WritePrivateProfileStringA("*photo", "File Type", "331", f), TRUE);
    EXPECT_EQ(WritePrivateProfileStringA("default", "color format", "215", f), TRUE);
    EXPECT_EQ(WritePrivateProfileStringA("Default", "Extra", "1", f), TRUE);
    // The stored value already equals the new one once its spaces are trimmed, so the line must
    // keep its spacing; a rewrite would leave "  Driver=qorvu.1".
    EXPECT_EQ(WritePrivateProfileStringA("Default", "Driver", "qorvu.1", f), TRUE); // as it is
}

// A null value deletes one key, and a null key deletes the whole section. It expects the file as
// Sets left it.
void Deletes(const std::string& file) {
    const char* f = file.c_str();
    EXPECT_EQ(WritePrivateProfileStringA("QORVU", "~header", nullptr, f), TRUE);
    EXPECT_EQ(WritePrivateProfileStringA("default", nullptr, nullptr, f), TRUE);
    // Deleting what is not there succeeds and changes nothing.
    EXPECT_EQ(WritePrivateProfileStringA("qorvu", "~Header", nullptr, f), TRUE);
    EXPECT_EQ(WritePrivateProfileStringA("Nowhere", nullptr, nullptr, f), TRUE);
    EXPECT_EQ(WritePrivateProfileStringA("Nowhere", "k", nullptr, f), TRUE);
}

TEST_F(ProfileWrite, SequenceOnLfAndCrlfFiles) {
    for (bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CRLF" : "LF");
        // Input and expected text go through the same conversion, so a line added with a bare LF
        // to the CRLF file fails the comparison.
        const auto lineEnds = [crlf](const std::string& s) { return crlf ? Crlf(s) : s; };
        const std::string file = Put(crlf ? "crlf.ini" : "lf.ini", lineEnds(kStart));
        Sets(file);
        EXPECT_EQ(Show(Bytes(file)), Show(lineEnds(kAfterSets)));
        Deletes(file);
        EXPECT_EQ(Show(Bytes(file)), Show(lineEnds(kAfterDeletes)));
        char value[32];
        GetPrivateProfileStringA("*PHOTO", "file type", "", value, sizeof value, file.c_str());
        EXPECT_STREQ(value, "331");
    }
}

TEST_F(ProfileWrite, NewFilesSectionsAndLineEnds) {
    // Added lines follow the line ends the file already has, and CRLF is used where it has none. A
    // missing final line end is supplied first, and a new section is set off by one blank line:
    // "[a]\nk=1" becomes "[a]\nk=1\n\n[b]\nx=v\n". Replacing a value rewrites everything after the
    // key name, including a trailing "; text".
    const struct {
        const char* name;
        std::string before; // "-" : no file
        const char* section;
        const char* key;
        std::string after;
    } cases[] = {
        {"new file", "-", "S", "K", "[S]\r\nK=v\r\n"},
        {"empty file", "", "S", "K", "[S]\r\nK=v\r\n"},
        {"BOM only", "\xEF\xBB\xBF", "S", "K", "\xEF\xBB\xBF[S]\r\nK=v\r\n"},
        {"BOM kept", "\xEF\xBB\xBF[a]\r\nk=1\r\n", "a", "k", "\xEF\xBB\xBF[a]\r\nk=v\r\n"},
        {"no final line end", "[a]\nk=1", "a", "n", "[a]\nk=1\nn=v\n"},
        {"new section, no final line end", "[a]\nk=1", "b", "x", "[a]\nk=1\n\n[b]\nx=v\n"},
        {"new section after blank", "[a]\nk=1\n\n", "b", "x", "[a]\nk=1\n\n[b]\nx=v\n"},
        {"header only", "[a]\n; note\n\n[b]\n", "A", "k", "[a]\nk=v\n; note\n\n[b]\n"},
        {"header last, no end", "[a]", "a", "k", "[a]\r\nk=v\r\n"},
        {"indented key kept", "[a]\n  Key = old ; text\n", "a", "KEY", "[a]\n  Key=v\n"},
        {"key without =", "[a]\nflag\nz=1\n", "a", "flag", "[a]\nflag=v\nz=1\n"},
        {"first of duplicates", "[a]\nk=1\nk=2\n[A]\nk=3\n", "a", "k", "[a]\nk=v\nk=2\n[A]\nk=3\n"},
        {"empty section name", "[]\nk=1\n", "", "k", "[]\nk=v\n"},
        {"lines before sections", "top=1\n", "a", "top", "top=1\n\n[a]\ntop=v\n"},
        {"names trimmed", "[a]\n", " a ", " k ", "[a]\nk=v\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = Path("case.ini");
        // The cases share one path, so a case that wants no file must not find the one left by the
        // case before it.
        std::filesystem::remove(file);
        if (c.before != "-") {
            Put("case.ini", c.before);
        }
        EXPECT_EQ(WritePrivateProfileStringA(c.section, c.key, "v", file.c_str()), TRUE);
        EXPECT_EQ(Show(Bytes(file)), Show(c.after));
        char value[8];
        GetPrivateProfileStringA(c.section, c.key, "", value, sizeof value, file.c_str());
        EXPECT_STREQ(value, "v");
    }
    // Deleting from a file that does not exist creates nothing.
    EXPECT_EQ(WritePrivateProfileStringA("a", "k", nullptr, Path("none.ini").c_str()), TRUE);
    EXPECT_EQ(WritePrivateProfileStringA("a", nullptr, nullptr, Path("none.ini").c_str()), TRUE);
    EXPECT_FALSE(std::filesystem::exists(Path("none.ini")));
}

// Each deletion takes only the first match, so duplicates of a key or a section outlive the first
// call.
TEST_F(ProfileWrite, DeletesKeepOtherLines) {
    const std::string file = Put("d.ini", "[a]\nk=1\nk=2\n; c\n[b]\nx=1\n\n[c]\ny=1\n[b]\nx=2\n");
    EXPECT_EQ(WritePrivateProfileStringA("a", "k", nullptr, file.c_str()), TRUE);
    EXPECT_EQ(Bytes(file), "[a]\nk=2\n; c\n[b]\nx=1\n\n[c]\ny=1\n[b]\nx=2\n");
    char value[8];
    GetPrivateProfileStringA("a", "k", "", value, sizeof value, file.c_str());
    EXPECT_STREQ(value, "2"); // the duplicate is now the first
    // Only the first [b] goes, with x=1 and the blank line before [c]; the second one stays until
    // the later call for "b".
    EXPECT_EQ(WritePrivateProfileStringA("B", nullptr, nullptr, file.c_str()), TRUE);
    EXPECT_EQ(Bytes(file), "[a]\nk=2\n; c\n[c]\ny=1\n[b]\nx=2\n");
    EXPECT_EQ(WritePrivateProfileStringA("c", nullptr, nullptr, file.c_str()), TRUE);
    EXPECT_EQ(WritePrivateProfileStringA("b", nullptr, nullptr, file.c_str()), TRUE);
    EXPECT_EQ(Bytes(file), "[a]\nk=2\n; c\n");
}

TEST_F(ProfileWrite, RefusedStringsAndFlushChangeNothing) {
    const std::string original = "[a]\nk=1\n";
    const std::string file = Put("r.ini", original);
    const char* f = file.c_str();
    // Each string would change meaning once written: a line break splits the line, "]" closes the
    // header early, "=" ends the key name, a leading ";" makes a comment and a leading "[" a
    // header. A null section is refused as long as a key or value comes with it.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } refused[] = {
        {"a", "k", "x\ny"},  {"a", "k", "x\r"},       {"a", "k\n", "v"}, {"a]b", "k", "v"},
        {"a\nb", "k", "v"},  {"a", "k=1", "v"},       {"a", ";k", "v"},  {"a", "[k", "v"},
        {nullptr, "k", "v"}, {nullptr, nullptr, "v"},
    };
    for (const auto& r : refused) {
        // Cleared on each pass, so an error code left by the previous case cannot satisfy the
        // check.
        SetLastError(0);
        EXPECT_EQ(WritePrivateProfileStringA(r.section, r.key, r.value, f), FALSE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    // All null is a flush; with nothing cached it returns FALSE as Win32 does.
    EXPECT_EQ(WritePrivateProfileStringA(nullptr, nullptr, nullptr, f), FALSE);
    EXPECT_EQ(WritePrivateProfileStringA(nullptr, nullptr, nullptr, nullptr), FALSE);
    EXPECT_EQ(Bytes(file), original);
    // The folder listing also shows that no helper file is left behind.
    EXPECT_EQ(Listing(), "r.ini\n");
}

TEST_F(ProfileWrite, KeepsPermissionsAndLinks) {
    const std::string file = Put("perm.ini", "[a]\nk=1\n");
    // 0640 differs from the usual 0644 of a new file, so a write that recreates the file without
    // copying its mode is noticed.
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    EXPECT_EQ(WritePrivateProfileStringA("a", "k", "2", file.c_str()), TRUE);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    ASSERT_EQ(symlink(file.c_str(), Path("link.ini").c_str()), 0);
    EXPECT_EQ(WritePrivateProfileStringA("a", "k", "3", Path("link.ini").c_str()), TRUE);
    // A write that put a new file in place of the path would turn the link into a regular file and
    // leave the target at k=2.
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link.ini")));
    EXPECT_EQ(Bytes(file), "[a]\nk=3\n");
    EXPECT_EQ(Listing(), "link.ini\nperm.ini\n");
}

} // namespace
} // namespace profile_test
