// user_misc.cpp: small user functions without a window system behind them.
//
// GetActiveWindow: there is no window system yet, so no window is ever active
// and the result is 0 (callers then use the desktop as owner). When the dialog
// manager exists it will answer from its own window list.
#include "w32/w32.h"

extern "C" {

W32_EXPORT HWND WINAPI GetActiveWindow(void) {
    return 0;
}

} // extern "C"
