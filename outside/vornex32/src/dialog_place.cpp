// dialog_place.cpp: VxPlaceDialog, which puts a dialog over the window that owns it.
//
// The dialog is centred on its parent's window rectangle (on the screen when there
// is no parent or the parent's rectangle cannot be had), then moved back inside the
// screen so that its caption stays reachable: the left and top edges win when the
// dialog is larger than the screen. Its size is never changed.
#include "platform/win32.h"
#include "vornex32/vornex32.h"

namespace {

// The screen's width and height in pixels.
RECT ScreenRect() {
    RECT r{};
    r.right = GetSystemMetrics(SM_CXSCREEN);
    r.bottom = GetSystemMetrics(SM_CYSCREEN);
    return r;
}

// The start of a span of size centred on [lo, hi), then kept inside [0, limit).
int64_t Place(int64_t lo, int64_t hi, int64_t size, int64_t limit) {
    int64_t start = lo + (hi - lo - size) / 2;
    if (start + size > limit) {
        start = limit - size;
    }
    return start < 0 ? 0 : start;
}

} // namespace

extern "C" VX_EXPORT BOOL WINAPI VxPlaceDialog(HWND parent, HWND dialog) {
    RECT own{};
    if (dialog == 0 || !GetWindowRect(dialog, &own)) {
        return FALSE;
    }
    const RECT screen = ScreenRect();
    RECT around = screen;
    if (parent != 0 && !GetWindowRect(parent, &around)) {
        around = screen;
    }
    const int64_t width = int64_t{own.right} - own.left;
    const int64_t height = int64_t{own.bottom} - own.top;
    // Both results lie between 0 and the screen's size (an INT) or are 0.
    const int x = static_cast<int>(Place(around.left, around.right, width, screen.right));
    const int y = static_cast<int>(Place(around.top, around.bottom, height, screen.bottom));
    return SetWindowPos(dialog, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
