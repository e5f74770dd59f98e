// new_profile_dialog_test.cpp: the new-profile dialog inside the profile dialog: the
// refused names and their messages, names compared ignoring case, a supplied
// profile's name, no template chosen, Cancel, and the worked example of a new
// profile reproduced byte for byte in the real file.
#include <string>

#include "platform/result_codes.h"
#include "profiles_fixture.h"
#include "vornex32/vornex32.h"
#include "w32/debug.h"

namespace qvtest {
namespace {

// Plays the new-profile dialog through scripts that click 111 in the profile dialog, fill in the
// name (401) and the template (403), and leave with OK (1) or Cancel (2). Edit runs a whole script
// against a setup and returns the profile dialog's own result, so a refused or cancelled inner
// dialog can still end in 1. The tests then compare the profile file and the setup record with
// what the script should have caused. The base SetUp has to run before WriteProfiles, since the
// environment it prepares is where the file goes.
class NewProfileDialogTest : public DialogEnv {
  protected:
    void SetUp() override {
        DialogEnv::SetUp();
        WriteProfiles(TestProfiles());
    }
};

// Takes the expected wording from VxResultText, so the tests are tied to the result code and not
// to a copy of its text.
std::string Message(int32_t code) {
    return std::string("expect message ") + VxResultText(code);
}

// One refused name: with a null typed the script has no type line at all, so 401 stays as the
// dialog opened it.
struct RefusedCase {
    const char* typed; // null: nothing typed
    int32_t code;
    // Control that must have the focus once the message is answered.
    int focus;
};

TEST_F(NewProfileDialogTest, RefusedNamesStayInTheDialogWithTheirMessage) {
    const RefusedCase cases[] = {
        {nullptr, qv::ERR_PROFILE_NAME_EMPTY, 401},
        {"Mine", qv::ERR_PROFILE_EXISTS, 401},
        {"mINE", qv::ERR_PROFILE_EXISTS, 401}, // section names ignore case
    };
    // Read once for all cases: no pass may change the file, so the next one starts from the same
    // text.
    const std::string before = ReadFile(profilePath_);
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.typed != nullptr ? c.typed : "(empty)");
        std::string script = "click 111\nexpect dialog NEW\n";
        if (c.typed != nullptr) {
            script += std::string("type 401 ") + c.typed + "\n";
        }
        // The first OK is refused and leads back to NEW, "click 2" cancels NEW, and the last
        // "click 1" is OK in PROFILE. That is why Edit gives 1 while NEW ends with 2.
        script += Script({"click 1", "expect dialog MessageBox", "expect caption qorvu32.FLT",
                          Message(c.code), "answer ok", "expect dialog NEW",
                          "expect focus " + std::to_string(c.focus), "click 2",
                          "expect dialog PROFILE", "expect focus 111", "click 1"});
        const HGLOBAL setup = NewSetup("Base");
        EXPECT_EQ(Edit(setup, script), 1);
        EXPECT_EQ(EndState("NEW").result, 2);
        // OK saved Base's resolution and size as they were: nothing else changed.
        EXPECT_EQ(ReadFile(profilePath_), before);
        EXPECT_STREQ(Record(setup).profileName, "Base");
    }
}

// "Base" is accepted here although a Base is listed, because a new profile gets a leading "*" and
// "*Base" is still free. "Mine" is refused above because "*Mine" exists.
TEST_F(NewProfileDialogTest, ASuppliedProfilesNameMakesASeparateUserProfile) {
    const HGLOBAL setup = NewSetup("Photo Archive");
    EXPECT_EQ(Edit(setup, Script({"click 111", "expect text 403 Photo Archive", "choose 403 Base",
                                  "type 401 Base", "click 1", "expect text 101 *Base",
                                  "expect enabled 112", "expect focus 111", "click 1"})),
              1);
    const std::string file = ReadFile(profilePath_);
    // Modes 310 and 603 come from Base, but 96 by 96 and 6.67 by 5 are not Base's 150 by 120 and
    // 4.5 by 3: they were on show for Photo Archive, which stores no such values.
    EXPECT_EQ(SectionText(file, "*Base"),
              // The template's settings; the edit fields kept the values shown before.
              Crlf({"[*Base]", "Driver=qorvu.1", "File Type=331", "Compression Mode=228",
                    "Color Format=219", "Color Mode=103", "Resolution Mode=310", "X Resolution=96",
                    "Y Resolution=96", "Size Mode=603", "Width=6.67", "Height=5"}));
    EXPECT_EQ(SectionText(file, "Base"), SectionText(TestProfiles(), "Base"));
    EXPECT_NE(file.find("~Mode=*Base\r\n"), std::string::npos);
    // The new key goes after the last listed profile, so the order of the index is kept.
    EXPECT_NE(file.find("OS2 Sixteen=qorvu.1\r\n*Base=qorvu.1\r\n"), std::string::npos);
    EXPECT_STREQ(Record(setup).profileName, "*Base");
}

