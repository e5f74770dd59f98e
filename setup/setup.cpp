// setup.cpp: CreateSetup, DestroySetup, the built-in defaults and the display's limit
// on the color format.
//
// A setup takes the display's color count and whether the default printer opens once,
// when it is created; they are never refreshed. Without a profile file the record
// gets the built-in defaults; otherwise the named profile (or the index's "~Mode")
// is loaded from it.
#include "setup/setup.h"

#include "platform/win32.h"
#include "setup/module.h"
#include "setup/profile_store.h"
#include "setup/text.h"

namespace qv {
namespace {

// Colors the display shows: 2 to the power of planes x bits (bits limited to 24);
// 0 when no display device context can be created.
uint32_t DisplayColors() {
    const HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    if (dc == 0) {
        return 0;
    }
    int32_t bits = GetDeviceCaps(dc, BITSPIXEL);
    const int32_t planes = GetDeviceCaps(dc, PLANES);
    DeleteDC(dc);
    bits = bits < 0 ? 0 : (bits > 24 ? 24 : bits);
    int64_t shift = static_cast<int64_t>(planes < 0 ? 0 : planes) * bits;
    if (shift > 24) {
        shift = 24; // several planes of colour still count as true colour
    }
    return 1u << shift;
}

} // namespace

uint32_t LimitColorFormat(uint32_t format) {
    const uint32_t n = g_currentRecord != nullptr ? g_currentRecord->displayColors : 0;
    if (n <= 256 && format == kFormat24) {
        format = kFormat256;
    }
    if (n >= 16 && n < 256 && format == kFormat256) {
        format = kFormat16;
    }
    if (n < 16) {
        format = kFormatBiLevel;
    }
    return format;
}

int32_t SetDefaultSetup(SetupRecord* record) {
    if (record == nullptr) {
        return 0;
    }
    record->profileName[0] = '\0';
    record->profilePath[0] = '\0';
    record->savedProfilePath[0] = '\0';
    CopyText(record->driverTag, kModuleBaseName);
    AppendText(record->driverTag, ".1");
    record->dialogResult = 0;
    record->hostCallback = nullptr;
    record->escapeValue = 0;
    record->colorFormat = LimitColorFormat(kFormat256);
    record->compression = kCompressDefault;
    record->fileType = kFileWin3;
    record->colorMode = kColorNormal;
    record->sizeMode = kSizeSource;
    record->resolutionMode = kResSource;
    record->lineMode = kLineModeDefault;
    record->xResolution = 96;
    record->yResolution = 96;
    record->width = 6.67;
    record->height = 5.0;
    return 0;
}

} // namespace qv

using namespace qv;

extern "C" HGLOBAL WINAPI CreateSetup(HINSTANCE /*module*/, LPCSTR profileFile, LPCSTR profileName,
                                      LPCSTR indexSection) {
    const HGLOBAL setup = GlobalAlloc(GHND, sizeof(SetupRecord)); // one fixed-size record
    if (setup == 0) {
        return 0;
    }
    auto* record = static_cast<SetupRecord*>(GlobalLock(setup));
    if (record == nullptr) {
        GlobalFree(setup);
        return 0;
    }
    g_currentSetup = setup;
    g_currentRecord = record;

    record->printerPresent = GetPrinterMetrics(nullptr, nullptr, nullptr, nullptr) == 0 ? 1 : 0;
    record->displayColors = DisplayColors();

    if (profileFile != nullptr) {
        CopyText(record->profilePath, profileFile);
    }
    CopyText(record->indexSection,
             indexSection != nullptr && indexSection[0] != '\0' ? indexSection : kModuleBaseName);
    if (FindProfileFile(record->profilePath) != 0) {
        record->profilePath[0] = '\0';
        SetDefaultSetup(record);
    } else {
        if (profileName != nullptr) {
            CopyText(record->profileName, profileName);
        } else {
            GetPrivateProfileStringA(kModuleBaseName, LoadModuleString(kStrMode).text, "",
                                     record->profileName, MAX_PATH, record->profilePath);
        }
        LoadProfile();
    }
    GlobalUnlock(setup);
    return setup;
}

extern "C" int32_t WINAPI DestroySetup(HGLOBAL setup) {
    if (GlobalLock(setup) == nullptr) {
        return 0;
    }
    GlobalUnlock(setup);
    GlobalFree(setup);
    g_currentRecord = nullptr;
    if (g_currentSetup == setup) {
        g_currentSetup = 0;
    }
    return 0;
}
