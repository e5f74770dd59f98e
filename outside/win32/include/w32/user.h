/* user.h: the window and dialog subset of libw32.so: modal dialogs built from a
 * module's compiled dialog templates, the standard controls they hold (static
 * text, group box, push, check and radio buttons, edit fields, combo boxes), the
 * messages and calls that dialog procedures use, and message boxes.
 *
 * A dialog runs on one of two front ends, chosen per process: a scripted one
 * (user actions read from a small text script, for tests and automation) and an
 * interactive terminal one (drawn with ncurses). See the end of this file and
 * w32/debug.h (QORVU_DIALOG).
 *
 * Windows are 32-bit handles, never reused in a process: a call on the handle of
 * a destroyed window fails (FALSE, 0 or CB_ERR as the call documents) with
 * ERROR_INVALID_WINDOW_HANDLE. Coordinates are pixels; dialog units map to
 * pixels with the base units 6 x 12 (x * 6 / 4, y * 12 / 8).
 */
#ifndef W32_USER_H
#define W32_USER_H

#include "w32/gdi.h"
#include "w32/w32.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef intptr_t INT_PTR;
typedef INT_PTR(CALLBACK* DLGPROC)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

#define ERROR_INVALID_WINDOW_HANDLE 1400u
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814u

#define LOWORD(l) ((WORD)((uintptr_t)(l)&0xFFFFu))
#define HIWORD(l) ((WORD)(((uintptr_t)(l) >> 16) & 0xFFFFu))
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)((WORD)(hi))) << 16)))
#define MAKEWPARAM(lo, hi) ((WPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)MAKELONG(lo, hi))

/* ---- Window styles ------------------------------------------------------ */
#define WS_OVERLAPPED 0x00000000u
#define WS_POPUP 0x80000000u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_DISABLED 0x08000000u
#define WS_CAPTION 0x00C00000u
#define WS_BORDER 0x00800000u
#define WS_VSCROLL 0x00200000u
#define WS_HSCROLL 0x00100000u
#define WS_SYSMENU 0x00080000u
#define WS_GROUP 0x00020000u
#define WS_TABSTOP 0x00010000u
#define DS_SETFONT 0x0040u
#define DS_MODALFRAME 0x0080u
#define DS_CENTER 0x0800u

/* Buttons (the low four bits are the button type) */
#define BS_PUSHBUTTON 0x0u
#define BS_DEFPUSHBUTTON 0x1u
#define BS_CHECKBOX 0x2u
#define BS_AUTOCHECKBOX 0x3u
#define BS_RADIOBUTTON 0x4u
#define BS_3STATE 0x5u
#define BS_AUTO3STATE 0x6u
#define BS_GROUPBOX 0x7u
#define BS_AUTORADIOBUTTON 0x9u
#define BS_TYPEMASK 0xFu
/* Combo boxes (the low two bits are the kind) */
#define CBS_SIMPLE 0x1u
#define CBS_DROPDOWN 0x2u
#define CBS_DROPDOWNLIST 0x3u
#define CBS_SORT 0x100u
/* Edit fields */
#define ES_LEFT 0x0u
#define ES_UPPERCASE 0x8u
#define ES_LOWERCASE 0x10u
#define ES_PASSWORD 0x20u
#define ES_AUTOHSCROLL 0x80u
#define ES_READONLY 0x800u
#define ES_NUMBER 0x2000u
/* Static texts */
#define SS_LEFT 0x0u
#define SS_CENTER 0x1u
#define SS_RIGHT 0x2u
#define SS_NOPREFIX 0x80u

/* ---- Messages and notifications ----------------------------------------- */
#define WM_SETFOCUS 0x0007u
#define WM_KILLFOCUS 0x0008u
#define WM_ENABLE 0x000Au
#define WM_SETTEXT 0x000Cu
#define WM_GETTEXT 0x000Du
#define WM_GETTEXTLENGTH 0x000Eu
#define WM_CLOSE 0x0010u
#define WM_INITDIALOG 0x0110u
#define WM_COMMAND 0x0111u
#define WM_USER 0x0400u
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534Bu

/* WM_COMMAND: wParam = MAKEWPARAM(control id, notification), lParam = the control */
#define BN_CLICKED 0u
#define CBN_SELCHANGE 1u
#define CBN_SETFOCUS 3u
#define CBN_KILLFOCUS 4u
#define CBN_DROPDOWN 7u
#define CBN_CLOSEUP 8u
#define EN_SETFOCUS 0x0100u
#define EN_KILLFOCUS 0x0200u
#define EN_CHANGE 0x0300u
#define EN_MAXTEXT 0x0501u

