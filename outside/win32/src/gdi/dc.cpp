// dc.cpp: device contexts: CreateDCA, CreateICA, CreateCompatibleDC, DeleteDC,
// SaveDC, RestoreDC and GetDeviceCaps.
//
// Devices come from the configuration (config.h): "DISPLAY" (any case) is the
// display unless QORVU_DISPLAY=none; any other name is the default printer when
// the device argument names it (case-insensitive), as WIN.INI's [windows]
// DEVICE=device,driver,port does. The driver argument of a printer is not
// checked: Win32 accepts its driver name or "WINSPOOL" there.
// A memory DC answers GetDeviceCaps with its reference device's metrics; a
// metafile DC with the display's, TECHNOLOGY being DT_METAFILE.
#include "gdi/internal.h"
#include "gdi/meta.h"

#include <strings.h>

namespace w32::gdi {

Dc* GetDc(HDC h) {
    Dc* dc = Get<Dc>(h);
    if (!dc)
        SetLastError(ERROR_INVALID_HANDLE);
    return dc;
}

HDC NewDc(Device device, const DeviceConfig& cfg, bool infoOnly) {
    Dc dc;
    dc.device = device;
    dc.infoOnly = infoOnly;
    dc.cfg = cfg;
    dc.a = DefaultAttrs(device == Device::Memory);
    const HDC h = Insert(std::move(dc));
    if (!h)
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return h;
}

namespace {

HDC OpenDevice(LPCSTR driver, LPCSTR device, bool infoOnly) {
    if (driver && strcasecmp(driver, "DISPLAY") == 0) {
        const DeviceConfig cfg = Display();
        if (!cfg.present) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return 0;
        }
        return NewDc(Device::Display, cfg, infoOnly);
    }
    const DeviceConfig cfg = DefaultPrinter();
    if (!cfg.present || !device || cfg.name.empty() || strcasecmp(device, cfg.name.c_str()) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    return NewDc(Device::Printer, cfg, infoOnly);
}

int32_t MillimetresOf(int32_t pixels, int32_t perInch) {
    if (perInch <= 0)
        return 0;
    return static_cast<int32_t>((static_cast<int64_t>(pixels) * 254 + perInch * 5) /
                                (perInch * 10));
}

int32_t Caps(const Dc& dc, int index) {
    const DeviceConfig& c = dc.cfg;
    const bool printer = dc.device == Device::Printer;
    const bool palette = c.bitsPixel == 8;
    switch (index) {
    case DRIVERVERSION:
        return 0x400;
    case TECHNOLOGY:
        if (dc.device == Device::Metafile)
            return DT_METAFILE;
        return printer ? DT_RASPRINTER : DT_RASDISPLAY;
    case HORZSIZE:
        return MillimetresOf(c.horzRes, c.logPixelsX);
    case VERTSIZE:
        return MillimetresOf(c.vertRes, c.logPixelsY);
    case HORZRES:
        return c.horzRes;
    case VERTRES:
        return c.vertRes;
    case BITSPIXEL:
        return c.bitsPixel;
    case PLANES:
        return c.planes;
    case NUMCOLORS:
        if (c.bitsPixel * c.planes > 8)
            return -1;
        return palette ? 20 : 1 << (c.bitsPixel * c.planes);
    case RASTERCAPS:
        return RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT |
               RC_STRETCHDIB | (palette ? RC_PALETTE : 0);
    case LOGPIXELSX:
        return c.logPixelsX;
    case LOGPIXELSY:
        return c.logPixelsY;
    case SIZEPALETTE:
        return palette ? 256 : 0;
    case PHYSICALWIDTH:
        return printer ? c.horzRes : 0;
    case PHYSICALHEIGHT:
        return printer ? c.vertRes : 0;
    case PHYSICALOFFSETX:
    case PHYSICALOFFSETY:
        return 0;
    default:
        return 0;
    }
}

} // namespace
} // namespace w32::gdi

using namespace w32::gdi;

extern "C" {

W32_EXPORT HDC WINAPI CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR, const DEVMODEA*) {
    return OpenDevice(driver, device, false);
}

W32_EXPORT HDC WINAPI CreateICA(LPCSTR driver, LPCSTR device, LPCSTR, const DEVMODEA*) {
    return OpenDevice(driver, device, true);
}

W32_EXPORT HDC WINAPI CreateCompatibleDC(HDC dc) {
    w32::DeviceConfig cfg;
    if (dc == 0) {
        cfg = w32::Display();
        if (!cfg.present) {
            // No display: a memory DC still works on monochrome bitmaps.
            cfg = w32::DeviceConfig{true, 1, 1, 96, 96, 1, 1, "DISPLAY"};
        }
    } else {
        Dc* ref = GetDc(dc);
        if (!ref)
            return 0;
        if (ref->device == Device::Metafile) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        cfg = ref->cfg;
    }
    return NewDc(Device::Memory, cfg, false);
}

W32_EXPORT BOOL WINAPI DeleteDC(HDC dc) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    if (d->device == Device::Memory)
        if (Bitmap* bm = Get<Bitmap>(d->a.bitmap); bm && bm->selectedInto == dc)
            bm->selectedInto = 0;
    return Remove(dc) ? TRUE : FALSE;
}

W32_EXPORT INT WINAPI GetDeviceCaps(HDC dc, INT index) {
    Dc* d = GetDc(dc);
    return d ? Caps(*d, index) : 0;
}

W32_EXPORT INT WINAPI SaveDC(HDC dc) {
    Dc* d = GetDc(dc);
    if (!d)
        return 0;
    if (d->rec)
        return MetaRecord(*d, META_SAVEDC, {}) ? 1 : 0;
    if (d->saved.size() >= 4096) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    d->saved.push_back(d->a);
    return static_cast<INT>(d->saved.size());
}

// level > 0: the state SaveDC returned level for; level < 0: that many back.
W32_EXPORT BOOL WINAPI RestoreDC(HDC dc, INT level) {
    Dc* d = GetDc(dc);
    if (!d)
        return FALSE;
    if (d->rec)
        return MetaRecord(*d, META_RESTOREDC, {static_cast<int16_t>(level)});
    const int64_t depth = static_cast<int64_t>(d->saved.size());
    const int64_t target = level < 0 ? depth + level : static_cast<int64_t>(level) - 1;
    if (level == 0 || target < 0 || target >= depth) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const HBITMAP before = d->a.bitmap;
    d->a = d->saved[static_cast<size_t>(target)];
    d->saved.resize(static_cast<size_t>(target));
    if (d->device == Device::Memory && before != d->a.bitmap) {
        // The restored bitmap must still exist and be free; otherwise keep the current one.
        Bitmap* restored = Get<Bitmap>(d->a.bitmap);
        if (!restored || (restored->selectedInto != 0 && restored->selectedInto != dc)) {
            d->a.bitmap = before;
        } else {
            if (Bitmap* old = Get<Bitmap>(before))
                old->selectedInto = 0;
            if (!IsStock(d->a.bitmap))
                restored->selectedInto = dc;
        }
    }
    return TRUE;
}

} // extern "C"
