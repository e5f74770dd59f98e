// print_dialog.cpp: PrintDlgA without a user interface, and CommDlgExtendedError.
//
// Only PD_RETURNDEFAULT is supported (there is no dialog to show): it answers
// with the default printer of WIN.INI ([windows] DEVICE=device,driver,port),
// a DEVNAMES block naming it and a zero-filled device-mode block holding its
// name and size, both movable global memory that the caller frees; PD_RETURNDC
// or PD_RETURNIC also give a device or information context on it. The structure
// size must be 66 (the 32-bit layout callers pass) or sizeof(PRINTDLGA).
// Without a default printer, or with a device-mode or device-names block passed
// in, the call fails and CommDlgExtendedError tells why.
#include "gdi/internal.h"

#include <cstring>
#include <string>

namespace w32::gdi {
namespace {

thread_local DWORD dialogError = 0;

std::string Field(const std::string& s, size_t index) {
    size_t start = 0;
    for (size_t i = 0; i < index; ++i) {
        start = s.find(',', start);
        if (start == std::string::npos)
            return {};
        ++start;
    }
    std::string f = s.substr(start, s.find(',', start) - start);
    const size_t a = f.find_first_not_of(" \t"), b = f.find_last_not_of(" \t");
    return a == std::string::npos ? std::string() : f.substr(a, b - a + 1);
}

HGLOBAL DevNames(const std::string& driver, const std::string& device, const std::string& port) {
    const size_t size = 8 + driver.size() + device.size() + port.size() + 3;
    const HGLOBAL h = GlobalAlloc(GHND, size);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    if (!p)
        return h ? GlobalFree(h) : 0;
    const auto put = [&](size_t at, size_t v) {
        const auto w = static_cast<WORD>(v);
        std::memcpy(p + at, &w, 2);
    };
    size_t at = 8;
    put(0, at);
    std::memcpy(p + at, driver.c_str(), driver.size() + 1);
    at += driver.size() + 1;
    put(2, at);
    std::memcpy(p + at, device.c_str(), device.size() + 1);
    at += device.size() + 1;
    put(4, at);
    std::memcpy(p + at, port.c_str(), port.size() + 1);
    put(6, 1); // DN_DEFAULTPRN
    GlobalUnlock(h);
    return h;
}

HGLOBAL DevMode(const std::string& device) {
    constexpr size_t kSize = 156; // the 32-bit device-mode layout
    const HGLOBAL h = GlobalAlloc(GHND, kSize);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    if (!p)
        return h ? GlobalFree(h) : 0;
    std::memcpy(p, device.c_str(), std::min<size_t>(device.size(), 31));
    const WORD version = 0x0401, size = kSize;
    std::memcpy(p + 32, &version, 2);
    std::memcpy(p + 36, &size, 2);
    GlobalUnlock(h);
    return h;
}

} // namespace
} // namespace w32::gdi

using namespace w32::gdi;

extern "C" {

W32_EXPORT DWORD WINAPI CommDlgExtendedError(void) {
    return dialogError;
}

W32_EXPORT BOOL WINAPI PrintDlgA(PRINTDLGA* pd) {
    dialogError = 0;
    if (!pd || (pd->lStructSize != 66 && pd->lStructSize != sizeof(PRINTDLGA))) {
        dialogError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!(pd->Flags & PD_RETURNDEFAULT)) {
        dialogError = CDERR_DIALOGFAILURE; // no user interface
        return FALSE;
    }
    if (pd->hDevMode || pd->hDevNames) {
        dialogError = PDERR_RETDEFFAILURE;
        return FALSE;
    }
    const w32::DeviceConfig prn = w32::DefaultPrinter();
    char line[MAX_PATH] = {};
    GetProfileStringA("windows", "device", "", line, sizeof line);
    if (!prn.present) {
        dialogError = PDERR_NODEFAULTPRN;
        return FALSE;
    }
    const std::string driver = Field(line, 1), port = Field(line, 2);
    pd->hDevNames = DevNames(driver, prn.name, port);
    pd->hDevMode = DevMode(prn.name);
    if (!pd->hDevNames || !pd->hDevMode) {
        GlobalFree(pd->hDevNames);
        GlobalFree(pd->hDevMode);
        pd->hDevNames = pd->hDevMode = 0;
        dialogError = CDERR_MEMALLOCFAILURE;
        return FALSE;
    }
    pd->hDC = 0;
    if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
        pd->hDC = (pd->Flags & PD_RETURNDC)
                      ? CreateDCA(driver.c_str(), prn.name.c_str(), port.c_str(), nullptr)
                      : CreateICA(driver.c_str(), prn.name.c_str(), port.c_str(), nullptr);
        if (!pd->hDC) {
            dialogError = PDERR_CREATEICFAILURE;
            return FALSE;
        }
    }
    return TRUE;
}

} // extern "C"
