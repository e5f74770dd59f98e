// dialog_profile_list.cpp: FillProfileList, the profile names of the index
// section in a dialog's combo box.
//
// The names come from one key list of the index section, read into a 4096-byte
// movable block: names that do not fit are not listed, nor is the piece of a
// name at the end of a list that was cut. Keys beginning with '~' are the
// index's own settings, never profiles. The box keeps file order; the selection
// is the combo box's prefix search from the top, so a name that begins another
// name may select the longer one if it comes first.
#include <cstring>

#include "setup/dialog_profile.h"

namespace qv {
namespace {

constexpr DWORD kKeyListBytes = 4096; // the whole key list; bounded, so is the block

} // namespace

int32_t FillProfileList(SetupRecord* record, HWND dialog, INT comboId) {
    SendDlgItemMessageA(dialog, comboId, CB_RESETCONTENT, 0, 0);
    if (record == nullptr) {
        return 0;
    }
    const HGLOBAL block = GlobalAlloc(GHND, kKeyListBytes);
    char* keys = block != 0 ? static_cast<char*>(GlobalLock(block)) : nullptr;
    if (keys == nullptr) {
        GlobalFree(block);
        return 0;
    }
    const DWORD length = GetPrivateProfileStringA(record->indexSection, nullptr, "", keys,
                                                  kKeyListBytes, record->profilePath);
    // The list is names ended by NUL and closed by an empty name, always inside
    // the block. A list that did not fit is cut inside its last name (length is
    // then the block's size - 2): that piece of a name is no profile and is left
    // out.
    const bool cut = length == kKeyListBytes - 2 && keys[kKeyListBytes - 3] != '\0';
    for (DWORD at = 0; at < length && keys[at] != '\0';) {
        const char* name = keys + at;
        const DWORD end = at + static_cast<DWORD>(std::strlen(name)); // < kKeyListBytes
        if (name[0] != '~' && !(cut && end == length)) {
            SendDlgItemMessageA(dialog, comboId, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        }
        at = end + 1;
    }
    SendDlgItemMessageA(dialog, comboId, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                        reinterpret_cast<LPARAM>(record->profileName));
    GlobalUnlock(block);
    GlobalFree(block);
    return 1;
}

} // namespace qv
