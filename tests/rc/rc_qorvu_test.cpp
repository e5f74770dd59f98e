// rc_qorvu_test.cpp: the filter's resources (setup/qorvu.rc), compiled into the
// RCQORVU.DLL test module and read as the filter and its hosts read them: every
// string id through LoadStringA, every control of the "PROFILE" and "NEW" dialog
// templates, and the version values through VerQueryValueA.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "resource_read.h"
#include "w32/module_abi.h"
#include "w32/w32.h"

namespace {

// The same path serves two ways of reading: the fixture loads the module for strings and dialogs,
// while the version test hands the path to the file version calls.
const std::string kModule = std::string(QORVU_OUT_DIR) + "/RCQORVU.DLL";

constexpr uint32_t WS_CHILD = 0x40000000u, WS_VISIBLE = 0x10000000u, WS_DISABLED = 0x08000000u,
                   WS_TABSTOP = 0x00010000u, WS_GROUP = 0x00020000u, WS_BORDER = 0x00800000u,
                   WS_VSCROLL = 0x00200000u, WS_POPUP = 0x80000000u, WS_CAPTION = 0x00C00000u,
                   WS_SYSMENU = 0x00080000u, DS_MODALFRAME = 0x80u, DS_SETFONT = 0x40u;
// The BS_ values are alternatives rather than independent bits: 0x7 is a group box, not a mix of
// the others, so a row uses one at most.
constexpr uint32_t BS_DEFPUSHBUTTON = 0x1, BS_RADIOBUTTON = 0x4, BS_GROUPBOX = 0x7,
                   CBS_DROPDOWNLIST = 0x3, ES_AUTOHSCROLL = 0x80;
// Short forms that keep each control row on one line. WS_CHILD has none because ExpectControls
// adds it to every row.
constexpr uint32_t V = WS_VISIBLE, T = WS_TABSTOP, G = WS_GROUP, D = WS_DISABLED;

// Loads the module afresh for each test and opens its resource blob, which the dialog tests search
// directly. A failed ASSERT in SetUp skips the test body but still runs TearDown, so module_ may
// be 0 there and must be checked before it is freed.
class QorvuResources : public testing::Test {
  protected:
    void SetUp() override {
        module_ = LoadLibraryA(kModule.c_str());
        ASSERT_NE(module_, 0u) << "error " << GetLastError();
        // The exported symbol is data, not a function: its address is that of a W32ResourceBlob,
        // hence the cast. It must be checked before its data and size are read.
        auto* resources =
            reinterpret_cast<const W32ResourceBlob*>(GetProcAddress(module_, W32_RESOURCES_SYMBOL));
        ASSERT_NE(resources, nullptr);
        ASSERT_TRUE(w32::res::OpenBlob(resources->data, resources->size, blob_));
    }
    void TearDown() override {
        if (module_ != 0) {
            FreeLibrary(module_);
        }
    }
    HMODULE module_ = 0;
    w32::res::Blob blob_;
};

TEST_F(QorvuResources, StringTable) {
    const char* const badField = "Enter a resolution from 1 to 32767 pels per inch and a width "
                                 "and height from 0.03125 to 22 inches.";
    // The index is the string id, so entries must keep their places. nullptr marks an id that must
    // not exist: 14 to 16 are gaps, and the one at 28 checks that the table ends after 27.
    const char* const texts[] = {
        "~Defaults",       "~Mode",
        "~Header",         "~Default Mode",
        "Driver",          "ColorTableSource",
        "DefaultFileSpec", "Font",
        "Color",           "FILE",
        "PROFILE",         "Color Mode",
        "DASKO",           "BMP Export",
        nullptr,           nullptr,
        nullptr,           "Color Format",
        "Resolution Mode", "X Resolution",
        "Y Resolution",    "Width",
        "Height",          "File Type",
        "Size Mode",       "Compression Mode",
        "Line Mode",       badField,
        nullptr,
    };
    for (UINT id = 0; id < std::size(texts); ++id) {
        // The longest text, badField, is about a hundred characters, so nothing here is cut short.
        // A longer string would need a bigger buffer, or the length check below would fail.
        char buffer[260];
        INT n = LoadStringA(module_, id, buffer, sizeof buffer);
        if (texts[id] == nullptr) {
            EXPECT_EQ(n, 0) << "id " << id << " should not exist";
        } else {
            // LoadStringA returns the length without the terminator. Checking it as well as the
            // text catches characters after an embedded NUL, where EXPECT_STREQ would stop.
            EXPECT_EQ(n, static_cast<INT>(std::strlen(texts[id]))) << id;
            EXPECT_STREQ(buffer, texts[id]) << id;
        }
    }
}

// There is no field for the extended style, since ExpectControls requires it to be 0 for every
// control.
struct ControlRow {
    uint16_t id;
    const char* cls;
    const char* text;
    int16_t x, y, cx, cy;
    uint32_t style; // besides WS_CHILD
};

// Compares by position, so the order of the controls is part of the check; it matters because a
// dialog takes its tab order and groups from it. The ASSERT leaves only this helper, not the
// calling test, so both tests call it last.
void ExpectControls(const w32::res::DialogTemplate& d, const std::vector<ControlRow>& rows) {
    ASSERT_EQ(d.controls.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const w32::res::DialogControlTemplate& c = d.controls[i];
        const ControlRow& r = rows[i];
        // The id shown is the expected one, which helps find the row when the control itself has
        // the wrong id.
        SCOPED_TRACE("control " + std::to_string(i) + " (id " + std::to_string(r.id) + ")");
        EXPECT_EQ(c.id, r.id);
        EXPECT_EQ(c.className, r.cls);
        EXPECT_EQ(c.text, r.text);
        EXPECT_EQ(c.x, r.x);
        EXPECT_EQ(c.y, r.y);
        EXPECT_EQ(c.cx, r.cx);
        EXPECT_EQ(c.cy, r.cy);
        EXPECT_EQ(c.style, WS_CHILD | r.style) << std::hex << c.style;
        EXPECT_EQ(c.exStyle, 0u);
    }
}

TEST_F(QorvuResources, ProfileDialog) {
    w32::res::DialogTemplate d;
    // The resource is named "PROFILE", so this also checks that the lookup ignores case.
    ASSERT_TRUE(w32::res::FindDialog(blob_, "Profile", 0, d)); // the name EditSetup uses
    EXPECT_EQ(d.style, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT);
    // WS_CAPTION is set although there is no caption text, so the title bar bits do not depend on
    // the dialog having a caption.
    EXPECT_FALSE(d.hasCaption);
    EXPECT_EQ(d.font, "Helv");
    EXPECT_EQ(d.pointSize, 8);
    EXPECT_EQ((std::array<int, 4>{d.x, d.y, d.cx, d.cy}), (std::array<int, 4>{10, 59, 288, 184}));
    const uint32_t radio = BS_RADIOBUTTON | V | T;
    // Neither visible nor a tab stop, so the script has to remove both defaults of a radio button.
    // With WS_CHILD the full style is 0x48000004; a forgotten NOT WS_VISIBLE would give
    // 0x58000004.
    const uint32_t hidden = BS_RADIOBUTTON | D;
    const uint32_t edit = WS_BORDER | V | T;
    // The rows follow the order in the template, not the ids: the four hidden buttons come before
    // 215. G marks where a group starts, and a group runs up to the next control that has it. So
    // 307 to 310 form one set of radio buttons, and the G on edit field 311 ends it. Moving a row
    // or dropping a G would change which buttons the arrow keys reach.
    ExpectControls(d,
                   {
                       {100, "STATIC", "&Profiles:", 4, 4, 28, 8, V},
                       {101, "COMBOBOX", "", 4, 14, 232, 60, CBS_DROPDOWNLIST | WS_VSCROLL | V | T},
                       {200, "BUTTON", "&Format", 4, 28, 232, 26, BS_GROUPBOX | V},
                       {216, "BUTTON", "", 0, 0, 0, 0, hidden},
                       {217, "BUTTON", "", 0, 0, 0, 0, hidden},
                       {218, "BUTTON", "", 0, 0, 0, 0, hidden},
                       {220, "BUTTON", "", 0, 0, 0, 0, hidden},
                       {215, "BUTTON", "Bi-Level", 8, 38, 39, 12, radio},
                       {219, "BUTTON", "16 Color", 55, 38, 40, 12, radio},
                       {221, "BUTTON", "256 Color", 112, 38, 44, 12, radio},
                       {222, "BUTTON", "24 Bit Color", 169, 38, 51, 12, radio},
                       {250, "BUTTON", "&Resolution", 4, 60, 126, 43, BS_GROUPBOX | V},
                       {307, "BUTTON", "Screen", 8, 70, 36, 12, radio | G},
                       {308, "BUTTON", "Printer", 48, 70, 34, 12, radio},
                       {309, "BUTTON", "Source", 88, 70, 36, 12, radio},
                       {310, "BUTTON", "", 8, 84, 10, 12, radio},
                       {311, "EDIT", "", 18, 84, 36, 12, edit | G},
                       {312, "STATIC", "X", 56, 86, 6, 8, V},
                       {313, "EDIT", "", 63, 84, 36, 12, edit},
                       {314, "STATIC", "pels/in", 101, 86, 24, 8, V},
                       {320, "BUTTON", "&Size", 4, 105, 126, 43, BS_GROUPBOX | V},
                       {600, "BUTTON", "Screen", 8, 116, 36, 12, radio | G},
                       {601, "BUTTON", "Printer", 48, 116, 34, 12, radio},
                       {602, "BUTTON", "Source", 88, 116, 36, 12, radio},
                       {603, "BUTTON", "", 8, 132, 10, 12, radio},
                       {321, "EDIT", "", 18, 132, 36, 12, edit | G},
                       {322, "STATIC", "X", 56, 134, 6, 8, V},
                       {323, "EDIT", "", 63, 132, 36, 12, edit},
                       {324, "STATIC", "Inches", 101, 134, 23, 8, V},
                       {102, "BUTTON", "&Color Translation:", 136, 60, 100, 88, BS_GROUPBOX | V},
                       {103, "BUTTON", "Normal", 140, 76, 35, 10, radio | G},
                       {104, "BUTTON", "Inverse", 140, 89, 37, 10, radio},
                       {105, "BUTTON", "Inverse Grays Only", 140, 102, 74, 10, radio},
                       {106, "BUTTON", "Gray Scale", 140, 115, 48, 10, radio},
                       {107, "BUTTON", "Inverse Gray Scale", 140, 128, 75, 10, radio},
                       {330, "BUTTON", "File &Type", 4, 150, 126, 28, BS_GROUPBOX | V},
                       {331, "BUTTON", "Win 3.X", 10, 160, 39, 12, radio | G},
                       {332, "BUTTON", "OS2 PM 1.X", 65, 160, 52, 12, radio},
                       {223, "BUTTON", "&Data Compression", 136, 150, 100, 28, BS_GROUPBOX | V},
                       {224, "BUTTON", "None", 140, 160, 39, 12, radio | G},
                       {228, "BUTTON", "RLE", 187, 160, 39, 12, radio | G},
                       {1, "BUTTON", "OK", 242, 4, 40, 12, BS_DEFPUSHBUTTON | V | T},
                       {2, "BUTTON", "Cancel", 242, 18, 40, 12, V | T},
                       {111, "BUTTON", "&New...", 242, 40, 40, 12, V | T},
                       {112, "BUTTON", "Delete", 242, 54, 40, 12, V | T},
                       {113, "BUTTON", "Help...", 242, 88, 40, 12, V | T},
                   });
}

TEST_F(QorvuResources, NewProfileDialog) {
    w32::res::DialogTemplate d;
    ASSERT_TRUE(w32::res::FindDialog(blob_, "NEW", 0, d));
    EXPECT_EQ(d.style, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT);
    EXPECT_EQ(d.caption, "New Profile Menu");
    EXPECT_EQ(d.font, "Helv");
    EXPECT_EQ(d.pointSize, 8);
    EXPECT_EQ((std::array<int, 4>{d.x, d.y, d.cx, d.cy}), (std::array<int, 4>{0, 0, 178, 62}));
    // The combo box is 60 high from y 44 and so reaches 104 in a dialog only 62 high; for a
    // drop-down list the height includes the opened list. Unlike the edit fields of the profile
    // dialog, the name field here has ES_AUTOHSCROLL.
    ExpectControls(d,
                   {
                       {400, "STATIC", "&Profile Name:", 6, 6, 73, 8, V | G},
                       {401, "EDIT", "", 6, 16, 124, 12, ES_AUTOHSCROLL | WS_BORDER | V | T},
                       {402, "STATIC", "&Template Profile:", 6, 34, 73, 8, V | G},
                       {403, "COMBOBOX", "", 6, 44, 124, 60, CBS_DROPDOWNLIST | WS_VSCROLL | V | T},
                       {1, "BUTTON", "OK", 136, 6, 36, 14, V | T | G},
                       {2, "BUTTON", "Cancel", 136, 22, 36, 14, V | T},
                       {113, "BUTTON", "Help...", 136, 38, 36, 14, V | T},
                   });
}

// Returns a copy of the text, so the result does not depend on the block. A key that is not found
// and a value of length 0 both give "<missing>", which lets a test expect absence by comparing
// with that word.
std::string QueryText(const std::vector<uint8_t>& block, const std::string& key) {
    LPVOID value = nullptr;
    UINT length = 0;
    // The table name is the language and code page in hexadecimal: 0x0409 and 1252, which is
    // 0x04E4. It has to match the Translation pair checked in the version test.
    std::string path = "\\StringFileInfo\\040904E4\\" + key;
    if (!VerQueryValueA(block.data(), path.c_str(), &value, &length) || length == 0) {
        return "<missing>";
    }
    const char* text = static_cast<const char*>(value);
    // The length counts the terminator, so "QORVU" must report 6.
    EXPECT_EQ(length, std::strlen(text) + 1) << key;
    return text;
}

TEST_F(QorvuResources, VersionResource) {
    // Takes the path, not module_: these calls read the version from the file. The size comes
    // first because the caller supplies the buffer.
    DWORD size = GetFileVersionInfoSizeA(kModule.c_str(), nullptr);
    ASSERT_GT(size, 0u);
    std::vector<uint8_t> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(kModule.c_str(), 0, size, block.data()));