/* Combo boxes. Indexes count from 0; texts compare ignoring ASCII case. */
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CB_ADDSTRING 0x0143u    /* lParam text: appended (sorted with CBS_SORT); index */
#define CB_DELETESTRING 0x0144u /* wParam index: entries left, or CB_ERR */
#define CB_GETCOUNT 0x0146u     /* entries */
#define CB_GETCURSEL 0x0147u    /* selected index, or CB_ERR */
#define CB_GETLBTEXT 0x0148u    /* wParam index, lParam buffer (no size!): length */
#define CB_GETLBTEXTLEN 0x0149u /* wParam index: length, or CB_ERR */
#define CB_INSERTSTRING 0x014Au /* wParam index (-1: the end), lParam text: index */
#define CB_RESETCONTENT 0x014Bu /* removes every entry: CB_OKAY */
#define CB_FINDSTRING 0x014Cu   /* wParam start, lParam prefix: index, or CB_ERR */
#define CB_SELECTSTRING 0x014Du /* as CB_FINDSTRING, then selects the entry found */
#define CB_SETCURSEL 0x014Eu    /* wParam index (-1: none): index, or CB_ERR */
#define CB_SHOWDROPDOWN 0x014Fu /* wParam TRUE opens the list, FALSE closes it */
#define CB_GETITEMDATA 0x0150u  /* wParam index: the entry's value, or CB_ERR */
#define CB_SETITEMDATA 0x0151u  /* wParam index, lParam value */
#define CB_GETDROPPEDSTATE 0x0157u
#define CB_FINDSTRINGEXACT 0x0158u /* wParam start, lParam text: index, or CB_ERR */
/* CB_FINDSTRING, CB_FINDSTRINGEXACT and CB_SELECTSTRING search from the entry after
 * start to the end, then from the first entry up to start (start -1 or past the end:
 * the whole list from the first entry). CB_SELECTSTRING leaves the selection as it
 * was when nothing matches. An empty prefix matches every entry. */

/* Buttons */
#define BM_GETCHECK 0x00F0u
#define BM_SETCHECK 0x00F1u /* wParam BST_*; plain buttons never check others */
#define BM_CLICK 0x00F5u    /* as a mouse click: focus, auto check, BN_CLICKED */
#define BST_UNCHECKED 0u
#define BST_CHECKED 1u
#define BST_INDETERMINATE 2u

/* Edit fields: the text limit counts characters; 0 sets the largest (0x7FFFFFFE).
 * The default limit is 30000. Setting a text through WM_SETTEXT is not limited;
 * typing is. */
#define EM_GETSEL 0x00B0u
#define EM_SETSEL 0x00B1u
#define EM_LIMITTEXT 0x00C5u
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_GETLIMITTEXT 0x00D5u

/* ---- Dialogs --------------------------------------------------------------- */
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

/* Runs the dialog template name (a text or MAKEINTRESOURCEA id, found in module,
 * 0: the executable) modally, owned by owner (0: none). The dialog and its controls
 * are created from the template; the owner is disabled while the dialog runs and
 * enabled again when it ends (when it was enabled before). proc receives
 * WM_INITDIALOG (wParam the first control that takes the focus, lParam param): when
 * it returns TRUE the focus goes to that control, otherwise to whatever it set
 * with SetFocus (the first tab stop when it set none). Then the front end runs
 * until EndDialog. Returns EndDialog's result, or -1 when the template is missing
 * (ERROR_RESOURCE_NAME_NOT_FOUND), proc is null, the owner is a stale handle, or no
 * front end can show the dialog. Dialogs nest: a dialog procedure may run another
 * dialog or a message box; the innermost open dialog gets the user's actions. */
W32_EXPORT INT_PTR WINAPI DialogBoxParamA(HINSTANCE module, LPCSTR name, HWND owner, DLGPROC proc,
                                          LPARAM param);
#define DialogBoxA(module, name, owner, proc) DialogBoxParamA(module, name, owner, proc, 0)
/* Ends a dialog run by DialogBoxParamA once its procedure returns: result becomes
 * DialogBoxParamA's return value. FALSE for a handle that is not an open dialog. */
W32_EXPORT BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);

