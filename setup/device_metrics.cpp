// device_metrics.cpp: the display's and the default printer's size and resolution,
// as a setup takes them (GetDisplayMetrics, GetPrinterMetrics).
//
// The default printer is WIN.INI's [windows] DEVICE=device,driver,port; the three
// parts lose surrounding blanks. A value without a device or a driver name counts as
// no printer.
#include <cstring>

#include "platform/result_codes.h"
#include "platform/win32.h"
#include "setup/setup.h"
#include "setup/text.h"

namespace qv {
namespace {

uint16_t Cut16(int32_t value) {
    return static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
}

double Inches(int32_t pixels, int32_t perInch) {
    return static_cast<double>(pixels) / static_cast<double>(perInch);
}

// Fills the outputs from a device context and deletes it.
void TakeMetrics(HDC dc, double* widthInches, double* heightInches, uint16_t* xPpi,
                 uint16_t* yPpi) {
    const int32_t ppiX = GetDeviceCaps(dc, LOGPIXELSX);
    const int32_t ppiY = GetDeviceCaps(dc, LOGPIXELSY);
    if (widthInches != nullptr && heightInches != nullptr && ppiX > 0 && ppiY > 0) {
        *widthInches = Inches(GetDeviceCaps(dc, HORZRES), ppiX);
        *heightInches = Inches(GetDeviceCaps(dc, VERTRES), ppiY);
    }
    if (xPpi != nullptr && yPpi != nullptr) {
        *xPpi = Cut16(ppiX);
        *yPpi = Cut16(ppiY);
    }
    DeleteDC(dc);
}

// One comma-separated part of text starting at *p, without surrounding blanks.
void NextPart(const char*& p, char (&out)[MAX_PATH]) {
    while (*p == ' ' || *p == '\t') {
        ++p;
    }
    const char* end = std::strchr(p, ',');
    size_t len = end != nullptr ? static_cast<size_t>(end - p) : std::strlen(p);
    const char* next = end != nullptr ? end + 1 : p + len;
    while (len > 0 && (p[len - 1] == ' ' || p[len - 1] == '\t')) {
        --len;
    }
    if (len >= MAX_PATH) {
        len = MAX_PATH - 1;
    }
    std::memcpy(out, p, len);
    out[len] = '\0';
    p = next;
}

} // namespace

int32_t GetDisplayMetrics(double* widthInches, double* heightInches, uint16_t* xPpi,
                          uint16_t* yPpi) {
    const HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    if (dc != 0) {
        TakeMetrics(dc, widthInches, heightInches, xPpi, yPpi);
    }
    return 0;
}

int32_t GetPrinterMetrics(double* widthInches, double* heightInches, uint16_t* xPpi,
                          uint16_t* yPpi) {
    char value[MAX_PATH] = {};
    if (GetProfileStringA("WINDOWS", "DEVICE", "", value, MAX_PATH) == 0) {
        return ERR_NO_PRINTER;
    }
    char device[MAX_PATH];
    char driver[MAX_PATH];
    char port[MAX_PATH];
    const char* p = value;
    NextPart(p, device);
    NextPart(p, driver);
    NextPart(p, port);
    if (device[0] == '\0' || driver[0] == '\0') {
        return ERR_NO_PRINTER;
    }
    const HDC dc = CreateDCA(driver, device, port, nullptr);
    if (dc == 0) {
        return ERR_NO_PRINTER;
    }
    TakeMetrics(dc, widthInches, heightInches, xPpi, yPpi);
    return 0;
}

} // namespace qv
