// escape_setup_test.cpp: EscapeSetup through the loaded module: every code's row (what
// it stores, what it refuses, what it reports), the profile-file bytes it writes, and
// number formatting under a locale with a decimal comma.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "setup/setup_record.h"
#include "tests/filter/filter_fixture.h"
#include "w32/debug.h"

namespace {

using namespace qvtest;

// The tests compare the file byte for byte against text built on this, so a change here also
// changes the expected text further down.
const std::string kProfile = "[qorvu]\n~Mode=P\n\n[P]\nDriver=qorvu.1\nColor Format=221\n";

// The settings EscapeSetup reaches, as one comparable value.
struct Settings {
    // The defaulted comparison covers every field, so a request that also disturbs a setting it
    // should leave alone makes the test fail.
    uint32_t colorFormat, compression, resolutionMode, sizeMode, escapeValue;
    int16_t xResolution, yResolution;
    double width, height;
    void* writeCallback;
    bool operator==(const Settings&) const = default;
};

// GoogleTest uses this to print both sides when two Settings differ; without it the failure would
// show raw bytes.
std::ostream& operator<<(std::ostream& os, const Settings& s) {
    return os << "{format " << s.colorFormat << ", compression " << s.compression << ", res "
              << s.xResolution << "x" << s.yResolution << " mode " << s.resolutionMode << ", size "
              << s.width << "x" << s.height << " mode " << s.sizeMode << ", value " << s.escapeValue
              << ", callback " << s.writeCallback << "}";
}

class EscapeSetupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before the module is loaded, so that the Windows folder lies inside this test's own
        // temporary folder.
        setenv("QORVU_WINDIR", (folder_ / "windir").c_str(), 1);
        W32ReloadConfig();
        f_ = LoadFilter(kFilterFile);
        ASSERT_NE(f_.module, 0u);
        ini_ = folder_ / "profiles.ini";
        WriteFile(ini_, kProfile);
        setup_ = f_.createSetup(0, ini_.c_str(), "P", nullptr);
        ASSERT_NE(setup_, 0u);
    }
    // Runs even when an ASSERT in SetUp stopped halfway, hence the checks for zero. The setup goes
    // first because destroySetup is code inside the module that FreeLibrary releases.
    void TearDown() override {
        if (setup_ != 0) {
            f_.destroySetup(setup_);
        }
        if (f_.module != 0) {
            FreeLibrary(f_.module);
        }
    }

    // Returns a copy and unlocks at once, so no lock is held while a request runs. A
    // value-returning function cannot use ASSERT, so a failed lock is recorded and an all-zero
    // value comes back.
    Settings Read() const {
        const auto* r = static_cast<const qv::SetupRecord*>(GlobalLock(setup_));
        EXPECT_NE(r, nullptr);
        if (r == nullptr) {
            return Settings{};
        }
        // The values are matched by position and must follow the order in which Settings declares
        // its fields.
        const Settings s{r->colorFormat,    r->compression,
                         r->resolutionMode, r->sizeMode,
                         r->escapeValue,    r->xResolution,
                         r->yResolution,    r->width,
                         r->height,         reinterpret_cast<void*>(r->writeCallback)};
        GlobalUnlock(setup_);
        return s;
    }

    // The input travels as an integer because its meaning depends on the code: most codes take an
    // address there, while 25 and 81 take the value itself. Tests of those two call escapeSetup
    // directly.
    int32_t Escape(int32_t code, int32_t size, const void* input, void* output = nullptr,
                   int32_t flag = 0) const {
        return f_.escapeSetup(setup_, code, size, reinterpret_cast<intptr_t>(input), output, flag);
    }

    std::string Key(const char* key) const {
        char value[MAX_PATH] = {};
        // The default "(none)" tells a key that is absent from one that is present but empty.
        GetPrivateProfileStringA("P", key, "(none)", value, MAX_PATH, ini_.c_str());
        return value;
    }

    TempFolder folder_;
    FilterProcs f_;
    std::string ini_;
    HGLOBAL setup_ = 0;
};