/* A dialog's control by id (the first in template order), or 0. */
W32_EXPORT HWND WINAPI GetDlgItem(HWND dialog, INT id);
/* A control's id, or 0 (a dialog, a stale handle). */
W32_EXPORT INT WINAPI GetDlgCtrlID(HWND control);
/* Sends a message to a window: to a control it is handled by the control's class
 * (the combo, button, edit and text messages above); to a dialog it goes to the
 * dialog procedure (with the default handling of WM_SETTEXT, WM_GETTEXT,
 * WM_GETTEXTLENGTH, DM_GETDEFID, DM_SETDEFID and WM_CLOSE, which sends IDCANCEL, when
 * the procedure returns FALSE). Returns the message's result, 0 for a stale handle. */
W32_EXPORT LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/* SendMessageA to GetDlgItem(dialog, id); 0 when there is no such control. */
W32_EXPORT LRESULT WINAPI SendDlgItemMessageA(HWND dialog, INT id, UINT message, WPARAM wParam,
                                              LPARAM lParam);

/* Checks check and unchecks every other button with an id in first..last (check
 * outside the range: all unchecked). FALSE for a stale dialog. */
W32_EXPORT BOOL WINAPI CheckRadioButton(HWND dialog, INT first, INT last, INT check);
/* BM_SETCHECK to the control id; FALSE when there is none. */
W32_EXPORT BOOL WINAPI CheckDlgButton(HWND dialog, INT id, UINT check);
/* The BST_* state of the button id; 0 when there is none. */
W32_EXPORT UINT WINAPI IsDlgButtonChecked(HWND dialog, INT id);

/* Enables or disables a window; returns nonzero when it was disabled before. A
 * control that loses the focus by being disabled leaves its dialog without one. */
W32_EXPORT BOOL WINAPI EnableWindow(HWND window, BOOL enable);
W32_EXPORT BOOL WINAPI IsWindowEnabled(HWND window);
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_SHOWNA 8
#define SW_RESTORE 9
/* SW_HIDE hides the window (a hidden control loses the focus), every other command
 * shows it. Returns nonzero when the window was visible before. */
W32_EXPORT BOOL WINAPI ShowWindow(HWND window, INT command);
/* TRUE when the window and (for a control) its dialog have WS_VISIBLE. */
W32_EXPORT BOOL WINAPI IsWindowVisible(HWND window);
/* TRUE for a live window handle. */
W32_EXPORT BOOL WINAPI IsWindow(HWND window);
/* The owner of a dialog or the dialog of a control; 0 for none. */
W32_EXPORT HWND WINAPI GetParent(HWND window);

/* Texts: a dialog's caption, a control's text (a drop-down list combo box: its
 * selected entry; SetWindowTextA selects the entry of that text, FALSE when none
 * matches). GetWindowTextA copies at most size - 1 characters and a NUL and returns
 * the characters copied (0 and nothing written when size is 0). */
W32_EXPORT BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text);
W32_EXPORT INT WINAPI GetWindowTextA(HWND window, LPSTR out, INT size);
W32_EXPORT INT WINAPI GetWindowTextLengthA(HWND window);
W32_EXPORT BOOL WINAPI SetDlgItemTextA(HWND dialog, INT id, LPCSTR text);
W32_EXPORT UINT WINAPI GetDlgItemTextA(HWND dialog, INT id, LPSTR out, INT size);
/* value as a decimal text, signed (signedValue TRUE) or unsigned. */
W32_EXPORT BOOL WINAPI SetDlgItemInt(HWND dialog, INT id, UINT value, BOOL signedValue);
/* The control's text as a whole number: blanks before and after are skipped, a
 * minus sign is accepted only when signedValue is TRUE, at least one digit and
 * nothing else must be there, and the value must fit an INT (signed) or a UINT.
 * Otherwise the result is 0 and *translated (may be null) FALSE. */
W32_EXPORT UINT WINAPI GetDlgItemInt(HWND dialog, INT id, BOOL* translated, BOOL signedValue);

/* The keyboard focus: a control of the innermost open dialog (or that dialog
 * itself when none of its controls has it). SetFocus gives it to a control of an
 * open dialog (0 or a dialog: to none of its controls) and returns the previous
 * focus, 0 for a stale handle. */
W32_EXPORT HWND WINAPI SetFocus(HWND window);
W32_EXPORT HWND WINAPI GetFocus(void);
/* The next (previous: TRUE) control that Tab (Shift-Tab) reaches from control: a
 * visible, enabled control with WS_TABSTOP, wrapping around; a radio button stands
 * for its group, which Tab enters at its checked button. control 0: the first. */
