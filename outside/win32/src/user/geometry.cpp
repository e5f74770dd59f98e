// geometry.cpp: window rectangles. Dialog units become pixels with the base units
// 6 x 12 (x * 6 / 4, y * 12 / 8, rounded down); a dialog's window is its client
// area plus a 4-pixel frame and a 20-pixel caption. The screen is the configured
// display (1920 x 1080 when there is none).
#include "../config.h"
#include "window.h"

namespace w32::user {

namespace {

constexpr HWND kDesktop = 0x00000010u; // below every table handle
// The frame lies on all four sides; the caption adds to the height, between the top frame and the
// client area.
constexpr LONG kFrame = 4, kCaption = 20;

LONG ScreenWidth() {
    DeviceConfig d = Display();
    return d.present ? d.horzRes : 1920;
}
LONG ScreenHeight() {
    DeviceConfig d = Display();
    return d.present ? d.vertRes : 1080;
}

} // namespace

// Converts both corners rather than the size, so that controls adjoining in dialog units share an
// edge in pixels. For x = 1 and cx = 1 the edges are 6 / 4 = 1 and 12 / 4 = 3, a width of 2,
// although one unit converted by itself gives 1.
RECT MapUnits(int x, int y, int cx, int cy) {
    RECT r{};
    r.left = x * 6 / 4;
    r.top = y * 12 / 8;
    r.right = (x + cx) * 6 / 4;
    r.bottom = (y + cy) * 12 / 8;
    return r;
}

// Uses just the size of client and puts the outer corner at left, top. A 300 x 150 client area
// needs a window of 308 x 178: 8 more across, and 4 + 20 + 4 = 28 more down.
RECT DialogWindowRect(const RECT& client, LONG left, LONG top) {
    RECT r{};
    r.left = left;
    r.top = top;
    r.right = left + (client.right - client.left) + 2 * kFrame;
    r.bottom = top + (client.bottom - client.top) + kFrame + kCaption + kFrame;
    return r;
}

// Screen position of the client area, the inverse of the offsets in DialogWindowRect: a dialog at
// 100, 100 has its client origin at 104, 124. Control rectangles and the positions of owned
// dialogs count from here.
POINT ClientOrigin(const Window& dialog) {
    return POINT{dialog.rect.left + kFrame, dialog.rect.top + kFrame + kCaption};
}

POINT ScreenCentre() {
    return POINT{ScreenWidth() / 2, ScreenHeight() / 2};
}

} // namespace w32::user

using namespace w32::user;