// Codes 9 to 14 with the profile flag: the field stored and the text written, or a
// refusal that changes neither the record nor a byte of the file.
TEST_F(EscapeSetupTest, StoringCodesStoreValidValuesAndWriteThemWhenAsked) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        int32_t code, size;
        uint32_t u32; // the input for codes 9 to 12
        // The file gets three significant digits while the record keeps the full value: 6.666 is
        // stored as it is and written as 6.67, and 0.03125 is written as 0.0312.
        double f64;   // the input for codes 13 and 14
        bool ok;
        const char* key;
        const char* text; // written under key
        // Changes a copy of the settings read before the call, so a row names only the field it
        // expects to move. Null in refused rows, where it is not called.
        void (*expect)(Settings&);
    } rows[] = {
        {9, 4, 140, 0, true, "Color Format", "215", [](Settings& s) { s.colorFormat = 215; }},
        {9, 4, 144, 0, true, "Color Format", "219", [](Settings& s) { s.colorFormat = 219; }},
        {9, 4, 145, 0, true, "Color Format", "221", [](Settings& s) { s.colorFormat = 221; }},
        {9, 4, 146, 0, true, "Color Format", "222", [](Settings& s) { s.colorFormat = 222; }},
        {9, 4, 141, 0, false, nullptr, nullptr, nullptr},
        {9, 4, 142, 0, false, nullptr, nullptr, nullptr},
        {9, 4, 143, 0, false, nullptr, nullptr, nullptr},
        {9, 4, 221, 0, false, nullptr, nullptr, nullptr}, // a control id is no input value
        {9, 8, 146, 0, false, nullptr, nullptr, nullptr},
        {10, 4, 150, 0, true, "Compression Mode", "224", [](Settings& s) { s.compression = 224; }},
        {10, 4, 168, 0, true, "Compression Mode", "228", [](Settings& s) { s.compression = 228; }},
        {10, 4, 151, 0, false, nullptr, nullptr, nullptr},
        {10, 0, 168, 0, false, nullptr, nullptr, nullptr},
        {11, 4, 70000, 0, true, "X Resolution", "70000", [](Settings& s) { s.xResolution = 4464; }},
        {12, 4, 300, 0, true, "Y Resolution", "300", [](Settings& s) { s.yResolution = 300; }},
        {12, 4, 0xFFFFFFFFu, 0, true, "Y Resolution", "-1",
         [](Settings& s) { s.yResolution = -1; }},
        {11, 2, 300, 0, false, nullptr, nullptr, nullptr},
        {13, 8, 0, 0.03125, true, "Width", "0.0312", [](Settings& s) { s.width = 0.03125; }},
        {13, 8, 0, 22.0, true, "Width", "22", [](Settings& s) { s.width = 22.0; }},
        {13, 8, 0, 6.666, true, "Width", "6.67", [](Settings& s) { s.width = 6.666; }},
        {13, 8, 0, 22.5, false, nullptr, nullptr, nullptr},
        {13, 8, 0, 0.03, false, nullptr, nullptr, nullptr},
        {13, 8, 0, -1.0, false, nullptr, nullptr, nullptr},
        {13, 8, 0, nan, false, nullptr, nullptr, nullptr},
        {13, 4, 0, 5.0, false, nullptr, nullptr, nullptr},
        {14, 8, 0, 6.67, true, "Height", "6.67", [](Settings& s) { s.height = 6.67; }},
        {14, 8, 0, 5.0, true, "Height", "5", [](Settings& s) { s.height = 5.0; }},
        {14, 8, 0, 1e300, false, nullptr, nullptr, nullptr},
    };
    // The rows share one setup and one file, and each starts from what the previous row left. Its
    // expectation is therefore built from a fresh reading, not from fixed values.
    for (const auto& row : rows) {
        SCOPED_TRACE("code " + std::to_string(row.code) + " size " + std::to_string(row.size) +
                     " value " + std::to_string(row.code >= 13 ? row.f64 : row.u32));
        const Settings before = Read();
        const std::string fileBefore = ReadFile(ini_);
        // Codes 13 and 14 read an 8-byte double and the lower codes a 4-byte integer, so the
        // address must be that of the matching member.
        const void* input = row.code >= 13 ? static_cast<const void*>(&row.f64)
                                           : static_cast<const void*>(&row.u32);
        EXPECT_EQ(Escape(row.code, row.size, input, nullptr, 1), row.ok ? 0 : -1);
        Settings expected = before;
        if (row.ok) {
            // Resolutions are cut to 16 bits in the record but not in the file: 70000 is stored as
            // 70000 - 65536 = 4464 and written as 70000. Likewise 0xFFFFFFFF is stored as -1, and
            // is written as -1 too.
            row.expect(expected);
            EXPECT_EQ(Key(row.key), row.text);
        } else {
            EXPECT_EQ(ReadFile(ini_), fileBefore);
        }
        EXPECT_EQ(Read(), expected);
    }
}

