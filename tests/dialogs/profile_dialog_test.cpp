// profile_dialog_test.cpp: the profile dialog played through the scripted front end
// on the real module and a real profile file: the compression group, the display and
// printer limits, stored ids without a button, what is written when, SaveProfile's
// device and typed values, switching and deleting profiles, and Cancel.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "profiles_fixture.h"

namespace qvtest {
namespace {

// Drives the profile dialog by control id and checks the outcome in three places: the controls
// during the script, the setup record and the profile file after it. While the dialog is open the
// record's profilePath names a working copy; OK brings its changes to the real file and Cancel
// drops them. Setting buttons write to the copy at once, whereas resolution and size wait for OK
// or a switch of profile. Tests with several cases that save therefore write the file afresh for
// each case.
constexpr const char* kBadFieldMessage = "Enter a resolution from 1 to 32767 pels per inch and a "
                                         "width and height from 0.03125 to 22 inches.";

// Starts a test from the same profiles; the base SetUp goes first because WriteProfiles needs the
// environment it prepares.
class ProfileDialogTest : public DialogEnv {
  protected:
    void SetUp() override {
        DialogEnv::SetUp();
        WriteProfiles(TestProfiles());
    }
};

// Builds one script line, for example "expect disabled 228" for false and 228.
std::string Enabled(bool on, int id) {
    return std::string(on ? "expect enabled " : "expect disabled ") + std::to_string(id);
}

// A profile, the buttons clicked in order, and the outcome. The group's state and the record are
// held separately because they can disagree: after 222 then 221 the group is enabled but the
// record says 224.
struct CompressionCase {
    const char* profile;
    std::vector<int> clicks;
    bool groupEnabled;
    uint32_t compression; // the record's, after OK
};

TEST_F(ProfileDialogTest, CompressionGroupOnlyFor16And256ColorWindowsBitmaps) {
    // The group needs both file type 331 and format 219 or 221. In {222, 332, 331} the file type
    // is right again at the end, but the format is still 222, so the group stays disabled.
    const CompressionCase cases[] = {
        {"Base", {}, true, 228},
        {"Base", {222}, false, 224},
        {"Base", {215}, false, 224},
        {"Base", {221}, true, 228},
        {"Base", {332}, false, 224},
        {"Base", {332, 219}, false, 224}, // 16 colors while OS/2: still disabled
        {"Base", {222, 221}, true, 224},  // enabled again; the record stays None
        {"Base", {332, 331}, true, 224},
        {"Base", {222, 332, 331}, false, 224},
        {"OS2 Sixteen", {}, false, 224},
        {"OS2 Sixteen", {331}, true, 224},
    };
    for (const CompressionCase& c : cases) {
        std::string trace = c.profile;
        std::string script;
        for (const int id : c.clicks) {
            script += "click " + std::to_string(id) + "\n";
            trace += " " + std::to_string(id);
        }
        SCOPED_TRACE(trace);
        // The OK of the case before has saved its clicks, so without a new file this case would
        // start from them.
        WriteProfiles(TestProfiles());
        for (const int id : {223, 224, 228}) {
            script += Enabled(c.groupEnabled, id) + "\n";
        }
        // Disabling changes the record only: the check mark and the file keep RLE.
        script += "expect checked 228\nclick 1\n";
        const HGLOBAL setup = NewSetup(c.profile);
        EXPECT_EQ(Edit(setup, script), 1);
        EXPECT_EQ(Record(setup).compression, c.compression);
        // The file keeps 228 even where the record has 224, so RLE comes back when the profile is
        // next opened with a fitting format.
        EXPECT_NE(SectionText(ReadFile(profilePath_), c.profile).find("Compression Mode=228\r\n"),
                  std::string::npos);
    }
}

TEST_F(ProfileDialogTest, SettingButtonsWriteAtOnceResolutionAndSizeOnlyWhenSaved) {
    // Static because the callback is a plain function without captures, and a local struct's
    // members can use only static variables of the enclosing function.
    static std::string workingCopy; // the working copy's [Base] when Help was pressed
    static HGLOBAL theSetup = 0;
    struct Snapshot {
        static int32_t WINAPI Take(HWND, int32_t code, int32_t, intptr_t) {
            if (code == 258) {
                // Reads the path from the record during the dialog, when it names the working copy
                // and not profilePath_.
                workingCopy = SectionText(ReadFile(Record(theSetup).profilePath), "Base");
            }
            return 0;
        }
    };
    const std::string before = ReadFile(profilePath_);
    // Set before Edit runs, since the callback reads it in the middle of the script.
    theSetup = NewSetup();
    // 224 is clicked while the compression group is still enabled; 222 and 332 would disable it.
    // Help (113) then takes the snapshot, and Escape ends with 2.
    EXPECT_EQ(Edit(theSetup,
                   Script({"click 224", "click 104", "click 222", "click 332", "click 307",
                           "click 600", "click 113", "key escape"}),
                   Snapshot::Take),
              2);
    // The four setting buttons are already in the copy, but 307 and 600 are not: the modes still
    // read 310 and 603 because nothing has saved resolution and size yet.
    EXPECT_EQ(workingCopy,
              Crlf({"[Base]", "Driver=qorvu.1", "File Type=332", "Compression Mode=224",
                    "Color Format=222", "Color Mode=104", "Resolution Mode=310", "X Resolution=150",
                    "Y Resolution=120", "Size Mode=603", "Width=4.5", "Height=3", ""}));
    EXPECT_EQ(ReadFile(profilePath_), before);
}

// The enabled flags run parallel to the ids array in the test, so the two orders must be changed
// together.
struct DisplayCase {
    const char* display;
    bool enabled[4]; // 215, 219, 221, 222
};

TEST_F(ProfileDialogTest, DisplayLimitsTheColorFormats) {
    // The number after the colon is the color depth: 4 allows 16 colors (219), 8 adds 256 colors
    // (221), and 16 is already enough for 222. Without a display only 215 is left, as at depth 1.
    const DisplayCase cases[] = {
        {"800x600@96:1", {true, false, false, false}}, {"800x600@96:4", {true, true, false, false}},
        {"800x600@96:8", {true, true, true, false}},   {"800x600@96:16", {true, true, true, true}},
        {"800x600@96:32", {true, true, true, true}},   {"none", {true, false, false, false}},
    };
    const int ids[4] = {215, 219, 221, 222};
    for (const DisplayCase& c : cases) {
        SCOPED_TRACE(c.display);
        // Set before Edit, because the buttons are enabled for the display found when the dialog
        // opens.
        SetDisplay(c.display);
        std::string script;
        for (int i = 0; i < 4; ++i) {
            script += Enabled(c.enabled[i], ids[i]) + "\n";
        }
        EXPECT_EQ(Edit(NewSetup(), script + "key escape\n"), 2);
    }
}

TEST_F(ProfileDialogTest, PrinterButtonsNeedADefaultPrinter) {
    // Runs before any SetPrinter call, so 308 and 601 are disabled while their screen counterparts
    // 307 and 600 stay available.
    EXPECT_EQ(Edit(NewSetup(), Script({Enabled(false, 308), Enabled(false, 601), Enabled(true, 307),
                                       Enabled(true, 600), "key escape"})),
              2);
    SetPrinter(300, 2400, 3150);
    EXPECT_EQ(Edit(NewSetup(), Script({Enabled(true, 308), Enabled(true, 601), "key escape"})), 2);
}

TEST_F(ProfileDialogTest, StoredResolutionWithoutAButtonOpensAsSource) {
    const HGLOBAL setup = NewSetup("Three Hundred");
    // The stored 300 reaches the record unchanged; only the dialog turns it into 309.
    EXPECT_EQ(Record(setup).resolutionMode, 300u);
    EXPECT_EQ(Edit(setup, Script({"expect checked 309", "expect unchecked 307",
                                  "expect unchecked 308", "expect unchecked 310",
                                  "expect disabled 311", "expect text 311 72", "click 1"})),
              1);
    const qv::SetupRecord r = Record(setup);
    // OK replaces the stored mode in the record and in the file, but the record's 72 is the
    // profile's own value.
    EXPECT_EQ(r.resolutionMode, 309u);
    EXPECT_EQ(r.xResolution, 72);
    const std::string section = SectionText(ReadFile(profilePath_), "Three Hundred");
    EXPECT_NE(section.find("Resolution Mode=309\r\n"), std::string::npos) << section;
}

// The record and the file are expected separately, because device and Source modes give the record
// numbers that are not written to the profile.
struct SaveCase {
    const char* name;
    // True gives this case a default printer, without which 308 and 601 are disabled.
    bool printer;
    std::vector<std::string> actions;
    // Resolution and size in the record after OK.
    int16_t x, y;
    double width, height;
    std::vector<std::string> keys; // of [Base] after OK, from "Resolution Mode" on
};

TEST_F(ProfileDialogTest, SaveProfileTakesDeviceValuesOrTheTypedOnes) {
    // In the screen and printer cases only the modes change in the file, and 150 by 120 and 4.5 by
    // 3 stay for a later return to explicit values. The source case types before it clicks 309 and
    // 602, because those modes disable the fields.
    const SaveCase cases[] = {
        {"screen",
         false,
         {"click 307", "click 600"},
         96,
         96,
         20.0,
         11.25,
         {"Resolution Mode=307", "X Resolution=150", "Y Resolution=120", "Size Mode=600",
          "Width=4.5", "Height=3"}},
        {"printer",
         true,
         {"click 308", "click 601"},
         300,
         300,
         8.0,
         10.5,
         {"Resolution Mode=308", "X Resolution=150", "Y Resolution=120", "Size Mode=601",
          "Width=4.5", "Height=3"}},
        // Source reads the (disabled) fields but writes only the modes; no number gives 0.
        {"source",
         false,
         {"type 311 abc", "type 313 72", "type 321 2.5", "type 323 x", "click 309", "click 602"},
         0,
         72,
         2.5,
         0.0,
         {"Resolution Mode=309", "X Resolution=150", "Y Resolution=120", "Size Mode=602",
          "Width=4.5", "Height=3"}},
        // Explicit: the limits a setup takes are saved, "%g" for the inches.
        {"explicit",
         false,
         {"type 311 32767", "type 313 1", "type 321 22", "type 323 \" 0.03125 \""},
         32767,
         1,
         22.0,
         0.03125,
         {"Resolution Mode=310", "X Resolution=32767", "Y Resolution=1", "Size Mode=603",
          "Width=22", "Height=0.03125"}},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteProfiles(TestProfiles());
        if (c.printer) {
            // 300 ppi with 2400 by 3150 pixels gives the 8 by 10.5 inches expected: 2400 / 300 and
            // 3150 / 300.
            SetPrinter(300, 2400, 3150);
        }
        std::string script;
        for (const std::string& a : c.actions) {
            script += a + "\n";
        }
        const HGLOBAL setup = NewSetup("Base");
        EXPECT_EQ(Edit(setup, script + "click 1\n"), 1);
        const qv::SetupRecord r = Record(setup);
        EXPECT_EQ(r.xResolution, c.x);
        EXPECT_EQ(r.yResolution, c.y);
        EXPECT_DOUBLE_EQ(r.width, c.width);
        EXPECT_DOUBLE_EQ(r.height, c.height);
        // These lines are the same in all cases, since no case clicks a file type, compression or
        // color button.
        std::vector<std::string> lines = {"[Base]",           "Driver=qorvu.1",
                                          "File Type=331",    "Compression Mode=228",
                                          "Color Format=219", "Color Mode=103"};
        lines.insert(lines.end(), c.keys.begin(), c.keys.end());
        // SectionText includes the blank line that separates [Base] from the next section.
        lines.push_back("");
        EXPECT_EQ(SectionText(ReadFile(profilePath_), "Base"), Crlf(lines));
    }
}

// The text is put in quotes in the script, so an empty value and one with a space inside can be
// typed.
struct BadFieldCase {
    int field;
    const char* text;
};

// OK with an explicit value that a setup cannot take: a message, the focus on the
// field, the dialog still open; the Cancel that follows leaves the file as it was.
TEST_F(ProfileDialogTest, OkRefusesTypedValuesASetupCannotTake) {
    // The limits are tried just outside: 0.03 is below 0.03125 and 22.5 is above 22. "5x" and "12
    // 5" start with a valid number, so the whole text has to be checked. Spaces around a number
    // are allowed, as the explicit case above shows.
    const BadFieldCase cases[] = {
        {311, "abc"},  {311, "99999"}, {311, "-3"},  {313, "1e9"},   {313, "0"},
        {313, ""},     {321, "abc"},   {321, "-3"},  {321, "1e9"},   {321, "0.03"},
        {323, "22.5"}, {323, "5x"},    {323, "nan"}, {321, "99999"}, {311, "12 5"},
    };
    const std::string before = ReadFile(profilePath_);
    for (const BadFieldCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + c.text);
        const HGLOBAL setup = NewSetup("Base");
        // Also types a good value into the other pair, so that a refused OK is seen to save
        // nothing at all: a bad 311 goes with width 2, a bad 321 with x resolution 200.
        const std::string other = c.field == 311 || c.field == 313 ? "type 321 2" : "type 311 200";
        EXPECT_EQ(
            Edit(setup, Script({other, "type " + std::to_string(c.field) + " \"" + c.text + "\"",
                                "click 1", "expect dialog MessageBox",
                                "expect message " + std::string(kBadFieldMessage), "answer ok",
                                "expect dialog PROFILE", "expect focus " + std::to_string(c.field),
                                "key escape"})),
            2);
        EXPECT_EQ(ReadFile(profilePath_), before);
        // Base's own 150 and 4.5 show that neither the bad value nor the good one typed beside it
        // got into the record.
        EXPECT_EQ(Record(setup).xResolution, 150);
        EXPECT_DOUBLE_EQ(Record(setup).width, 4.5);
        // The working copy must be gone from the temporary directory after Cancel.
        EXPECT_TRUE(TempEntries().empty());
    }
}

// After the message the value can be mended and OK saves it; the first bad field of
// x, y, width, height gets the focus.
TEST_F(ProfileDialogTest, OkAfterMendingTheFieldSaves) {
    const HGLOBAL setup = NewSetup("Base");
    // The height is spoiled first and y second, yet the first message puts the focus on 313, so
    // the order of checking counts and not the order of typing. With y mended to 300, the second
    // OK stops at 323.
    EXPECT_EQ(Edit(setup, Script({"type 323 0", "type 313 40000", "click 1", "answer ok",
                                  "expect focus 313", "type 313 300", "click 1", "answer ok",
                                  "expect focus 323", "type 323 2.5", "click 1"})),
              1);
    const qv::SetupRecord r = Record(setup);
    EXPECT_EQ(r.yResolution, 300);
    EXPECT_DOUBLE_EQ(r.height, 2.5);
    const std::string section = SectionText(ReadFile(profilePath_), "Base");
    // One search over adjacent keys also shows that the untouched width between them is still 4.5.
    EXPECT_NE(section.find("Y Resolution=300\r\nSize Mode=603\r\nWidth=4.5\r\nHeight=2.5\r\n"),
              std::string::npos)
        << section;
}

TEST_F(ProfileDialogTest, SwitchingProfilesSavesOnlyTheResolutionAndSizeLeft) {
    const HGLOBAL setup = NewSetup("*Mine");
    // Choosing Base in 101 is what saves the four typed values to *Mine; the fields then show
    // Base's values, and the final OK applies to Base.
    EXPECT_EQ(Edit(setup, Script({"expect caption Test Profiles", "expect text 101 *Mine",
                                  "type 311 200", "type 313 210", "type 321 7.5", "type 323 2.25",
                                  "choose 101 Base", "expect text 311 150", "expect text 321 4.5",
                                  "expect checked 219", "expect enabled 228", "click 1"})),
              1);
    const std::string file = ReadFile(profilePath_);
    // No File Type, Compression Mode or Color Mode key appears: the defaults shown for settings
    // that *Mine does not store are not written into it.
    EXPECT_EQ(SectionText(file, "*Mine"),
              Crlf({"[*Mine]", "Driver=qorvu.1", "Color Format=221", "Resolution Mode=310",
                    "X Resolution=200", "Y Resolution=210", "Size Mode=603", "Width=7.5",
                    "Height=2.25", ""}));
    EXPECT_NE(file.find("~Mode=Base\r\n"), std::string::npos);
    // The record follows the profile selected at OK, so the 200 typed for *Mine is not in it.
    const qv::SetupRecord r = Record(setup);
    EXPECT_STREQ(r.profileName, "Base");
    EXPECT_EQ(r.colorFormat, 219u);
    EXPECT_EQ(r.xResolution, 150);
}

TEST_F(ProfileDialogTest, DeleteOnlyForUserProfilesThenTheDefaultModeProfile) {
    const HGLOBAL setup = NewSetup("Base");
    // 112 is enabled only for the name with "*". After the deletion the "~Default Mode" profile is
    // selected, not a neighbor in the list; it is a supplied one, so 112 is disabled again and the
    // focus is on OK.
    EXPECT_EQ(
        Edit(setup,
             Script({"expect disabled 112", "choose 101 Three Hundred", "expect disabled 112",
                     "choose 101 *Mine", "expect enabled 112", "click 112",
                     "expect items 101 Base|Three Hundred|Photo Archive|OS2 Sixteen",
                     "expect text 101 Photo Archive", "expect checked 222", "expect checked 106",
                     "expect checked 602", "expect disabled 112", "expect focus 1", "click 1"})),
        1);
    const std::string file = ReadFile(profilePath_);
    // Neither the index key nor the section may be left, so the name is searched for in the whole
    // file.
    EXPECT_EQ(file.find("*Mine"), std::string::npos) << file;
    EXPECT_NE(file.find("~Mode=Photo Archive\r\n"), std::string::npos);
    const qv::SetupRecord r = Record(setup);
    EXPECT_STREQ(r.profileName, "Photo Archive");
    EXPECT_EQ(r.colorMode, 106u);
    EXPECT_EQ(r.colorFormat, 222u);
}

TEST_F(ProfileDialogTest, CancelAfterCreatingAndEditingLeavesTheFileAndRecord) {
    const std::string before = ReadFile(profilePath_);
    const HGLOBAL setup = NewSetup("Base");
    EXPECT_EQ(
        Edit(setup, Script({"click 111", "type 401 Fresh", "click 1", "expect text 101 *Fresh",
                            "expect enabled 112", "click 222", "click 104", "type 311 300",
                            "choose 101 *Mine", "click 112", "key escape"})),
        2);
    EXPECT_EQ(ReadFile(profilePath_), before);
    const qv::SetupRecord r = Record(setup);
    EXPECT_STREQ(r.profileName, "Base");
    // The path must point to the real file again, since the working copy it named during the
    // dialog is deleted.
    EXPECT_STREQ(r.profilePath, profilePath_.c_str());
    EXPECT_EQ(r.dialogResult, 2u);
    // These are Base's stored settings: the edits to *Fresh and the visit to *Mine leave no trace
    // in the record.
    EXPECT_EQ(r.colorFormat, 219u);
    EXPECT_EQ(r.colorMode, 103u);
    EXPECT_EQ(r.compression, 228u);
    EXPECT_EQ(r.xResolution, 150);
    EXPECT_TRUE(TempEntries().empty());
}

TEST_F(ProfileDialogTest, ACutProfileListShowsOnlyWholeNames) {
    // 200 keys of 32 characters: the 4096-byte key list holds 124 of them and a piece.
    std::vector<std::string> lines = {"[qorvu]", "~Mode=Profile number 000 of many names"};
    std::string expected = "expect items 101 ";
    // Starts at 6, for the five characters of "~Mode" and their ending null.
    size_t used = std::strlen("~Mode") + 1; // the key list holds the '~' keys too
    for (int i = 0; i < 200; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, "Profile number %03d of many names", i);
        lines.push_back(std::string(name) + "=qorvu.1");
        // A name takes 32 characters and a null. After 123 names the count is 6 + 123 * 33 = 4065;
        // the next makes it 4098 and no longer fits.
        used += std::strlen(name) + 1;
        // One byte of the 4096 is kept for the null that closes the list. The count also grows for
        // names left out, so nothing after the first misfit is expected.
        if (used <= 4095) {
            expected += std::string(i == 0 ? "" : "|") + name;
        }
    }
    // Only the profile that "~Mode" names is opened, so it is the only one that needs a section.
    lines.insert(lines.end(), {"", "[Profile number 000 of many names]", "Driver=qorvu.1"});
    WriteProfiles(Crlf(lines));
    EXPECT_EQ(Edit(NewSetup(), Script({expected, "key escape"})), 2);
}

} // namespace
} // namespace qvtest
