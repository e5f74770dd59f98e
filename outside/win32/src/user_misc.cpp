// user_misc.cpp: small user functions without a window system behind them.
//
// GetActiveWindow: the innermost open modal dialog (a message box included), or
// 0 when no dialog is open (callers then use the desktop as owner).
#include "user/window.h"
#include "w32/w32.h"

extern "C" {

W32_EXPORT HWND WINAPI GetActiveWindow(void) {
    w32::user::Guard guard(w32::user::Lock());
    return w32::user::TopDialog();
}

} // extern "C"