// Same requests with the flag left at 0: the record changes and the file stays byte for byte the
// same.
TEST_F(EscapeSetupTest, WithoutTheFlagNothingIsWritten) {
    const std::string before = ReadFile(ini_);
    const uint32_t format = 146, x = 300;
    const double width = 3.5;
    EXPECT_EQ(Escape(9, 4, &format), 0);
    EXPECT_EQ(Escape(11, 4, &x), 0);
    EXPECT_EQ(Escape(13, 8, &width), 0);
    EXPECT_EQ(Read().colorFormat, 222u);
    EXPECT_EQ(Read().xResolution, 300);
    EXPECT_EQ(Read().width, 3.5);
    EXPECT_EQ(ReadFile(ini_), before);
}

TEST_F(EscapeSetupTest, TheProfileFileGetsTheFormattedValuesUnderItsKeys) {
    const uint32_t format = 144, compression = 168, x = 70000, y = 150;
    const double width = 6.67, height = 5.0;
    EXPECT_EQ(Escape(9, 4, &format, nullptr, 1), 0);
    EXPECT_EQ(Escape(10, 4, &compression, nullptr, 1), 0);
    EXPECT_EQ(Escape(11, 4, &x, nullptr, 1), 0);
    EXPECT_EQ(Escape(12, 4, &y, nullptr, 1), 0);
    EXPECT_EQ(Escape(13, 8, &width, nullptr, 1), 0);
    EXPECT_EQ(Escape(14, 8, &height, nullptr, 1), 0);
    // An existing key is replaced where it stands, so Color Format keeps its line; new keys are
    // added to the end of the section in the order of the requests.
    EXPECT_EQ(ReadFile(ini_), "[qorvu]\n~Mode=P\n\n[P]\nDriver=qorvu.1\nColor Format=219\n"
                              "Compression Mode=228\nX Resolution=70000\nY Resolution=150\n"
                              "Width=6.67\nHeight=5\n");
}

