// dialog_edit_setup.cpp: EditSetup and GetFilterPref, the exports that run the
// profile dialog over a setup.
//
// The setup stays locked, and current, for the whole dialog. Without a profile
// file there is nothing to edit and no dialog. When the dialog could not run to
// its OK or Cancel (it could not be created, or it ended some other way) a
// working copy it opened is discarded and the profile of the opening is loaded
// again, so the setup is never left on a temporary file; dialogResult then
// keeps its earlier value. A dialog that could not be shown (-1) leaves the reason
// in GetLastError (ERROR_NOT_ENOUGH_MEMORY when its profile list found no memory).
#include "setup/dialog_profile.h"
#include "setup/module.h"
#include "setup/profile_store.h"
#include "setup/text.h"

using namespace qv;

extern "C" W32_EXPORT int32_t WINAPI EditSetup(HGLOBAL setup, HostCallback callback, HWND parent) {
    auto* r = static_cast<SetupRecord*>(GlobalLock(setup));
    if (r == nullptr) {
        return 0;
    }
    g_currentSetup = setup;
    g_currentRecord = r;
    r->hostCallback = callback;
    int32_t result = 0;
    if (r->profilePath[0] != '\0') {
        SetWorkingCopyOpen(false);
        result =
            static_cast<int32_t>(DialogBoxParamA(g_module, "Profile", parent, ProfileDlgProc, 0));
        const DWORD error = GetLastError(); // why a dialog could not be shown
        if (WorkingCopyOpen()) {
            SetWorkingCopyOpen(false);
            DiscardWorkingCopy(r);
            CopyText(r->profileName, OpeningProfileName());
            LoadProfile();
        }
        if (result == 1 || result == 2) {
            r->dialogResult = static_cast<uint32_t>(result);
        }
        GlobalUnlock(setup);
        if (result == -1) {
            SetLastError(error);
        }
        return result;
    }
    GlobalUnlock(setup);
    return result;
}

extern "C" W32_EXPORT void WINAPI GetFilterPref(uint32_t /*unused1*/, HWND parent, HGLOBAL setup,
                                                uint32_t /*unused2*/) {
    if (setup != 0) {
        EditSetup(setup, nullptr, parent);
    }
}
