// internal.h: helpers shared by the GDI files of libw32 (one concern a file:
// handles.cpp, stock.cpp, dc.cpp, ... ; see each file's header).
#pragma once

#include "gdi/objects.h"

namespace w32::gdi {

// stock.cpp
HGDIOBJ StockObject(int index);
HBITMAP StockBitmap();
DcAttrs DefaultAttrs(bool memory);

// dc.cpp
// The DC behind a handle, or nullptr (last error ERROR_INVALID_HANDLE).
Dc* GetDc(HDC h);
HDC NewDc(Device device, const DeviceConfig& cfg, bool infoOnly);

} // namespace w32::gdi