W32_EXPORT HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
/* The next (previous) visible, enabled control of control's group (a group starts
 * at a control with WS_GROUP and runs to the next one), wrapping within it; static
 * texts and group boxes are passed over. control itself when there is no other. */
W32_EXPORT HWND WINAPI GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

/* ---- Geometry -------------------------------------------------------------- */
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
#define HWND_TOP ((HWND)0)

/* The screen size from the configured display (1920 x 1080 without one). */
W32_EXPORT INT WINAPI GetSystemMetrics(INT index);
/* The desktop: a window whose rectangle is the screen; GetParent of an unowned dialog
 * is 0, not the desktop. */
W32_EXPORT HWND WINAPI GetDesktopWindow(void);
/* Screen coordinates of the whole window. A dialog has a 4-pixel frame and a caption
 * of 20 pixels: its client area starts 4 right and 24 below its window's corner. */
W32_EXPORT BOOL WINAPI GetWindowRect(HWND window, RECT* out);
/* 0, 0, client width, client height. */
W32_EXPORT BOOL WINAPI GetClientRect(HWND window, RECT* out);
/* x, y: screen coordinates for a dialog, dialog client coordinates for a control. */
W32_EXPORT BOOL WINAPI MoveWindow(HWND window, INT x, INT y, INT width, INT height, BOOL repaint);
/* after is ignored (no z-order); SWP_NOMOVE, SWP_NOSIZE, SWP_SHOWWINDOW and
 * SWP_HIDEWINDOW as in Win32. */
W32_EXPORT BOOL WINAPI SetWindowPos(HWND window, HWND after, INT x, INT y, INT width, INT height,
                                    UINT flags);
/* Dialog units to pixels for the dialog (base units 6 x 12). */
W32_EXPORT BOOL WINAPI MapDialogRect(HWND dialog, RECT* rect);

/* ---- Message boxes ----------------------------------------------------------- */
#define MB_OK 0x0u
#define MB_OKCANCEL 0x1u
#define MB_ABORTRETRYIGNORE 0x2u
#define MB_YESNOCANCEL 0x3u
#define MB_YESNO 0x4u
#define MB_RETRYCANCEL 0x5u
#define MB_ICONHAND 0x10u
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x20u
#define MB_ICONEXCLAMATION 0x30u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x40u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x000u
#define MB_DEFBUTTON2 0x100u
#define MB_DEFBUTTON3 0x200u
#define MB_APPLMODAL 0x0000u
#define MB_SYSTEMMODAL 0x1000u
#define MB_TASKMODAL 0x2000u
#define MB_TYPEMASK 0xFu
#define MB_ICONMASK 0xF0u
#define MB_DEFMASK 0xF00u

/* A modal message box owned by owner (0: none) with the buttons of the type and the
 * caption (null: "Error"). It runs as a dialog named "MessageBox": a static text
 * (id 0xFFFF) and buttons whose ids are the answers (IDOK, IDCANCEL, IDYES, ...).
 * Escape answers IDCANCEL when there is a Cancel button, IDOK for MB_OK, and does
 * nothing otherwise. Returns the answer, or 0 when it cannot be shown (an unknown
 * type, a stale owner, no front end). */
W32_EXPORT INT WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

