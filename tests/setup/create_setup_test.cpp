// create_setup_test.cpp: CreateSetup and DestroySetup through the real module:
// built-in defaults, profiles read from a file, the display's colour limit, the
// Printer fallbacks and the argument edge cases.
#include <cstring>
#include <string>

#include "setup_env.h"
#include "w32/debug.h"

namespace qvtest {
namespace {

// Creates setup records through the module's own entry points and compares the fields with what
// the profile text, the display and the printer should give. Most tests go through FromFile, which
// creates a setup from the fixture file, copies the record and destroys the setup, so the checks
// work on a copy that outlives the handle. The display and printer are read during creation, so a
// test sets them before that call. The sections below each serve a case: complete, nearly empty,
// device-dependent, malformed, and one without a Driver key.
constexpr char kProfiles[] = R"([qorvu]
~Header=Test Profiles
~Mode=Second
~Default Mode=First
First=qorvu.1
Second=qorvu.1

[First]
Driver=qorvu.1
Color Format=219
Resolution Mode=310
X Resolution=150
Y Resolution=120
Size Mode=603
Width=4
Height=3
Compression Mode=228
File Type=332
Color Mode=106
Line Mode=120

[Second]
Driver=qorvu.1
Color Format=222
Resolution Mode=309
Size Mode=602

[Bare]
Driver=qorvu.1

[Printer]
Driver=qorvu.1
Resolution Mode=308
Size Mode=601

[Screen]
Driver=qorvu.1
Resolution Mode=307
Size Mode=600

[Odd]
Driver=a driver tag longer than twenty characters
Width=wide
Height=   7.25in
X Resolution=70000

[NotAProfile]
Color Format=215
)";

class CreateSetupTest : public SetupEnv {
  protected:
    void SetUp() override {
        // The base set-up has to come first, since the path of the profile file is built from
        // root_ afterwards.
        SetupEnv::SetUp();
        LoadFilter();
        file_ = root_ + "/profiles.ini";
        WriteFile(file_, kProfiles);
    }
    // CreateSetup on the fixture file, the record copied out, the setup destroyed.
    qv::SetupRecord FromFile(const char* profile, const char* index = nullptr) {
        const HGLOBAL h = createSetup_(filter_, file_.c_str(), profile, index);
        // EXPECT is used because the function returns a value, which the ASSERT macros do not
        // allow; after a failure here the next lines still run.
        EXPECT_NE(h, 0u);
        const qv::SetupRecord r = Record(h);
        EXPECT_EQ(destroySetup_(h), 0);
        return r;
    }
    std::string file_;
};

TEST_F(CreateSetupTest, NoProfileFileGivesBuiltInDefaults) {
    // Counted before the setup exists and compared after it is destroyed, so a block left
    // allocated by either call fails the test.
    const uint32_t blocks = W32LiveBlocks();
    const HGLOBAL h = createSetup_(filter_, nullptr, nullptr, nullptr);
    ASSERT_NE(h, 0u);
    const qv::SetupRecord r = Record(h);
    EXPECT_STREQ(r.profilePath, "");
    EXPECT_STREQ(r.profileName, "");
    EXPECT_STREQ(r.indexSection, "qorvu");
    EXPECT_STREQ(r.driverTag, "qorvu.1");
    EXPECT_EQ(r.colorFormat, 221u);
    EXPECT_EQ(r.compression, 310u);
    EXPECT_EQ(r.fileType, 331u);
    EXPECT_EQ(r.colorMode, 103u);
    EXPECT_EQ(r.sizeMode, 602u);
    EXPECT_EQ(r.resolutionMode, 309u);
    EXPECT_EQ(r.lineMode, 119u);
    EXPECT_EQ(r.xResolution, 96);
    EXPECT_EQ(r.yResolution, 96);
    EXPECT_DOUBLE_EQ(r.width, 6.67);
    EXPECT_DOUBLE_EQ(r.height, 5.0);
    EXPECT_EQ(r.displayColors, 16777216u); // a 32-bit display counts as 24 bits
    EXPECT_EQ(r.printerPresent, 0u);
    EXPECT_EQ(r.dialogResult, 0u);
    EXPECT_EQ(destroySetup_(h), 0);
    EXPECT_EQ(W32LiveBlocks(), blocks);

    // A named file that exists nowhere also gives the defaults, with an empty path.
    const HGLOBAL missing = createSetup_(filter_, "no-such-profiles.ini", "First", nullptr);
    ASSERT_NE(missing, 0u);
    EXPECT_STREQ(Record(missing).profilePath, "");
    EXPECT_STREQ(Record(missing).driverTag, "qorvu.1");
    destroySetup_(missing);
}

TEST_F(CreateSetupTest, LoadsTheNamedProfileOrTheIndexMode) {
    const qv::SetupRecord first = FromFile("First");
    EXPECT_STREQ(first.profilePath, file_.c_str());
    EXPECT_STREQ(first.profileName, "First");
    EXPECT_STREQ(first.driverTag, "qorvu.1");
    EXPECT_EQ(first.colorFormat, 219u);
    EXPECT_EQ(first.resolutionMode, 310u);
    EXPECT_EQ(first.xResolution, 150);
    EXPECT_EQ(first.yResolution, 120);
    EXPECT_EQ(first.sizeMode, 603u);
    EXPECT_DOUBLE_EQ(first.width, 4.0);
    EXPECT_DOUBLE_EQ(first.height, 3.0);
    EXPECT_EQ(first.compression, 228u);
    EXPECT_EQ(first.fileType, 332u);
    EXPECT_EQ(first.colorMode, 106u);
    EXPECT_EQ(first.lineMode, 120u);

    // A null profile name selects the one under "~Mode". The fixture gives "~Default Mode" a
    // different name, First, so taking the wrong key would be seen.
    const qv::SetupRecord current = FromFile(nullptr); // "~Mode" names Second
    EXPECT_STREQ(current.profileName, "Second");
    EXPECT_EQ(current.colorFormat, 222u);
    EXPECT_EQ(current.resolutionMode, 309u);
}

TEST_F(CreateSetupTest, MissingKeysTakeTheReadDefaults) {
    const qv::SetupRecord r = FromFile("Bare");
    EXPECT_EQ(r.colorMode, 103u);
    EXPECT_EQ(r.sizeMode, 602u);
    EXPECT_EQ(r.colorFormat, 221u);
    // This is the one default that differs from the built-in record: a profile without the key
    // reads 310, while a setup without any profile file has 309.
    EXPECT_EQ(r.resolutionMode, 310u);
    EXPECT_EQ(r.compression, 310u); // no key: no compression
    EXPECT_EQ(r.fileType, 331u);
    EXPECT_EQ(r.lineMode, 119u);
    EXPECT_EQ(r.xResolution, 96);
    EXPECT_EQ(r.yResolution, 96);
    EXPECT_DOUBLE_EQ(r.width, 6.67);
    EXPECT_DOUBLE_EQ(r.height, 5.0);
}

TEST_F(CreateSetupTest, OddValuesAreCutOrReadAsZero) {
    const qv::SetupRecord r = FromFile("Odd");
    // The twentieth character is the blank after "longer", so the cut text ends in a blank.
    EXPECT_STREQ(r.driverTag, "a driver tag longer ");              // 20 characters kept
    EXPECT_DOUBLE_EQ(r.width, 0.0);                                 // "wide" is no number
    EXPECT_DOUBLE_EQ(r.height, 7.25);                               // leading blanks, trailing text
    // 70000 is 65536 + 4464, so 4464 is stored.
    EXPECT_EQ(r.xResolution, static_cast<int16_t>(70000 & 0xFFFF)); // low 16 bits
}

TEST_F(CreateSetupTest, SectionWithoutDriverLoadsNothing) {
    // Names that name no profile keep the zeros of the fresh record.
    for (const char* name : {"", "NotAProfile", "Nowhere"}) {
        SCOPED_TRACE(name);
        const qv::SetupRecord r = FromFile(name);
        EXPECT_STREQ(r.profileName, name);
        EXPECT_STREQ(r.profilePath, file_.c_str());
        EXPECT_STREQ(r.driverTag, "");
        EXPECT_EQ(r.colorFormat, 0u);
        EXPECT_EQ(r.fileType, 0u);
        EXPECT_EQ(r.sizeMode, 0u);
    }
}

TEST_F(CreateSetupTest, IndexSectionNameDefaultsToTheBaseName) {
    // Empty and null are treated alike for the index section, unlike for the profile name.
    EXPECT_STREQ(FromFile("First", "").indexSection, "qorvu");
    EXPECT_STREQ(FromFile("First", nullptr).indexSection, "qorvu");
    EXPECT_STREQ(FromFile("First", "Other List").indexSection, "Other List");
    // The current profile is still read from [qorvu], whatever the index section.
    EXPECT_STREQ(FromFile(nullptr, "Other List").profileName, "Second");
}

TEST_F(CreateSetupTest, LongArgumentsAreCut) {
    const std::string longName(400, 'n');
    const qv::SetupRecord r = FromFile(longName.c_str(), longName.c_str());
    // 259 characters and the NUL fill a field of 260; the rest of the 400 is dropped without an
    // error.
    EXPECT_EQ(std::strlen(r.profileName), 259u);
    EXPECT_EQ(std::strlen(r.indexSection), 259u);
    EXPECT_EQ(std::string(r.profileName), longName.substr(0, 259));

    // This path has 301 characters, more than the record's path field can hold, and the setup is
    // still created.
    const std::string longFile = "/" + std::string(300, 'f');
    const HGLOBAL h = createSetup_(filter_, longFile.c_str(), nullptr, nullptr);
    ASSERT_NE(h, 0u);
    EXPECT_STREQ(Record(h).profilePath, ""); // not found: defaults
    destroySetup_(h);
}

TEST_F(CreateSetupTest, PrinterModesFallBackToScreenWithoutAPrinter) {
    // The text gives width, height, dots per inch and bits per pixel. With 120 dots per inch the
    // size becomes 1024 / 120 = 8.53 by 768 / 120 = 6.4.
    SetDisplay("1024x768@120:24");
    const qv::SetupRecord r = FromFile("Printer");
    EXPECT_EQ(r.printerPresent, 0u);
    // The profile stores 308 and 601; with no printer both are replaced by their screen
    // counterparts, 307 and 600, and the record keeps the replaced values.
    EXPECT_EQ(r.resolutionMode, 307u);
    EXPECT_EQ(r.sizeMode, 600u);
    EXPECT_EQ(r.xResolution, 120);
    EXPECT_EQ(r.yResolution, 120);
    EXPECT_DOUBLE_EQ(r.width, 1024.0 / 120.0);
    EXPECT_DOUBLE_EQ(r.height, 768.0 / 120.0);
}

TEST_F(CreateSetupTest, PrinterAndScreenModesTakeTheDevices) {
    SetDisplay("800x600@72:8");
    // The arguments are the resolution and the page size in dots: 2400 / 300 = 8 and 3000 / 300 =
    // 10.
    SetPrinter(300, 2400, 3000);
    const qv::SetupRecord p = FromFile("Printer");
    EXPECT_EQ(p.printerPresent, 1u);
    EXPECT_EQ(p.resolutionMode, 308u);
    EXPECT_EQ(p.sizeMode, 601u);
    EXPECT_EQ(p.xResolution, 300);
    EXPECT_DOUBLE_EQ(p.width, 8.0);
    EXPECT_DOUBLE_EQ(p.height, 10.0);

    // The printer is still present here, so this also shows that the screen modes take the
    // display's values and not the printer's.
    const qv::SetupRecord s = FromFile("Screen");
    EXPECT_EQ(s.xResolution, 72);
    EXPECT_EQ(s.yResolution, 72);
    EXPECT_DOUBLE_EQ(s.width, 800.0 / 72.0);
    EXPECT_DOUBLE_EQ(s.height, 600.0 / 72.0);
}

TEST_F(CreateSetupTest, NoMemoryForTheRecordGivesANullHandle) {
    W32SetAllocFailure(1);
    // The check does not stop the test on failure, so the next line always switches the allocation
    // failure off again before other code allocates.
    EXPECT_EQ(createSetup_(filter_, file_.c_str(), "First", nullptr), 0u);
    W32SetAllocFailure(0);
}

TEST_F(CreateSetupTest, DestroyingAHandleThatCannotBeLockedFreesNothing) {
    const uint32_t blocks = W32LiveBlocks();
    // The result is 0 for a bad handle as well as for a successful destroy, so the block count is
    // what shows that nothing was freed.
    EXPECT_EQ(destroySetup_(0), 0);
    EXPECT_EQ(destroySetup_(0x7777), 0);
    EXPECT_EQ(W32LiveBlocks(), blocks);
}

// The display's colour count limits the stored colour format.
struct LimitCase {
    const char* display;
    // The colour count the record must report for this display.
    uint32_t colors;
    // The format expected in the record when the profile stores 222, 221, 219 or 215.
    uint32_t from222, from221, from219, from215;
};

class LimitColorFormatTest : public CreateSetupTest,
                             public ::testing::WithParamInterface<LimitCase> {};

TEST_P(LimitColorFormatTest, StoredFormatIsLimitedByTheDisplay) {
    const LimitCase& c = GetParam();
    SetDisplay(c.display);
    const std::pair<uint32_t, uint32_t> rows[] = {
        {222, c.from222}, {221, c.from221}, {219, c.from219}, {215, c.from215}};
    for (const auto& [stored, expected] : rows) {
        SCOPED_TRACE(stored);
        // The whole file is replaced for each row. It has no [qorvu] section, which is enough
        // because the profile is asked for by name.
        WriteFile(file_, "[P]\nDriver=qorvu.1\nColor Format=" + std::to_string(stored) + "\n");
        const qv::SetupRecord r = FromFile("P");
        EXPECT_EQ(r.displayColors, c.colors);
        EXPECT_EQ(r.colorFormat, expected);
    }
    // The built-in default (256 colours) is limited the same way.
    const HGLOBAL h = createSetup_(filter_, nullptr, nullptr, nullptr);
    // Without a profile the format starts as 221, so the same column applies as for a stored 221.
    EXPECT_EQ(Record(h).colorFormat, c.from221);
    destroySetup_(h);
}

// The limit only lowers a format and never raises it. With 16 colours, 222 and 221 both become
// 219, while 219 and 215 stay as they are. 222 survives from 65536 colours up, and a missing
// display reports 0 colours and gets the lowest format, 215, as the 2-colour one does.
INSTANTIATE_TEST_SUITE_P(Displays, LimitColorFormatTest,
                         ::testing::Values(LimitCase{"640x480@96:1", 2, 215, 215, 215, 215},
                                           LimitCase{"640x480@96:4", 16, 219, 219, 219, 215},
                                           LimitCase{"640x480@96:8", 256, 221, 221, 219, 215},
                                           LimitCase{"640x480@96:16", 65536, 222, 221, 219, 215},
                                           LimitCase{"640x480@96:32", 16777216, 222, 221, 219, 215},
                                           LimitCase{"none", 0, 215, 215, 215, 215}));

} // namespace
} // namespace qvtest
