// dialog_profile.h: the profile dialog ("PROFILE") and the new-profile dialog
// ("NEW"): their exported procedures, EditSetup and GetFilterPref, the control
// ids of the two templates, the host callback's codes, and the pieces the
// procedures share.
//
// Both dialogs work on the module's current record, which EditSetup keeps
// locked for as long as the profile dialog runs. Between the profile dialog's
// WM_INITDIALOG and its OK or Cancel every read and write goes to the working
// copy of the profile file (profile_store.h).
#pragma once

#include <cstdint>

#include "setup/setup_record.h"
#include "w32/user.h"

extern "C" {

// setup: a setup handle; callback: the host's dialog callback, or null; parent:
// the window that owns the dialog (0: none). Runs the profile dialog over the
// setup. Returns 1 (OK), 2 (Cancel), 0 when the setup cannot be locked or has
// no profile file (no dialog then), -1 when the dialog cannot be created.
W32_EXPORT int32_t WINAPI EditSetup(HGLOBAL setup, qv::HostCallback callback, HWND parent);
// EditSetup(setup, no callback, parent) when setup is not 0; the two other
// values are not used.
W32_EXPORT void WINAPI GetFilterPref(uint32_t unused1, HWND parent, HGLOBAL setup,
                                     uint32_t unused2);
// The dialog procedures. They handle WM_INITDIALOG and WM_COMMAND and return
// FALSE for every message. FontTblDlgProc does nothing at all.
W32_EXPORT INT_PTR WINAPI ProfileDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
W32_EXPORT INT_PTR WINAPI NewProfileDlgProc(HWND dialog, UINT message, WPARAM wParam,
                                            LPARAM lParam);
W32_EXPORT INT_PTR WINAPI FontTblDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

} // extern "C"

namespace qv {

// Controls of PROFILE and NEW that the code names; the radio buttons are the
// setting values of setup_record.h.
enum DialogControl : INT {
    kCtlOk = IDOK,
    kCtlCancel = IDCANCEL,
    kCtlProfileList = 101,
    kCtlNew = 111,
    kCtlDelete = 112,
    kCtlHelp = 113,
    kCtlCompressionGroup = 223,
    kCtlXResolution = 311,
    kCtlYResolution = 313,
    kCtlWidth = 321,
    kCtlHeight = 323,
    kCtlNewName = 401,
    kCtlTemplateList = 403,
};

// A setting's radio buttons: the id range that every check mark is set over.
struct RadioRange {
    INT first;
    INT last;
};
inline constexpr RadioRange kFormatRange{215, 222};
inline constexpr RadioRange kCompressionRange{224, 228};
inline constexpr RadioRange kResolutionRange{307, 310};
inline constexpr RadioRange kSizeRange{600, 603};
inline constexpr RadioRange kColorModeRange{103, 107};
inline constexpr RadioRange kFileTypeRange{331, 332};
// The compression group: its box and its two buttons, enabled and disabled
// together.
inline constexpr INT kCompressionControls[] = {
    kCtlCompressionGroup, static_cast<INT>(kCompressNone), static_cast<INT>(kCompressRle)};

// What the host callback is told: (dialog, code, value, 0).
inline constexpr int32_t kHostInitDialog = 272; // end of WM_INITDIALOG
inline constexpr int32_t kHostEndDialog = 16;   // OK or Cancel, before the dialog ends
inline constexpr int32_t kHostHelp = 258;       // Help pressed, with value kHostHelpValue
inline constexpr int32_t kHostProfileValue = 16;
inline constexpr int32_t kHostNewValue = 1016;
inline constexpr int32_t kHostHelpValue = 112;

// The longest name typed into the new-profile dialog: '*' and it fit
// profileName.
inline constexpr INT kNewNameLimit = 258;

// Calls the current record's host callback with (dialog, code, value, 0), if
// any.
void NotifyHost(HWND dialog, int32_t code, int32_t value);

// record: the setup whose indexSection lists the profiles; dialog, comboId: the
// combo box to fill. Fills it with the index section's keys that do not begin
// with '~', in file order, and selects the first entry that begins with
// profileName (ignoring case). Returns 1, or 0 (the box left empty) when the
// key list cannot be allocated.
int32_t FillProfileList(SetupRecord* record, HWND dialog, INT comboId);

// dialog: the profile dialog. Stores the resolution and size shown (or the
// device's, for the Screen and Printer modes) into the current record, and the
// modes, the explicit resolution and the explicit size into the profile file.
// Returns 0.
int32_t SaveProfile(HWND dialog);

// dialog: the profile dialog; r: the current record. The first edit field whose
// value SaveProfile would write although a setup cannot take it (a resolution
// outside 1 to 32767 pels per inch, inches outside EscapeSetup's range, text that
// is no number), checked in the order x, y, width, height and only for the
// explicit modes; 0 when there is none.
INT InvalidProfileField(HWND dialog, const SetupRecord& r);

// The profile dialog's WM_INITDIALOG, and InitProfileControls: the check marks,
// enabling and edit fields from the current record.
void InitProfileDialog(HWND dialog);
void InitProfileControls(HWND dialog);
// The profile dialog's WM_COMMAND.
void ProfileCommand(HWND dialog, WPARAM wParam, LPARAM lParam);

// The profile that was current when the profile dialog opened, and whether the
// dialog still holds a working copy (set at WM_INITDIALOG, cleared at OK and
// Cancel).
const char* OpeningProfileName();
bool WorkingCopyOpen();
void SetWorkingCopyOpen(bool open);

} // namespace qv
