// metafile_raster.cpp: a metafile source on the raster path (RenderMetafile of
// vector_path.h). The metafile is played as the vector path's rasterizer plays it:
// a white 24-bit bitmap, the anisotropic mapping with the bounds as the window and
// the bitmap as the viewport, then the records. The rows are held as a BMP file in
// memory, so that the raster path reads them with the BMP reader like any source,
// and the resolution travels in its header.
//
// Size: the bounds' width and height (absolute) in logical units, or with units per
// inch their size in inches times `dpi`, rounded to the nearest pixel and at least 1.
// A size past kMaxVectorSide or kMaxVectorPixels is scaled down by one factor; a
// picture whose three copies (the BMP block, the bitmap, the driver's rows) exceed
// the memory budget is refused (DASKO_ERR_BUDGET) before any of them is allocated.
#include "vector_path.h"

#include "raster_path.h"

#include <cmath>
#include <cstring>

#include "vornex32/vornex32.h"
#include "w32/gdi.h"

namespace dasko {
namespace {

constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;

void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}
void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

// Pixels for `units` logical units (absolute).
double Pixels(int32_t units, uint32_t unitsPerInch, uint32_t dpi) {
    const double n = std::fabs(static_cast<double>(units));
    return unitsPerInch != 0 ? n * dpi / unitsPerInch : n;
}

} // namespace

DaskoResult RenderMetafile(const WmfSource& wmf, uint32_t dpi, HGLOBAL* bmp, DaskoReader** reader,
                           DaskoPictureInfo* info) {
    *bmp = 0;
    *reader = nullptr;
    if (dpi == 0) {
        dpi = 96;
    }
    double w = Pixels(wmf.right - wmf.left, wmf.unitsPerInch, dpi);
    double h = Pixels(wmf.bottom - wmf.top, wmf.unitsPerInch, dpi);
    double scale = 1.0;
    scale = std::fmin(scale, kMaxVectorSide / std::fmax(w, h));
    scale = std::fmin(scale, std::sqrt(static_cast<double>(kMaxVectorPixels) / (w * h)));
    const auto side = [&](double v) {
        const double p = std::floor(v * scale + 0.5);
        return static_cast<uint32_t>(p < 1.0 ? 1.0 : p > kMaxVectorSide ? kMaxVectorSide : p);
    };
    const uint32_t width = side(w), height = side(h);
    const uint64_t stride = RowBytes(width, 24);
    const uint64_t rowsBytes = stride * height; // at most 3 * 2^26 + padding
    const uint64_t total = kFileHeader + kInfoHeader + rowsBytes;
    // The memory budget: this BMP block, the bitmap it is played into, and the rows
    // as the driver will hold them.
    if (3 * rowsBytes + total - rowsBytes > VxMemoryLimit()) {
        return DASKO_ERR_BUDGET;
    }

    HGLOBAL block = GlobalAlloc(GHND, static_cast<size_t>(total));
    auto* file = block != 0 ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
    if (file == nullptr) {
        if (block != 0) {
            GlobalFree(block);
        }
        return DASKO_ERR_NO_MEMORY;
    }
    const uint32_t ppm = wmf.unitsPerInch != 0 ? static_cast<uint32_t>(dpi / 0.0254 + 0.5) : 0;
    file[0] = 'B', file[1] = 'M';
    Put32(file + 2, static_cast<uint32_t>(total));
    Put32(file + 10, kFileHeader + kInfoHeader);
    uint8_t* ih = file + kFileHeader;
    Put32(ih, kInfoHeader);
    Put32(ih + 4, width);
    Put32(ih + 8, height);
    Put16(ih + 12, 1);
    Put16(ih + 14, 24);
    Put32(ih + 20, static_cast<uint32_t>(rowsBytes));
    Put32(ih + 24, ppm);
    Put32(ih + 28, ppm);

    DaskoResult res = DASKO_ERR_NO_MEMORY;
    const HMETAFILE mf =
        SetMetaFileBitsEx(static_cast<UINT>(wmf.size - wmf.metaOffset), wmf.bytes + wmf.metaOffset);
    const HDC dc = CreateCompatibleDC(0);
    const HBITMAP bm =
        CreateBitmap(static_cast<INT>(width), static_cast<INT>(height), 1, 24, nullptr);
    if (mf != 0 && dc != 0 && bm != 0) {
        const HGDIOBJ old = SelectObject(dc, bm);
        PatBlt(dc, 0, 0, static_cast<INT>(width), static_cast<INT>(height), WHITENESS);
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowOrgEx(dc, wmf.left, wmf.top, nullptr);
        SetWindowExtEx(dc, wmf.right - wmf.left, wmf.bottom - wmf.top, nullptr);
        SetViewportExtEx(dc, static_cast<INT>(width), static_cast<INT>(height), nullptr);
        PlayMetaFile(dc, mf);
        SelectObject(dc, old);
        BITMAPINFO bi{};
        std::memcpy(&bi.bmiHeader, ih, kInfoHeader);
        const INT got =
            GetDIBits(dc, bm, 0, height, file + kFileHeader + kInfoHeader, &bi, DIB_RGB_COLORS);
        res = got == static_cast<INT>(height) ? DASKO_OK : DASKO_ERR_NO_MEMORY;
    }
    if (bm != 0) {
        DeleteObject(bm);
    }
    if (dc != 0) {
        DeleteDC(dc);
    }
    if (mf != 0) {
        DeleteMetaFile(mf);
    }
    if (res == DASKO_OK) {
        DaskoLimits limits{0, kMaxVectorSide, 0, 0, VxMemoryLimit()};
        res = DaskoOpenMemory(file, static_cast<size_t>(total), &limits, reader, info);
    }
    if (res != DASKO_OK) {
        GlobalUnlock(block);
        GlobalFree(block);
        return res;
    }
    *bmp = block; // stays locked until the caller frees it
    return DASKO_OK;
}

} // namespace dasko
