// profile_load.cpp: LoadProfile, one profile section into the current record.
//
// Order of reading: "Driver" (no driver: nothing else changes), the integer keys,
// then resolution and size. The Printer modes fall back to Screen when the setup has
// no printer; Screen and Printer take the device's values, the other modes the keys.
#include "setup/module.h"
#include "setup/profile_store.h"
#include "setup/setup.h"
#include "setup/text.h"

namespace qv {
namespace {

uint32_t ReadInt(const SetupRecord& r, StringId key, uint32_t deflt) {
    return GetPrivateProfileIntA(r.profileName, LoadModuleString(key).text, static_cast<INT>(deflt),
                                 r.profilePath);
}

double ReadInches(const SetupRecord& r, StringId key, const char* deflt) {
    char text[30] = {}; // at most 29 characters, as the dialog's fields hold far less
    GetPrivateProfileStringA(r.profileName, LoadModuleString(key).text, deflt, text, sizeof text,
                             r.profilePath);
    return ParseDecimal(text);
}

} // namespace

int32_t LoadProfile() {
    SetupRecord* r = g_currentRecord;
    if (r == nullptr) {
        return 0;
    }
    if (GetPrivateProfileStringA(r->profileName, LoadModuleString(kStrDriver).text, "",
                                 r->driverTag, sizeof r->driverTag, r->profilePath) == 0) {
        r->driverTag[0] = '\0';
        return 0;
    }
    r->colorMode = ReadInt(*r, kStrColorMode, kColorNormal);
    r->sizeMode = ReadInt(*r, kStrSizeMode, kSizeSource);
    r->colorFormat = LimitColorFormat(ReadInt(*r, kStrColorFormat, kFormat256));
    r->resolutionMode = ReadInt(*r, kStrResolutionMode, kResExplicit);
    r->compression = ReadInt(*r, kStrCompressionMode, kCompressDefault);
    r->fileType = ReadInt(*r, kStrFileType, kFileWin3);
    r->lineMode = ReadInt(*r, kStrLineMode, kLineModeDefault);

    if (r->resolutionMode == kResPrinter && r->printerPresent == 0) {
        r->resolutionMode = kResScreen;
    }
    uint16_t ppiX = static_cast<uint16_t>(r->xResolution);
    uint16_t ppiY = static_cast<uint16_t>(r->yResolution);
    if (r->resolutionMode == kResScreen) {
        GetDisplayMetrics(nullptr, nullptr, &ppiX, &ppiY);
        r->xResolution = static_cast<int16_t>(ppiX);
        r->yResolution = static_cast<int16_t>(ppiY);
    } else if (r->resolutionMode == kResPrinter) {
        GetPrinterMetrics(nullptr, nullptr, &ppiX, &ppiY);
        r->xResolution = static_cast<int16_t>(ppiX);
        r->yResolution = static_cast<int16_t>(ppiY);
    } else {
        r->xResolution = Low16(ReadInt(*r, kStrXResolution, 96));
        r->yResolution = Low16(ReadInt(*r, kStrYResolution, 96));
    }

    if (r->sizeMode == kSizePrinter && r->printerPresent == 0) {
        r->sizeMode = kSizeScreen;
    }
    if (r->sizeMode == kSizeScreen) {
        GetDisplayMetrics(&r->width, &r->height, nullptr, nullptr);
    } else if (r->sizeMode == kSizePrinter) {
        GetPrinterMetrics(&r->width, &r->height, nullptr, nullptr);
    } else {
        r->width = ReadInches(*r, kStrWidth, "6.67");
        r->height = ReadInches(*r, kStrHeight, "5.00");
    }
    return 1;
}

} // namespace qv