extern "C" {

W32_EXPORT INT WINAPI GetSystemMetrics(INT index) {
    switch (index) {
    case SM_CXSCREEN:
        return ScreenWidth();
    case SM_CYSCREEN:
        return ScreenHeight();
    // Other metrics are reported as 0.
    default:
        return 0;
    }
}

W32_EXPORT HWND WINAPI GetDesktopWindow(void) {
    return kDesktop;
}

W32_EXPORT BOOL WINAPI GetWindowRect(HWND window, RECT* out) {
    Guard guard(Lock());
    if (out == nullptr) {
        return FALSE;
    }
    // The desktop handle has no table entry, so it must be handled before Find.
    if (window == kDesktop) {
        *out = RECT{0, 0, ScreenWidth(), ScreenHeight()};
        return TRUE;
    }
    Window* w = Find(window);
    if (w == nullptr) {
        return FALSE;
    }
    RECT r = w->rect;
    // A control's rectangle is stored relative to its dialog's client area, so the origin is added
    // for screen coordinates. A dialog's rectangle is already in them.
    if (w->kind != Kind::Dialog) {
        Window* d = FindQuiet(w->parent);
        POINT o = d != nullptr ? ClientOrigin(*d) : POINT{0, 0};
        r.left += o.x;
        r.right += o.x;
        r.top += o.y;
        r.bottom += o.y;
    }
    *out = r;
    return TRUE;
}

// The result starts at 0, 0 and gives just the size. For a dialog the frame and caption are taken
// off, 8 across and 28 down, and a window smaller than that yields 0 instead of a negative size.
W32_EXPORT BOOL WINAPI GetClientRect(HWND window, RECT* out) {
    Guard guard(Lock());
    if (out == nullptr) {
        return FALSE;
    }
    if (window == kDesktop) {
        *out = RECT{0, 0, ScreenWidth(), ScreenHeight()};
        return TRUE;
    }
    Window* w = Find(window);
    if (w == nullptr) {
        return FALSE;
    }
    LONG width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
    if (w->kind == Kind::Dialog) {
        width -= 2 * kFrame;
        height -= 2 * kFrame + kCaption;
    }
    *out = RECT{0, 0, width > 0 ? width : 0, height > 0 ? height : 0};
    return TRUE;
}

// The position is in the system of the stored rectangle: screen for a dialog, client area of the
// dialog for a control. The stacking order is not kept, so after has no effect.
W32_EXPORT BOOL WINAPI SetWindowPos(HWND window, HWND after, INT x, INT y, INT width, INT height,
                                    UINT flags) {
    (void)after;
    Guard guard(Lock());
    Window* w = Find(window);
    if (w == nullptr) {
        return FALSE;
    }
    RECT& r = w->rect;
    // Holds the size to apply: the present one under SWP_NOSIZE, otherwise the requested one with
    // negatives cut to 0. The far edges are then rebuilt from it, so a move alone keeps the size.
    LONG oldWidth = r.right - r.left, oldHeight = r.bottom - r.top;
    if ((flags & SWP_NOMOVE) == 0) {
        r.left = x;
        r.top = y;
    }
    if ((flags & SWP_NOSIZE) == 0) {
        oldWidth = width > 0 ? width : 0;
        oldHeight = height > 0 ? height : 0;
    }
    r.right = r.left + oldWidth;
    r.bottom = r.top + oldHeight;
    if (w->kind != Kind::Dialog) {
        // Keeps a control's dialog units in step with its pixels, rounded towards zero: 10 pixels
        // across give 40 / 6 = 6 units. A dialog keeps the units it was created with.
        w->duX = static_cast<int16_t>(r.left * 4 / 6);
        w->duY = static_cast<int16_t>(r.top * 8 / 12);
        w->duCx = static_cast<int16_t>(oldWidth * 4 / 6);
        w->duCy = static_cast<int16_t>(oldHeight * 8 / 12);
    }
    // Showing wins when both flags are given; with neither, visibility is unchanged.
    if ((flags & SWP_SHOWWINDOW) != 0) {
        w->style |= WS_VISIBLE;
    } else if ((flags & SWP_HIDEWINDOW) != 0) {
        w->style &= ~WS_VISIBLE;
    }
    return TRUE;
}

W32_EXPORT BOOL WINAPI MoveWindow(HWND window, INT x, INT y, INT width, INT height, BOOL repaint) {
    (void)repaint;
    // The flags contain neither SWP_NOMOVE nor SWP_NOSIZE, so position and size are both applied.
    return SetWindowPos(window, 0, x, y, width, height, SWP_NOZORDER);
}

// Converts the four edges in place with the same factors as MapUnits: 4, 8, 54, 22 becomes 6, 12,
// 81, 33. The window is only checked for existence, as the factors are the same for all dialogs.
W32_EXPORT BOOL WINAPI MapDialogRect(HWND dialog, RECT* rect) {
    Guard guard(Lock());
    if (rect == nullptr || Find(dialog) == nullptr) {
        return FALSE;
    }
    RECT r = *rect;
    rect->left = r.left * 6 / 4;
    rect->right = r.right * 6 / 4;
    rect->top = r.top * 12 / 8;
    rect->bottom = r.bottom * 12 / 8;
    return TRUE;
}

} // extern "C"
