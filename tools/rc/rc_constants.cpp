// rc_constants.cpp: the table behind PredefinedConstant: window styles (WS_),
// extended styles (WS_EX_), dialog styles (DS_), static, button, edit and combo
// box styles (SS_, BS_, ES_, CBS_), list box styles (LBS_), the version
// resource's flags, systems and types (VS_FF_, VOS_, VFT_, VFT2_), and the
// standard dialog ids. Sorted by name, so a lookup is a binary search.
#include "rc_constants.h"

#include <algorithm>
#include <array>

namespace rc {
namespace {

// Resolves a symbolic name to its 32-bit value from an array fixed at compile time. SortedByName
// checks the order of that array during compilation, so PredefinedConstant can bisect it with no
// setup or lock, and a misplaced row stops the build instead of making names unfindable. The
// result is optional because zero is a genuine value of several names and so cannot mark an
// unknown one.
struct Named {
    // Views a string literal, which lives as long as the program, so a row owns no memory and can
    // be constexpr.
    std::string_view name;
    // Unsigned, since WS_POPUP (0x80000000) does not fit a signed 32-bit integer.
    uint32_t value;
};

// The order is by character code, where '_' comes after digits and capitals: VFT2_UNKNOWN precedes
// VFT_APP, VS_FFI_FILEFLAGSMASK precedes VS_FF_DEBUG, and VOS_UNKNOWN precedes VOS__WINDOWS16.
// Values need not be unique, as WS_GROUP and WS_MINIMIZEBOX are both 0x20000, so the table cannot
// be inverted to find a name. The array size is deduced, so a new row needs no count changed.
constexpr std::array kConstants = std::to_array<Named>({
    {"BS_3STATE", 0x5},
    {"BS_AUTO3STATE", 0x6},
    {"BS_AUTOCHECKBOX", 0x3},
    {"BS_AUTORADIOBUTTON", 0x9},
    {"BS_CHECKBOX", 0x2},
    {"BS_DEFPUSHBUTTON", 0x1},
    {"BS_GROUPBOX", 0x7},
    {"BS_LEFTTEXT", 0x20},
    {"BS_OWNERDRAW", 0xB},
    {"BS_PUSHBUTTON", 0x0},
    {"BS_RADIOBUTTON", 0x4},
    {"BS_USERBUTTON", 0x8},
    {"CBS_AUTOHSCROLL", 0x40},
    {"CBS_DISABLENOSCROLL", 0x800},
    {"CBS_DROPDOWN", 0x2},
    {"CBS_DROPDOWNLIST", 0x3},
    {"CBS_HASSTRINGS", 0x200},
    {"CBS_NOINTEGRALHEIGHT", 0x400},
    {"CBS_OEMCONVERT", 0x80},
    {"CBS_OWNERDRAWFIXED", 0x10},
    {"CBS_OWNERDRAWVARIABLE", 0x20},
    {"CBS_SIMPLE", 0x1},
    {"CBS_SORT", 0x100},
    {"DS_3DLOOK", 0x4},
    {"DS_ABSALIGN", 0x1},
    {"DS_CENTER", 0x800},
    {"DS_CENTERMOUSE", 0x1000},
    {"DS_CONTEXTHELP", 0x2000},
    {"DS_CONTROL", 0x400},
    {"DS_FIXEDSYS", 0x8},
    {"DS_LOCALEDIT", 0x20},
    {"DS_MODALFRAME", 0x80},
    {"DS_NOFAILCREATE", 0x10},
    {"DS_NOIDLEMSG", 0x100},
    {"DS_SETFONT", 0x40},
    {"DS_SETFOREGROUND", 0x200},
    {"DS_SYSMODAL", 0x2},
    {"ES_AUTOHSCROLL", 0x80},
    {"ES_AUTOVSCROLL", 0x40},
    {"ES_CENTER", 0x1},
    {"ES_LEFT", 0x0},
    {"ES_LOWERCASE", 0x10},
    {"ES_MULTILINE", 0x4},
    {"ES_NOHIDESEL", 0x100},
    {"ES_NUMBER", 0x2000},
    {"ES_OEMCONVERT", 0x400},
    {"ES_PASSWORD", 0x20},
    {"ES_READONLY", 0x800},
    {"ES_RIGHT", 0x2},
    {"ES_UPPERCASE", 0x8},
    {"ES_WANTRETURN", 0x1000},
    {"IDABORT", 3},
    {"IDCANCEL", 2},
    {"IDIGNORE", 5},
    {"IDNO", 7},
    {"IDOK", 1},
    {"IDRETRY", 4},
    {"IDYES", 6},
    {"LBS_EXTENDEDSEL", 0x800},
    {"LBS_HASSTRINGS", 0x40},
    {"LBS_MULTIPLESEL", 0x8},
    {"LBS_NOINTEGRALHEIGHT", 0x100},
    {"LBS_NOTIFY", 0x1},
    {"LBS_SORT", 0x2},
    {"LBS_STANDARD", 0xA00003},
    {"LBS_USETABSTOPS", 0x80},
    {"SS_BLACKFRAME", 0x7},
    {"SS_BLACKRECT", 0x4},
    {"SS_CENTER", 0x1},
    {"SS_GRAYFRAME", 0x8},
    {"SS_GRAYRECT", 0x5},
    {"SS_ICON", 0x3},
    {"SS_LEFT", 0x0},
    {"SS_LEFTNOWORDWRAP", 0xC},
    {"SS_NOPREFIX", 0x80},
    {"SS_RIGHT", 0x2},
    {"SS_SIMPLE", 0xB},
    {"SS_WHITEFRAME", 0x9},
    {"SS_WHITERECT", 0x6},
    {"VFT2_UNKNOWN", 0x0},
    {"VFT_APP", 0x1},
    {"VFT_DLL", 0x2},
    {"VFT_DRV", 0x3},
    {"VFT_FONT", 0x4},
    {"VFT_STATIC_LIB", 0x7},
    {"VFT_UNKNOWN", 0x0},
    {"VFT_VXD", 0x5},
    {"VOS_DOS", 0x10000},
    {"VOS_DOS_WINDOWS16", 0x10001},
    {"VOS_DOS_WINDOWS32", 0x10004},
    {"VOS_NT", 0x40000},
    {"VOS_NT_WINDOWS32", 0x40004},
    {"VOS_UNKNOWN", 0x0},
    {"VOS__WINDOWS16", 0x1},
    {"VOS__WINDOWS32", 0x4},
    {"VS_FFI_FILEFLAGSMASK", 0x3F},
    {"VS_FF_DEBUG", 0x1},
    {"VS_FF_INFOINFERRED", 0x10},
    {"VS_FF_PATCHED", 0x4},
    {"VS_FF_PRERELEASE", 0x2},
    {"VS_FF_PRIVATEBUILD", 0x8},
    {"VS_FF_SPECIALBUILD", 0x20},
    {"VS_VERSION_INFO", 1},
    {"WS_BORDER", 0x00800000},
    {"WS_CAPTION", 0x00C00000},
    {"WS_CHILD", 0x40000000},
    {"WS_CLIPCHILDREN", 0x02000000},
    {"WS_CLIPSIBLINGS", 0x04000000},
    {"WS_DISABLED", 0x08000000},
    {"WS_DLGFRAME", 0x00400000},
    {"WS_EX_CLIENTEDGE", 0x200},
    {"WS_EX_DLGMODALFRAME", 0x1},
    {"WS_EX_NOPARENTNOTIFY", 0x4},
    {"WS_EX_STATICEDGE", 0x20000},
    {"WS_EX_TOPMOST", 0x8},
    {"WS_EX_TRANSPARENT", 0x20},
    {"WS_GROUP", 0x00020000},
    {"WS_HSCROLL", 0x00100000},
    {"WS_MAXIMIZE", 0x01000000},
    {"WS_MAXIMIZEBOX", 0x00010000},
    {"WS_MINIMIZE", 0x20000000},
    {"WS_MINIMIZEBOX", 0x00020000},
    {"WS_OVERLAPPED", 0x0},
    {"WS_POPUP", 0x80000000},
    {"WS_SYSMENU", 0x00080000},
    {"WS_TABSTOP", 0x00010000},
    {"WS_THICKFRAME", 0x00040000},
    {"WS_VISIBLE", 0x10000000},
    {"WS_VSCROLL", 0x00200000},
});

// Compares each neighbouring pair with a strict "less than", so a name entered twice fails the
// check just as a misplaced one does.
constexpr bool SortedByName() {
    for (size_t i = 1; i < kConstants.size(); ++i) {
        if (!(kConstants[i - 1].name < kConstants[i].name)) {
            return false;
        }
    }
    return true;
}
static_assert(SortedByName(), "kConstants must be sorted by name for the binary search");

} // namespace

std::optional<uint32_t> PredefinedConstant(std::string_view name) {
    // Finds the first row whose name is not less than the key. "IDOK" stops on its own row, while
    // "IDOKAY" stops on IDRETRY, the next name in order.
    auto it =
        std::lower_bound(kConstants.begin(), kConstants.end(), name,
                         [](const Named& row, std::string_view key) { return row.name < key; });
    // The end test must come first: a key after WS_VSCROLL, such as any lower-case name, yields
    // end(), which must not be dereferenced. The name test then turns away near misses like
    // "IDOKAY".
    if (it == kConstants.end() || it->name != name) {
        return std::nullopt;
    }
    // For WS_OVERLAPPED this is an optional holding 0, which callers must tell apart from nullopt.
    return it->value;
}

} // namespace rc