    LPVOID value = nullptr;
    UINT length = 0;
    // The path "\\" selects the fixed part. The returned pointer leads into block, which must
    // therefore stay alive and unchanged while values are being read.
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    VS_FIXEDFILEINFO info;
    // Copied out because a byte vector's contents carry no promise of the alignment the structure
    // needs. The length check above keeps the copy within the value.
    std::memcpy(&info, value, sizeof info);
    EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(info.dwFileVersionMS, 0x00020000u); // 2.0
    EXPECT_EQ(info.dwFileVersionLS, 0x00040000u); // .4.0
    EXPECT_EQ(info.dwProductVersionMS, 0x00020000u);
    EXPECT_EQ(info.dwProductVersionLS, 0x00040000u);

    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &value, &length));
    // Four bytes are exactly one language and code page pair, so a second translation would fail
    // here before the copy.
    ASSERT_EQ(length, 4u);
    uint16_t pair[2];
    std::memcpy(pair, value, 4);
    EXPECT_EQ(pair[0], 0x0409);
    EXPECT_EQ(pair[1], 1252);

    EXPECT_EQ(QueryText(block, "FileDescription"), "BMP Graphic Export Filter");
    // The version texts are separate from the numbers checked above, so a new version means
    // changing both in the resources and in this test.
    EXPECT_EQ(QueryText(block, "FileVersion"), "2.00.04");
    EXPECT_EQ(QueryText(block, "ProductVersion"), "2.00.04");
    EXPECT_EQ(QueryText(block, "InternalName"), "QORVU");
    EXPECT_EQ(QueryText(block, "OriginalFilename"), "QORVU.FLT");
    EXPECT_EQ(QueryText(block, "FilterDefinitions"), "Windows Bitmap,1,.BMP.DIB");
    // This key must be absent, so the placeholder from QueryText is the passing result.
    EXPECT_EQ(QueryText(block, "CompanyName"), "<missing>");
}

} // namespace
