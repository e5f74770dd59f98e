// user_term_demo.cpp: runs the filter's PROFILE template with a small dialog
// procedure of its own (radio groups, the enabling of the edit fields and of the
// compression group, a message box from "New..."), on the front end that
// QORVU_DIALOG chooses. Writes the dialog's result and final state to the file
// named by its argument. Used by terminal_test.sh.
#include <cstdio>
#include <string>

#include "w32/user.h"

namespace {

// Drives one modal dialog and writes out what it left behind. main loads the module and runs the
// dialog; Proc fills the controls on WM_INITDIALOG, then reacts to button clicks until OK or
// Cancel ends it. No state is kept in variables: Checked reads the radio buttons back and
// Compression derives the enabling from them. The output file is opened only after the dialog has
// ended.
bool Checked(HWND d, int id) {
    return IsDlgButtonChecked(d, id) == BST_CHECKED;
}

// Must run after each change to the 215-222 or 331-332 group, since the result depends on both.
// With 219 and 331 checked the three controls are enabled; clicking 222 or 332 then disables them.
void Compression(HWND d) {
    const bool on = (Checked(d, 219) || Checked(d, 221)) && Checked(d, 331);
    for (int id : {223, 224, 228}) {
        EnableWindow(GetDlgItem(d, id), on);
    }
}

INT_PTR CALLBACK Proc(HWND d, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        SetWindowTextA(d, "BMP Export");
        for (const char* name : {"~Default Mode", "Photo", "*Mine"}) {
            SendDlgItemMessageA(d, 101, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        }
        SendDlgItemMessageA(d, 101, CB_SETCURSEL, 0, 0);
        CheckRadioButton(d, 215, 222, 222);
        CheckRadioButton(d, 307, 310, 307);
        CheckRadioButton(d, 600, 603, 600);
        CheckRadioButton(d, 103, 107, 103);
        CheckRadioButton(d, 331, 332, 331);
        CheckRadioButton(d, 224, 228, 224);
        SetDlgItemInt(d, 311, 96, FALSE);
        SetDlgItemInt(d, 313, 96, FALSE);
        SetDlgItemTextA(d, 321, "6.67");
        SetDlgItemTextA(d, 323, "5.0");
        // Matches the starting choices: 311 and 313 wait for button 310, 321 and 323 for 603.
        // Nothing here enables 112 later.
        for (int id : {311, 313, 321, 323, 112}) {
            EnableWindow(GetDlgItem(d, id), FALSE);
        }
        ShowWindow(GetDlgItem(d, 113), SW_HIDE);
        Compression(d);
        SetFocus(GetDlgItem(d, 101));
        // FALSE because the focus was set here; TRUE would let the dialog manager move it to its
        // default control.
        return FALSE;
    }
    // Other notifications, such as a selection change in the combo box, are left to default
    // handling.
    if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) {
        return FALSE;
    }
    const int id = LOWORD(wParam);
    if (id >= 215 && id <= 222) {
        CheckRadioButton(d, 215, 222, id);
        Compression(d);
    } else if (id >= 307 && id <= 310) {
        CheckRadioButton(d, 307, 310, id);
        EnableWindow(GetDlgItem(d, 311), id == 310);
        EnableWindow(GetDlgItem(d, 313), id == 310);
    } else if (id >= 600 && id <= 603) {
        CheckRadioButton(d, 600, 603, id);
        EnableWindow(GetDlgItem(d, 321), id == 603);
        EnableWindow(GetDlgItem(d, 323), id == 603);
    } else if (id >= 103 && id <= 107) {
        CheckRadioButton(d, 103, 107, id);
    } else if (id == 331 || id == 332) {
        CheckRadioButton(d, 331, 332, id);
        Compression(d);
    } else if (id == 224 || id == 228) {
        CheckRadioButton(d, 224, 228, id);
    } else if (id == IDOK || id == IDCANCEL) {
        EndDialog(d, id);
    } else if (id == 111) {
        if (MessageBoxA(d, "Create a profile?", "New", MB_YESNO | MB_ICONQUESTION) == IDYES) {
            SendDlgItemMessageA(d, 101, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("*New"));
        }
    }
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: user_term_demo OUTPUT\n");
        return 2;
    }
    HMODULE module = LoadLibraryA("USERQORVU.DLL");
    if (module == 0) {
        std::fprintf(stderr, "USERQORVU.DLL: error %u\n", GetLastError());
        return 2;
    }
    const INT_PTR result = DialogBoxParamA(module, "PROFILE", 0, Proc, 0);
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        return 2;
    }
    std::fprintf(out, "result %d\n", static_cast<int>(result));
    W32DIALOGSTATE state;
    if (W32GetDialogState("PROFILE", &state)) {
        // The first call, without a buffer, yields the length; the extra byte holds the
        // terminator, where fputs stops.
        std::string text(W32FormatDialogState(&state, nullptr, 0) + 1, '\0');
        W32FormatDialogState(&state, text.data(), static_cast<DWORD>(text.size()));
        std::fputs(text.c_str(), out);
    }
    std::fclose(out);
    FreeLibrary(module);
    // -1 means the dialog could not be run; OK and Cancel both exit with 0.
    return result == -1 ? 1 : 0;
}