// A profile write that fails fails the request: the record keeps its old value, the
// file keeps every byte, and GetLastError says why. A read-only file, and a file
// size limit standing in for a full disk (SIGXFSZ ignored, so the write gets EFBIG).
TEST_F(EscapeSetupTest, AFailedProfileWriteFailsAndChangesNothing) {
    const uint32_t format = 146, compression = 168, x = 300;
    const double width = 3.5;
    const struct {
        int32_t code, size;
        // Points to the locals above, which several requests share: x serves both resolutions,
        // width both sizes.
        const void* input;
    } requests[] = {{9, 4, &format}, {10, 4, &compression}, {11, 4, &x},
                    {12, 4, &x},     {13, 8, &width},       {14, 8, &width}};
    const struct {
        const char* name;
        DWORD error;
        // fault makes writing to the file fail and mend undoes it. Both are plain function
        // pointers, so the lambdas cannot capture and get the path as an argument.
        void (*fault)(const std::string& file);
        void (*mend)(const std::string& file);
    } faults[] = {
        {"read-only file", ERROR_ACCESS_DENIED,
         [](const std::string& f) {
             std::filesystem::permissions(f, std::filesystem::perms::owner_read |
                                                 std::filesystem::perms::group_read);
         },
         [](const std::string& f) {
             std::filesystem::permissions(f, std::filesystem::perms::owner_all);
         }},
        {"full disk", ERROR_DISK_FULL,
         [](const std::string& f) {
             // By default this signal ends the process, which would take the whole test run with
             // it.
             signal(SIGXFSZ, SIG_IGN);
             // One byte less than the file already holds, so writing it out again at full length
             // cannot succeed. Only the soft limit is lowered; the hard limit stays unlimited so
             // that mend can raise the soft one again.
             const rlimit limit{std::filesystem::file_size(f) - 1, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &limit);
         },
         [](const std::string&) {
             // The limit applies to every file the process writes, so it must be lifted before the
             // test rewrites the profile.
             const rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
             setrlimit(RLIMIT_FSIZE, &limit);
             signal(SIGXFSZ, SIG_DFL);
         }},
    };
    for (const auto& fault : faults) {
        for (const auto& r : requests) {
            SCOPED_TRACE(std::string(fault.name) + ", code " + std::to_string(r.code));
            const Settings before = Read();
            const std::string bytes = ReadFile(ini_);
            fault.fault(ini_);
            // The order matters: the error is cleared right before the call and read right after
            // it, before mend makes system calls of its own. The fault is in force for this one
            // request only.
            SetLastError(0);
            const int32_t result = Escape(r.code, r.size, r.input, nullptr, 1);
            const DWORD error = GetLastError();
            fault.mend(ini_);
            EXPECT_EQ(result, -1);
            EXPECT_EQ(error, fault.error);
            EXPECT_EQ(Read(), before);
            EXPECT_EQ(ReadFile(ini_), bytes);
            EXPECT_EQ(Escape(r.code, r.size, r.input), 0); // without the flag it still stores
            EXPECT_EQ(ReadFile(ini_), bytes);
            // Back to the starting text, so keys saved in earlier rounds do not pile up: the next
            // round begins with the profile plus at most the one key saved below.
            WriteFile(ini_, kProfile);
            EXPECT_EQ(Escape(r.code, r.size, r.input, nullptr, 1), 0); // and saves when it can
        }
    }
    EXPECT_EQ(Read().colorFormat, 222u);
}

TEST_F(EscapeSetupTest, ASetupWithoutAProfileFileStoresButWritesNothing) {
    const std::string missing = folder_ / "none.ini";
    // Creating a setup from a file that does not exist still succeeds; the record then holds an
    // empty profile path, which is checked below.
    const HGLOBAL setup = f_.createSetup(0, missing.c_str(), "P", nullptr);
    ASSERT_NE(setup, 0u);
    // Counts everything below the temporary folder, so a profile written under some other name or
    // in a subfolder is noticed too, not only one at the missing path.
    const auto entries = [this] {
        size_t n = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder_.path())) {
            (void)e;
            ++n;
        }
        return n;
    };
    const size_t before = entries();
    const uint32_t format = 144;
    EXPECT_EQ(f_.escapeSetup(setup, 9, 4, reinterpret_cast<intptr_t>(&format), nullptr, 1), 0);
    const auto* record = static_cast<const qv::SetupRecord*>(GlobalLock(setup));
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->profilePath, "");
    EXPECT_EQ(record->colorFormat, 219u);
    GlobalUnlock(setup);
    EXPECT_EQ(entries(), before);
    EXPECT_FALSE(std::filesystem::exists(missing));
    f_.destroySetup(setup);
}

