// rc_parse_test.cpp: the resource compiler's parser: what a script becomes (the
// string table, dialog styles with each statement's defaults, the version tree)
// and every diagnostic with its file and line.
#include <gtest/gtest.h>

#include <string>

#include "rc_parse.h"

namespace {

// Expected styles are built from these bits, while the scripts below spell the same names as text,
// so the parser has to resolve each name by itself and a wrong value in its table shows up as a
// mismatch. WS_CAPTION contains the WS_BORDER bit (0x00C00000 includes 0x00800000), so a style
// with a caption also tests as bordered.
constexpr uint32_t WS_CHILD = 0x40000000u, WS_VISIBLE = 0x10000000u, WS_TABSTOP = 0x00010000u,
                   WS_GROUP = 0x00020000u, WS_BORDER = 0x00800000u, WS_DISABLED = 0x08000000u,
                   WS_VSCROLL = 0x00200000u, WS_POPUP = 0x80000000u, WS_SYSMENU = 0x00080000u,
                   WS_CAPTION = 0x00C00000u, DS_SETFONT = 0x40u, DS_MODALFRAME = 0x80u;
// The two bits a control statement starts from. A script can still take one away: the "rb" and "y"
// rows use NOT WS_VISIBLE and so are written with WS_CHILD alone.
constexpr uint32_t kBase = WS_CHILD | WS_VISIBLE;

// For scripts that must parse. It uses EXPECT_TRUE because an ASSERT cannot return from a function
// with a result; after a failure the caller goes on with whatever the script holds, so callers
// assert sizes before they index.
rc::Script Parse(const std::string& text) {
    rc::Script script;
    rc::Error error;
    EXPECT_TRUE(rc::ParseScript("t.rc", text, script, error)) << rc::Describe(error);
    return script;
}

TEST(RcParse, StringTableWithEscapesDefinesAndComments) {
    // The defines are evaluated as numbers: BASE is 16, NEXT is 16 + 1 = 17, and (0x10 | 0x100) -
    // 0x100 + 2 is 18. The script also mixes the accepted spellings: lower-case keywords, braces
    // or BEGIN and END, an id with or without a comma after it, and a directive that follows a
    // block comment on its line.
    rc::Script s = Parse(R"(// line comment
/* block
   comment */ #define BASE 0x10
#define NEXT BASE + 1
stringtable discardable
{
    BASE, "plain"
    NEXT "quote "" and \" tab\t nl\n back\\ cr\r"
    (BASE | 0x100) - 0x100 + 2, "parenthesised"   // 18
    65535 "last"
}
STRINGTABLE BEGIN 0, "" END
)");
    // Comparing whole maps also catches an extra id. 0 and 65535 are the two ends of the 16-bit id
    // range, and id 0 with an empty text must still be an entry.
    std::map<uint16_t, std::string> expected = {
        {16, "plain"},
        {17, "quote \" and \" tab\t nl\n back\\ cr\r"},
        {18, "parenthesised"},
        {65535, "last"},
        {0, ""},
    };
    EXPECT_EQ(s.strings, expected);
    EXPECT_TRUE(s.dialogs.empty());
    EXPECT_FALSE(s.hasVersion);
}

TEST(RcParse, ControlStatementsTakeTheirDefaultStyles) {
    // NOT clears one bit of the statement's default and binds only to the name after it. The "rb"
    // line starts at 0x50010004, loses WS_VISIBLE and WS_TABSTOP, gains WS_DISABLED and ends at
    // 0x48000004. EDITTEXT and COMBOBOX take no text, and CONTROL puts the class and style before
    // the position.
    rc::Script s = Parse(R"(
#define ID_EDIT 31
D1 DIALOG DISCARDABLE 1, 2, 300, 200
BEGIN
    LTEXT "l", 10, 1, 2, 3, 4
    RTEXT "r", 11, 1, 2, 3, 4, NOT WS_GROUP
    CTEXT "c", 12, 1, 2, 3, 4
    GROUPBOX "g", 20, 5, 6, 7, 8
    PUSHBUTTON "p", 21, -1, -2, 3, 4
    DEFPUSHBUTTON "d", 22, 1, 2, 3, 4, WS_GROUP
    RADIOBUTTON "rb", 23, 1, 2, 3, 4, NOT WS_VISIBLE | WS_DISABLED | NOT WS_TABSTOP
    AUTORADIOBUTTON "ar", 24, 1, 2, 3, 4
    EDITTEXT ID_EDIT, 9, 10, 11, 12, ES_AUTOHSCROLL | NOT WS_BORDER
    COMBOBOX 32, 1, 2, 3, 4, CBS_DROPDOWNLIST | WS_VSCROLL, WS_EX_CLIENTEDGE
    CONTROL "x", -1, "my_Class", WS_TABSTOP | 0x5, 1, 2, 3, 4, 0x20
    control "y", 0xFFFF, button, NOT WS_VISIBLE, 1, 2, 3, 4
END
)");
    ASSERT_EQ(s.dialogs.size(), 1u);
    const rc::Dialog& d = s.dialogs[0];
    EXPECT_EQ(d.name, "D1");
    // With neither CAPTION nor FONT in the script, WS_CAPTION and DS_SETFONT must be absent too;
    // the next test shows each statement adding its bit.
    EXPECT_EQ(d.style, WS_POPUP | WS_BORDER | WS_SYSMENU); // no STYLE statement
    EXPECT_FALSE(d.hasCaption);
    EXPECT_FALSE(d.hasFont);
    EXPECT_EQ((std::array<int, 4>{d.x, d.y, d.cx, d.cy}), (std::array<int, 4>{1, 2, 300, 200}));
    // One row for each control statement, in script order, since the loop pairs rows and controls
    // by index. The position is signed because "p" sits at -1, -2, and the id is 16 bits wide, so
    // the -1 of "x" is expected as 0xFFFF.
    struct Row {
        const char* cls;
        const char* text;
        uint16_t id;
        uint32_t style;
        uint32_t exStyle;
        int16_t x, y, cx, cy;
    };
    // Class names come out in upper case whether the script quotes them ("my_Class") or not
    // (button). The low bits separate statements that share a class: for BUTTON, 0x1 is
    // DEFPUSHBUTTON, 0x4 RADIOBUTTON, 0x7 GROUPBOX and 0x9 AUTORADIOBUTTON.
    const Row rows[] = {
        {"STATIC", "l", 10, kBase | WS_GROUP | 0x0, 0, 1, 2, 3, 4},
        {"STATIC", "r", 11, kBase | 0x2, 0, 1, 2, 3, 4},
        {"STATIC", "c", 12, kBase | WS_GROUP | 0x1, 0, 1, 2, 3, 4},
        {"BUTTON", "g", 20, kBase | 0x7, 0, 5, 6, 7, 8},
        {"BUTTON", "p", 21, kBase | WS_TABSTOP, 0, -1, -2, 3, 4},
        {"BUTTON", "d", 22, kBase | WS_TABSTOP | WS_GROUP | 0x1, 0, 1, 2, 3, 4},
        {"BUTTON", "rb", 23, WS_CHILD | WS_DISABLED | 0x4, 0, 1, 2, 3, 4},
        {"BUTTON", "ar", 24, kBase | WS_TABSTOP | 0x9, 0, 1, 2, 3, 4},
        {"EDIT", "", 31, kBase | WS_TABSTOP | 0x80, 0, 9, 10, 11, 12},
        {"COMBOBOX", "", 32, kBase | WS_TABSTOP | WS_VSCROLL | 0x3, 0x200, 1, 2, 3, 4},
        {"MY_CLASS", "x", 0xFFFF, kBase | WS_TABSTOP | 0x5, 0x20, 1, 2, 3, 4},
        {"BUTTON", "y", 0xFFFF, WS_CHILD, 0, 1, 2, 3, 4},
    };
    // This has to stop the test on a mismatch, because the loop indexes the controls by the number
    // of rows.
    ASSERT_EQ(d.controls.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const rc::Control& c = d.controls[i];
        const Row& r = rows[i];
        SCOPED_TRACE("control " + std::to_string(i));
        EXPECT_EQ(c.className, r.cls);
        EXPECT_EQ(c.text, r.text);
        EXPECT_EQ(c.id, r.id);
        EXPECT_EQ(c.style, r.style) << std::hex << c.style;
        EXPECT_EQ(c.exStyle, r.exStyle);
        EXPECT_EQ((std::array<int, 4>{c.x, c.y, c.cx, c.cy}),
                  (std::array<int, 4>{r.x, r.y, r.cx, r.cy}));
    }
}

TEST(RcParse, DialogStatementsCaptionFontAndIds) {
    // IDD_NUM is a defined number, so the first dialog gets id 7 and no name, unlike D1 above,
    // which no define covers. The second dialog shows that a quoted name may hold a space and that
    // the statements need no line breaks between them.
    rc::Script s = Parse(R"(
#define IDD_NUM 7
IDD_NUM DIALOG 0, 0, 10, 10
STYLE DS_MODALFRAME | WS_POPUP
EXSTYLE 0x8
CAPTION "Say ""hi"""
FONT 8, "Helv"
{ }
"quoted name" DIALOG 0, 0, 1, 1 STYLE 0 CAPTION "" BEGIN END
)");
    ASSERT_EQ(s.dialogs.size(), 2u);
    const rc::Dialog& a = s.dialogs[0];
    EXPECT_TRUE(a.name.empty());
    EXPECT_EQ(a.id, 7);
    // STYLE replaces the default style, so WS_SYSMENU is gone, but CAPTION and FONT still add
    // their bits whatever STYLE said: 0x80 | 0x80000000 | 0x00C00000 | 0x40 = 0x80C000C0.
    EXPECT_EQ(a.style, DS_MODALFRAME | WS_POPUP | WS_CAPTION | DS_SETFONT);
    EXPECT_EQ(a.exStyle, 0x8u);
    EXPECT_TRUE(a.hasCaption);
    EXPECT_EQ(a.caption, "Say \"hi\"");
    EXPECT_TRUE(a.hasFont);
    EXPECT_EQ(a.font, "Helv");
    EXPECT_EQ(a.pointSize, 8);
    const rc::Dialog& b = s.dialogs[1];
    EXPECT_EQ(b.name, "quoted name");
    EXPECT_TRUE(b.hasCaption); // an empty caption is still a caption
    // STYLE 0 leaves nothing of the default, so the caption's own bits are all that remain.
    EXPECT_EQ(b.style, WS_CAPTION);
}

TEST(RcParse, VersionInfoFixedPartAndTree) {
    rc::Script s = Parse(R"(
VS_VERSION_INFO VERSIONINFO
FILEVERSION 2, 0, 4, 0
PRODUCTVERSION 1, 2
FILEFLAGSMASK 0x3fL
FILEFLAGS VS_FF_DEBUG | VS_FF_PATCHED
FILEOS VOS__WINDOWS32
FILETYPE VFT_DLL
FILESUBTYPE 0
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904E4"
        BEGIN
            VALUE "FileDescription", "Some filter"
            VALUE "Empty", ""
        END
    END
    BLOCK "VarFileInfo" { VALUE "Translation", 0x409, 1252, 0x12345678L }
END
)");
    ASSERT_TRUE(s.hasVersion);
    const rc::Version& v = s.version;
    // Four parts pack into two words, the first of each pair in the high half: 2, 0 gives
    // 0x00020000 and 4, 0 gives 0x00040000. Parts left out count as zero, so PRODUCTVERSION 1, 2
    // has a low word of 0.
    EXPECT_EQ(v.fileVersionMS, 0x00020000u);
    EXPECT_EQ(v.fileVersionLS, 0x00040000u);
    EXPECT_EQ(v.productVersionMS, 0x00010002u);
    EXPECT_EQ(v.productVersionLS, 0u);
    EXPECT_EQ(v.fileFlagsMask, 0x3Fu);
    EXPECT_EQ(v.fileFlags, 5u);
    EXPECT_EQ(v.fileOS, 4u);
    EXPECT_EQ(v.fileType, 2u);
    ASSERT_EQ(v.blocks.size(), 2u);
    ASSERT_EQ(v.blocks[0].children.size(), 1u);
    const rc::VersionNode& table = v.blocks[0].children[0];
    EXPECT_EQ(table.key, "040904E4");
    ASSERT_EQ(table.children.size(), 2u);
    EXPECT_TRUE(table.children[0].isText);
    EXPECT_EQ(table.children[0].text, "Some filter");
    // An empty text is still a text; isText, not the length, tells it from a list of numbers.
    EXPECT_TRUE(table.children[1].isText);
    EXPECT_EQ(table.children[1].text, "");
    const rc::VersionNode& translation = v.blocks[1].children.at(0);
    EXPECT_FALSE(translation.isText);
    // Numbers are stored little-endian, two bytes each, or four with the L suffix: 1252 is 0x04E4
    // and becomes E4 04, and 0x12345678L becomes 78 56 34 12.
    EXPECT_EQ(translation.numbers,
              (std::vector<uint8_t>{0x09, 0x04, 0xE4, 0x04, 0x78, 0x56, 0x34, 0x12}));
}

struct BadScript {
    const char* text;
    const char* diagnostic; // the start of "file:line: message"
};

class RcParseError : public testing::TestWithParam<BadScript> {};

TEST_P(RcParseError, ReportsFileAndLine) {
    rc::Script script;
    rc::Error error;
    ASSERT_FALSE(rc::ParseScript("bad.rc", GetParam().text, script, error));
    // Only the start is compared, so a row may cut off the end of a long message. substr accepts a
    // count past the end, so a message that is too short fails the comparison instead of throwing.
    // The full text is added because the comparison prints just the cut part.
    EXPECT_EQ(rc::Describe(error).substr(0, std::string(GetParam().diagnostic).size()),
              GetParam().diagnostic)
        << rc::Describe(error);
}

// The line is that of the offending token, not of its statement: an id without a string is
// reported at the END found in its place, and a missing END at the end of the file. An
// unterminated comment is reported where it opens. A leading byte order mark is skipped and CR LF
// counts as one line break. Dialog names and version keys clash regardless of case, as "k" and "K"
// do. A value of 70000 is refused here because it lacks the L suffix that makes room for 32 bits.
const BadScript kBadScripts[] = {
    {"STRINGTABLE\nBEGIN\n 1, \"open\nEND\n", "bad.rc:3: unterminated string"},
    {"\n/* never closed\n\n", "bad.rc:2: unterminated comment"},
    {"\xEF\xBB\xBFSTRINGTABLE\r\nBEGIN\r\n1, \"a\"\r\n1, \"b\"\r\nEND",
     "bad.rc:4: string id 1 defined twice"},
    {"STRINGTABLE BEGIN\n1, \"\xEF\xBB\xBF\" \xEF END", "bad.rc:2: unexpected byte 239"},
    {"STRINGTABLE BEGIN\n1, \"a\\qb\"\nEND", "bad.rc:2: unknown escape \\q"},
    {"STRINGTABLE BEGIN\n\nNOPE, \"a\"\nEND", "bad.rc:3: unknown name 'NOPE'"},
    {"STRINGTABLE BEGIN\n1, \"a\"\n1, \"b\"\nEND", "bad.rc:3: string id 1 defined twice"},
    {"STRINGTABLE BEGIN\n70000, \"a\"\nEND", "bad.rc:2: string id 70000 out of range"},
    {"STRINGTABLE BEGIN\n-1, \"a\"\nEND", "bad.rc:2: string id -1 out of range"},
    {"STRINGTABLE BEGIN\n1\nEND", "bad.rc:3: a string expected, found 'END'"},
    {"STRINGTABLE BEGIN\n1, \"a\"\n", "bad.rc:3: END of STRINGTABLE expected"},
    {"\n#define X NOT 1\n", "bad.rc:2: NOT is only allowed in a style"},
    {"#include \"x.h\"\n", "bad.rc:1: unsupported directive #include"},
    {"#define A 1\n#define A 2\n", "bad.rc:2: A redefined with another value"},
    {"#define\n", "bad.rc:1: a name after #define expected"},
    {"#define A\n", "bad.rc:1: #define A needs a numeric value"},
    {"#define A 1 2\n", "bad.rc:1: the end of the #define line expected, found number 2"},
    {"STRINGTABLE BEGIN 1, \"a\" # END", "bad.rc:1: '#' is only allowed at the start"},
    {"STRINGTABLE BEGIN\n1 @ \"a\" END", "bad.rc:2: unexpected character '@'"},
    {"STRINGTABLE BEGIN\n0x100000000, \"a\" END", "bad.rc:2: number too large"},
    {"STRINGTABLE BEGIN\n12ab, \"a\" END", "bad.rc:2: malformed number"},
    {"STRINGTABLE BEGIN\n0x, \"a\" END", "bad.rc:2: hexadecimal number without digits"},
    {"D DIALOG 0, 0, 1, 1\nBEGIN\n LTEXT \"a\" 1, 0, 0, 1, 1\nEND",
     "bad.rc:3: ',' expected, found number 1"},
    {"D DIALOG 0, 0, 1, 1\nBEGIN\n SLIDER \"a\", 1, 0, 0, 1, 1\nEND",
     "bad.rc:3: a control statement or END expected, found 'SLIDER'"},
    {"D DIALOG 0, 0, 1, 1\nBEGIN\n LTEXT \"a\", 1, 0, 0, 1, 1\n", "bad.rc:4: END of DIALOG"},
    {"D DIALOG 0, 0, 1, 1\nBEGIN\n LTEXT \"a\", 1, 40000, 0, 1, 1\nEND",
     "bad.rc:3: x 40000 out of range"},
    {"D DIALOG 0, 0, 1, 1\nBEGIN\n EDITTEXT 70000, 0, 0, 1, 1\nEND",
     "bad.rc:3: control id 70000 does not fit 16 bits"},
    {"D DIALOG 0, 0, 1, 1\nBEGIN\n CONTROL \"a\", 1, 5, 0, 0, 0, 1, 1\nEND",
     "bad.rc:3: a control class expected, found number 5"},
    {"D DIALOG 0, 0, 1, 1\nMENU M\nBEGIN END", "bad.rc:2: unsupported dialog statement 'MENU'"},
    {"D DIALOG 0, 0, 1, 1\nFONT 0, \"Helv\"\nBEGIN END", "bad.rc:2: font size 0 out of range"},
    {"D DIALOG 0, 0, 1, 1 BEGIN END\nd DIALOG 0, 0, 1, 1 BEGIN END",
     "bad.rc:2: dialog d defined twice"},
    {"0 DIALOG 0, 0, 1, 1 BEGIN END", "bad.rc:1: resource id 0 out of range"},
    {"\nM MENU BEGIN END", "bad.rc:2: unsupported resource type 'MENU'"},
    {"\nEND", "bad.rc:2: a resource statement expected, found 'END'"},
    {"1 VERSIONINFO BEGIN END\n1 VERSIONINFO BEGIN END", "bad.rc:2: a second VERSIONINFO"},
    {"1 VERSIONINFO\nFILEVERSION 1,2,3,4,5\nBEGIN END", "bad.rc:2: FILEVERSION has more"},
    {"1 VERSIONINFO\nFILEVERSION 1,70000\nBEGIN END", "bad.rc:2: version part 70000 out of range"},
    {"1 VERSIONINFO\nFILEDATE 1\nBEGIN END",
     "bad.rc:2: a VERSIONINFO statement or BEGIN expected, found 'FILEDATE'"},
    {"1 VERSIONINFO BEGIN\n VALUE \"K\", \"a\", 1\nEND", "bad.rc:2: a VALUE holds one text"},
    {"1 VERSIONINFO BEGIN\n VALUE \"K\", 1, \"a\"\nEND", "bad.rc:2: a VALUE holds one text"},
    {"1 VERSIONINFO BEGIN\n VALUE \"K\", 70000\nEND", "bad.rc:2: value 70000 does not fit 16"},
    {"1 VERSIONINFO BEGIN\n VALUE \"K\"\nEND", "bad.rc:3: ',' and a value expected"},
    {"1 VERSIONINFO BEGIN\n VALUE \"k\", 1\n VALUE \"K\", 2\nEND",
     "bad.rc:3: key \"K\" appears twice in one block"},
    {"1 VERSIONINFO BEGIN\n BLOCK \"\" BEGIN END\nEND", "bad.rc:2: key must have 1 to 255"},
    {"1 VERSIONINFO BEGIN\n BLOCK \"B\" BEGIN\n", "bad.rc:3: END of the version block expected"},
};

// Without this the parameterised test would have no cases. Each row runs as its own test, numbered
// by its index, so a row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, RcParseError, testing::ValuesIn(kBadScripts));

TEST(RcParse, StringLengthLimit) {
    std::string fits = "STRINGTABLE BEGIN\n1, \"" + std::string(4096, 'x') + "\"\nEND";
    std::string over = "STRINGTABLE BEGIN\n\n1, \"" + std::string(4097, 'x') + "\"\nEND";
    EXPECT_EQ(Parse(fits).strings.at(1).size(), 4096u);
    rc::Script script;
    rc::Error error;
    ASSERT_FALSE(rc::ParseScript("big.rc", over, script, error));
    // Unlike the table, this compares the whole message.
    EXPECT_EQ(rc::Describe(error), "big.rc:3: string 1 longer than 4096 characters");
}

} // namespace
