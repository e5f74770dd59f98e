// dialog_error_box.cpp: VxErrorBox, the message of a result code in a modal message
// box.
//
// The text is the code's entry of the result table (VxResultText); the caption is
// the file name of the module that reports it, so the user sees who complains. The
// box is owned by the active window, which is the dialog the module runs when it
// asks from within one.
#include "platform/win32.h"
#include "vornex32/vornex32.h"

extern "C" VX_EXPORT INT WINAPI VxErrorBox(HINSTANCE instance, INT code, uint32_t /*reserved1*/,
                                           uint32_t /*reserved2*/, UINT style) {
    char modulePath[MAX_PATH] = {};
    char caption[MAX_PATH] = {};
    if (instance != 0 && GetModuleFileNameA(instance, modulePath, MAX_PATH) > 0) {
        VxPathFileName(caption, modulePath);
    }
    return MessageBoxA(GetActiveWindow(), VxResultText(code),
                       caption[0] != '\0' ? caption : nullptr, style);
}