// Switches LC_NUMERIC to a locale with a decimal comma: an installed one, else one
// compiled with localedef into folder. False when neither is possible.
bool UseCommaLocale(const std::string& folder) {
    // A failed setlocale returns null and leaves the locale as it was, so the names can simply be
    // tried in turn.
    for (const char* n : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, n) != nullptr) {
            return true;
        }
    }
    const std::string command =
        "localedef -i de_DE -f UTF-8 " + folder + "/de_DE.UTF-8 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        return false;
    }
    // The C library looks for locales in this folder from now on. The variable and the locale both
    // outlast this function, so the caller has to reset them.
    setenv("LOCPATH", folder.c_str(), 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST_F(EscapeSetupTest, InchesAreWrittenWithAPointUnderAnyLocale) {
    // Kept apart from the fixture's folder; it must live until the locale is switched back, since
    // the compiled locale may be in it.
    TempFolder locales;
    const bool comma = UseCommaLocale(locales.path());
    if (comma) {
        char printed[16];
        // Proves that the comma is really in force; otherwise the rows below would pass without
        // testing anything.
        std::snprintf(printed, sizeof printed, "%.3g", 6.67);
        EXPECT_STREQ(printed, "6,67"); // the C library follows the locale
        const struct {
            int32_t code;
            double value;
            const char* key;
            const char* text;
        } rows[] = {{13, 6.67, "Width", "6.67"},
                    {14, 5.0, "Height", "5"},
                    {13, 22.0, "Width", "22"},
                    {14, 0.5, "Height", "0.5"}};
        for (const auto& row : rows) {
            EXPECT_EQ(Escape(row.code, 8, &row.value, nullptr, 1), 0);
            EXPECT_EQ(Key(row.key), row.text) << row.value;
        }
    }
    // Done before the skip, which returns from the test at once. The locale belongs to the whole
    // process and would otherwise carry over into later tests.
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    if (!comma) {
        GTEST_SKIP() << "no locale with a decimal comma is installed and localedef failed";
    }
}

TEST_F(EscapeSetupTest, ModeCodesStoreKnownValuesAndIgnoreTheRest) {
    const struct {
        int32_t code, size;
        uint32_t value;
        // Inputs 0 to 3 map to 307 to 310 for code 18 and to 600 to 603 for code 19. Other values
        // and wrong sizes change nothing.
        uint32_t resolutionMode, sizeMode; // afterwards; 0: unchanged
    } rows[] = {
        {18, 4, 0, 307, 0}, {18, 4, 1, 308, 0}, {18, 4, 2, 309, 0}, {18, 4, 3, 310, 0},
        {18, 4, 7, 0, 0},   {18, 8, 1, 0, 0},   {19, 4, 0, 0, 600}, {19, 4, 1, 0, 601},
        {19, 4, 2, 0, 602}, {19, 4, 3, 0, 603}, {19, 4, 4, 0, 0},   {19, 2, 1, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("code " + std::to_string(row.code) + " size " + std::to_string(row.size) +
                     " value " + std::to_string(row.value));
        const std::string fileBefore = ReadFile(ini_);
        // Starts from the current settings, so an ignored row must keep what the row before it
        // stored: after input 3 has set 310, input 7 has to leave 310 in place.
        Settings expected = Read();
        if (row.resolutionMode != 0) {
            expected.resolutionMode = row.resolutionMode;
        }
        if (row.sizeMode != 0) {
            expected.sizeMode = row.sizeMode;
        }
        // Ignored values are answered with 0 too, unlike codes 9 to 14, which refuse a bad value
        // with -1.
        EXPECT_EQ(Escape(row.code, row.size, &row.value, nullptr, 1), 0);
        EXPECT_EQ(Read(), expected);
        EXPECT_EQ(ReadFile(ini_), fileBefore); // modes never reach the file
    }
    EXPECT_EQ(Escape(18, 4, nullptr), 0); // no input: nothing to store, no failure
}

TEST_F(EscapeSetupTest, QueriesReportResolutionSizeAndValue) {
    // The low 16 bits are 0xFFFB, which is -5 as a signed 16-bit number.
    const uint32_t x = 200, y = 0xFFFFFFFBu; // y keeps -5
    const double width = 4.25, height = 3.0;
    ASSERT_EQ(Escape(11, 4, &x), 0);
    ASSERT_EQ(Escape(12, 4, &y), 0);
    ASSERT_EQ(Escape(13, 8, &width), 0);
    ASSERT_EQ(Escape(14, 8, &height), 0);

    // What the queries report depends on the mode. With 2 they give zeros although the record
    // holds 200 and -5; with 3 they give the stored numbers.
    const uint32_t source = 2, explicitMode = 3;
    int32_t resolution[3] = {111, 111, 111}; // the third catches an overrun
    ASSERT_EQ(Escape(18, 4, &source), 0);
    // The starting value 111 shows that the zeros are really written and not just left over. The
    // size argument plays no part in a query, so -7 is accepted.
    EXPECT_EQ(Escape(16, -7, nullptr, resolution), 0);
    EXPECT_EQ(resolution[0], 0);
    EXPECT_EQ(resolution[1], 0);
    ASSERT_EQ(Escape(18, 4, &explicitMode), 0);
    EXPECT_EQ(Escape(16, 0, nullptr, resolution), 0);
    EXPECT_EQ(resolution[0], 200);
    EXPECT_EQ(resolution[1], -5); // sign-extended
    EXPECT_EQ(resolution[2], 111);

    // Same scheme for the size: the 9s reveal whether both zeros are written, and the third must
    // survive.
    double size[3] = {9, 9, 9};
    ASSERT_EQ(Escape(19, 4, &source), 0);
    EXPECT_EQ(Escape(17, 123, nullptr, size), 0);
    EXPECT_EQ(size[0], 0.0);
    EXPECT_EQ(size[1], 0.0);
    ASSERT_EQ(Escape(19, 4, &explicitMode), 0);
    EXPECT_EQ(Escape(17, 0, nullptr, size), 0);
    EXPECT_EQ(size[0], 4.25);
    EXPECT_EQ(size[1], 3.0);
    EXPECT_EQ(size[2], 9.0);

    uint32_t value[2] = {0, 77};
    // Code 25 takes the number itself in the input argument, not an address, and accepts it
    // whatever the size says.
    EXPECT_EQ(f_.escapeSetup(setup_, 25, 99, 1234, nullptr, 1), 0);
    EXPECT_EQ(Escape(26, 0, nullptr, value), 0);
    EXPECT_EQ(value[0], 1234u);
    EXPECT_EQ(value[1], 77u);
    EXPECT_EQ(Read().escapeValue, 1234u);

    // A query without an output area fails.
    EXPECT_EQ(Escape(16, 0, nullptr, nullptr), -1);
    EXPECT_EQ(Escape(17, 0, nullptr, nullptr), -1);
    EXPECT_EQ(Escape(26, 0, nullptr, nullptr), -1);
}

// Only its address is used here, as a recognisable value to store and read back; the test does not
// call it.
int32_t WINAPI SomeCallback(uintptr_t, const void*, uint32_t count) {
    return static_cast<int32_t>(count);
}

TEST_F(EscapeSetupTest, HostValuesAreKeptInTheRecordOnly) {
    const std::string fileBefore = ReadFile(ini_);
    EXPECT_EQ(f_.escapeSetup(setup_, 81, 0, reinterpret_cast<intptr_t>(SomeCallback), nullptr, 1),
              0);
    EXPECT_EQ(Read().writeCallback, reinterpret_cast<void*>(SomeCallback));
    EXPECT_EQ(f_.escapeSetup(setup_, 25, 4, 0x7FFFFFFF, nullptr, 1), 0);
    EXPECT_EQ(Read().escapeValue, 0x7FFFFFFFu);
    // Zero is a valid input for code 81 and clears the callback stored above.
    EXPECT_EQ(f_.escapeSetup(setup_, 81, 4, 0, nullptr, 1), 0);
    EXPECT_EQ(Read().writeCallback, nullptr);
    EXPECT_EQ(ReadFile(ini_), fileBefore);
}

TEST_F(EscapeSetupTest, UnknownCodesAndHandlesFail) {
    const uint32_t value = 1;
    const Settings before = Read();
    // Mostly the direct neighbours of known codes, such as 8 below 9, 15 between 14 and 16, and 80
    // and 82 around 81, so a range check that is off by one shows up.
    for (int32_t code : {15, 0, 8, 20, 24, 27, 80, 82, -1}) {
        EXPECT_EQ(Escape(code, 4, &value, nullptr, 1), -1) << code;
    }
    EXPECT_EQ(Read(), before);
    EXPECT_EQ(f_.escapeSetup(0, 25, 0, 5, nullptr, 0), -1);
    // A handle that was valid once and has been destroyed must be refused like the zero handle
    // above.
    const HGLOBAL stale = f_.createSetup(0, ini_.c_str(), "P", nullptr);
    f_.destroySetup(stale);
    EXPECT_EQ(f_.escapeSetup(stale, 25, 0, 5, nullptr, 0), -1);
    EXPECT_EQ(Escape(9, 4, nullptr, nullptr, 1), -1); // a size without a value
    EXPECT_EQ(Read(), before);
    // The failed calls count here as well: a refusal that returned without unlocking would leave
    // the lock count above zero.
    EXPECT_EQ(GlobalFlags(setup_) & GMEM_LOCKCOUNT, 0u); // every call unlocked again
}

} // namespace