/* ---- Front ends (stand-in extensions) ---------------------------------------- *
 * W32_DIALOG_TERMINAL (the default): dialogs are drawn with ncurses on the
 *   controlling terminal; when standard input or output is not a terminal, a dialog
 *   fails with -1 (a message box with 0) after a message on standard error.
 * W32_DIALOG_SCRIPT: user actions come from a script, one a line, run against the
 *   innermost open dialog (blank lines and lines starting with # are skipped):
 *     click ID               a mouse click on the control (a button, edit or combo
 *                            box; it must be visible and enabled)
 *     choose ID TEXT         selects the combo box entry TEXT (ignoring case) and
 *                            sends CBN_SELCHANGE
 *     type ID TEXT           replaces the edit field's text (cut to its limit) and
 *                            sends EN_CHANGE
 *     key NAME               enter, escape, tab, shift-tab, space, up, down, left,
 *                            right, alt-LETTER (a mnemonic): as the keyboard in a
 *                            dialog
 *     answer ok|cancel|yes|no|abort|retry|ignore   presses that message box button
 *     expect text ID TEXT    the control's text (empty after ID: empty)
 *     expect checked ID | expect unchecked ID
 *     expect enabled ID | expect disabled ID
 *     expect visible ID | expect hidden ID
 *     expect focus ID        (expect focus none: no control has it)
 *     expect items ID A|B|C  the combo box's entries, in order
 *     expect dialog NAME     the open dialog's template name ("MessageBox")
 *     expect caption TEXT    the open dialog's caption
 *     expect message TEXT    the open message box's text
 *   A TEXT may be written in double quotes to keep blanks at its ends. The first
 *   failing line (an unknown action, a missing or disabled control, an expect that
 *   does not hold) stops the script: its message names the line and is written to
 *   standard error, and every dialog then open is cancelled. When the script has no
 *   more lines while a dialog is open, the dialog is cancelled as by Escape (a
 *   message box without Cancel answers with its last button, No or Ignore, and
 *   MB_OK with IDOK); a dialog whose
 *   procedure ignores that is ended with IDCANCEL and the script counts as failed.
 * W32_DIALOG_NONE: no user interface: every dialog fails with -1, message boxes
 *   with 0. */
#define W32_DIALOG_TERMINAL 0u
#define W32_DIALOG_SCRIPT 1u
#define W32_DIALOG_NONE 2u

/* Chooses the front end for the rest of the process (overriding QORVU_DIALOG).
 * script: the script's text for W32_DIALOG_SCRIPT (lines end with \n), else ignored.
 * Resets the script status and the saved dialog states. FALSE for an unknown front
 * end or a missing script. */
W32_EXPORT BOOL WINAPI W32SetDialogFrontEnd(UINT frontEnd, LPCSTR script);
/* W32SetDialogFrontEnd(W32_DIALOG_SCRIPT, the file's text); FALSE (with the last
 * error set) when the file cannot be read. Files above 1 MiB are refused. */
W32_EXPORT BOOL WINAPI W32LoadDialogScript(LPCSTR path);
/* The front end in use (after QORVU_DIALOG is read on first use). */
W32_EXPORT UINT WINAPI W32GetDialogFrontEnd(void);
/* TRUE while no script line has failed. message (may be null) receives the first
 * failure ("line 4: expect checked 219: not checked"), empty when none; pending (may
 * be null) the number of lines not run yet. */
W32_EXPORT BOOL WINAPI W32DialogScriptStatus(LPSTR message, DWORD size, UINT* pending);

#define W32_STATE_MAX_CONTROLS 64
typedef struct W32CONTROLSTATE {
    INT id;
    CHAR className[16]; /* BUTTON, EDIT, STATIC, COMBOBOX, ... */
    CHAR text[260];     /* the window text (a combo box: its selected entry), cut */
    DWORD style;        /* WS_VISIBLE and WS_DISABLED follow ShowWindow and EnableWindow */
    UINT check;         /* BST_* for buttons, 0 otherwise */
    BOOL enabled;
    BOOL visible;
    INT itemCount; /* combo boxes: entries, else 0 */
    INT selection; /* combo boxes: the selected index or -1, else -1 */
} W32CONTROLSTATE;
typedef struct W32DIALOGSTATE {
    CHAR templateName[64]; /* as named in the module ("PROFILE"), "#id", or "MessageBox" */
    CHAR caption[260];
    INT_PTR result;
    INT focusId;       /* the control with the focus when the dialog ended; -1: none */
    UINT controlCount; /* controls in template order, at most W32_STATE_MAX_CONTROLS */
    W32CONTROLSTATE controls[W32_STATE_MAX_CONTROLS];
} W32DIALOGSTATE;

/* The state of a dialog as it was when it ended: the dialog that ended last (name
 * null) or the last one with that template name (ignoring case). FALSE when no such
 * dialog has ended since the front end was chosen. */
W32_EXPORT BOOL WINAPI W32GetDialogState(LPCSTR name, W32DIALOGSTATE* out);
/* A dialog state as text: a line for the dialog (name, caption, result, focus) and
 * one per control (id, class, check, enabled, visible, quoted text). Writes at most
 * size - 1 characters and a NUL; returns the length of the whole text. */
W32_EXPORT DWORD WINAPI W32FormatDialogState(const W32DIALOGSTATE* state, LPSTR out, DWORD size);

#ifdef __cplusplus
}
#endif

#endif /* W32_USER_H */