TEST_F(NewProfileDialogTest, NoTemplateChosenIsRefusedAndWritesNothing) {
    // The current profile is not listed, so neither list has a selection.
    const std::string before = ReadFile(profilePath_);
    // Hidden has a section but no key in [qorvu], so it can be opened by name without being in the
    // list.
    const HGLOBAL setup = NewSetup("Hidden");
    EXPECT_EQ(
        Edit(setup, Script({"expect text 101", "click 111", "expect text 403", "type 401 New One",
                            "click 1", Message(qv::ERR_PROFILE_NO_TEMPLATE), "answer ok",
                            "expect focus 403", "click 2", "click 1"})),
        1);
    const std::string file = ReadFile(profilePath_);
    // Searching the whole file rules out both an index key and a section.
    EXPECT_EQ(file.find("New One"), std::string::npos) << file;
    // OK saved the unlisted profile's resolution and size; the rest is as it was.
    EXPECT_EQ(file.substr(0, file.find("[Hidden]")), before.substr(0, before.find("[Hidden]")));
}

TEST_F(NewProfileDialogTest, TemplateListWithoutMemoryStaysEmpty) {
    // Help arms the failure of the next allocation: the template list's key buffer.
    struct Arm {
        // A static member converts to the plain function pointer that Edit takes as the host
        // callback.
        static int32_t WINAPI Take(HWND, int32_t code, int32_t, intptr_t) {
            // Code 258 is what the host gets when Help (113) is clicked, so the script picks the
            // moment: 113 comes directly before 111.
            if (code == 258) {
                W32SetAllocFailure(1);
            }
            return 0;
        }
    };
    const std::string before = ReadFile(profilePath_);
    // The empty list has no selection, so the name is refused for want of a template. List 101
    // must still be whole afterwards.
    EXPECT_EQ(Edit(NewSetup(),
                   Script({"click 113", "click 111", "expect items 403", "type 401 Orphan",
                           "click 1", Message(qv::ERR_PROFILE_NO_TEMPLATE), "answer ok", "click 2",
                           "expect items 101 Base|*Mine|Three Hundred|Photo "
                           "Archive|OS2 Sixteen",
                           "key escape"}),
                   Arm::Take),
              2);
    // Disarms the failure so that it cannot reach a later test in the same process.
    W32SetAllocFailure(0);
    EXPECT_EQ(ReadFile(profilePath_), before);
}

TEST_F(NewProfileDialogTest, WorkedExampleReachesTheRealFileByteForByte) {
    // Kept apart because the same text is both input and expected output: making *Photo must not
    // alter a byte of [Base].
    const std::string base =
        Crlf({"[Base]", "Driver=qorvu.1", "File Type=331", "Compression Mode=224",
              "Color Format=221", "Color Mode=103", "Resolution Mode=309", "X Resolution=96",
              "Y Resolution=96", "Size Mode=602", "Width=6.67", "Height=5"});
    WriteProfiles(Crlf({"[qorvu]", "~Header=Test Profiles", "~Mode=Base", "~Default Mode=Base",
                        "Base=qorvu.1", ""}) +
                  base);
    const HGLOBAL setup = NewSetup();
    // 221 and 331 are clicked before 228 because the compression buttons work only for such a
    // format and file type. 310 and 603 likewise come before the values typed for them.
    EXPECT_EQ(
        Edit(setup, Script({"click 111", "type 401 Photo", "click 1", "click 221", "click 331",
                            "click 228", "click 103", "click 310", "type 311 150", "type 313 150",
                            "click 603", "type 321 4", "type 323 3", "click 1"})),
        1);
    EXPECT_EQ(
        ReadFile(profilePath_),
        Crlf({"[qorvu]", "~Header=Test Profiles", "~Mode=*Photo", "~Default Mode=Base",
              "Base=qorvu.1", "*Photo=qorvu.1", ""}) +
            base +
            Crlf({"", "[*Photo]", "Driver=qorvu.1", "File Type=331", "Compression Mode=228",
                  "Color Format=221", "Color Mode=103", "Resolution Mode=310", "X Resolution=150",
                  "Y Resolution=150", "Size Mode=603", "Width=4", "Height=3"}));
    const qv::SetupRecord r = Record(setup);
    EXPECT_STREQ(r.profileName, "*Photo");
    // The record agrees with the file: 228 was chosen while its group was enabled, so it is not
    // forced to 224.
    EXPECT_EQ(r.compression, 228u);
    EXPECT_EQ(r.dialogResult, 1u);
}

} // namespace
} // namespace qvtest
