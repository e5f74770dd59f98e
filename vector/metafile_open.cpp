// metafile_open.cpp: SOURCE_OPEN of MetafileSource (metafile_render.h): the BMP
// palette, the reference device, and the surface the metafile is played on.
//
// Decisions:
// - The reference device is the default printer for a 2-color file (the picture is
//   then drawn as the printer would draw it), else the display.
// - A true-color reference device (more than 256 colors) with a 4- or 8-bit file:
//   the picture is rendered at 24 bits and mapped to the prepared palette by the
//   source itself, so that it gets exactly those colors. Otherwise GDI renders at the
//   file's depth and the BMP palette becomes the color table GDI answers for the
//   bitmap, so that the file names exactly the colors GDI drew.
// - A palette-based reference device gets the render palette as a GDI palette,
//   selected into the memory DC and realised before every playback.
// - A request that no bitmap can satisfy (no metafile, a size beyond what the rows
//   block or GDI can hold, an unknown depth) fails like a failed allocation.
#include <algorithm>
#include <cstring>

#include "base/size_math.h"
#include "vector/metafile_palette.h"
#include "vector/metafile_render.h"
#include "vector/vector_driver.h"

namespace qv {
namespace {

constexpr uint32_t kPrintDlgSize = 66; // the structure's 32-bit layout
constexpr uint32_t kInfoHeaderBytes = 40;

// Locks a VectorState for the length of the open; a handle of 0 gives no state.
class LockedVectorState {
  public:
    explicit LockedVectorState(HGLOBAL h)
        : handle_(h), state_(h != 0 ? static_cast<VectorState*>(GlobalLock(h)) : nullptr) {}
    ~LockedVectorState() {
        if (state_ != nullptr) {
            GlobalUnlock(handle_);
        }
    }
    LockedVectorState(const LockedVectorState&) = delete;
    LockedVectorState& operator=(const LockedVectorState&) = delete;
    const VectorState* get() const { return state_; }

  private:
    HGLOBAL handle_;
    VectorState* state_;
};

bool ValidRequest(const ImageSourceRequest& q) {
    const bool depth = q.bitCount == 1 || q.bitCount == 4 || q.bitCount == 8 || q.bitCount == 24;
    return depth && q.width >= 1 && q.height >= 1 && q.width <= INT32_MAX &&
           q.height <= INT32_MAX && q.colors <= 256 && (q.colors == 0 || q.palette != nullptr);
}

// pixels per inch: in. Pixels per metre, truncated; beyond the header's range its end.
int32_t PelsPerMetre(uint32_t perInch) {
    const double v = perInch / 0.0254;
    return v >= double{INT32_MAX} ? INT32_MAX : static_cast<int32_t>(v);
}

// The default printer's device context through the print dialog without a user
// interface; its device-mode and device-names blocks are freed at once. 0 when none.
HDC DefaultPrinterDC() {
    PRINTDLGA pd{};
    pd.lStructSize = kPrintDlgSize;
    pd.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
    const BOOL ok = PrintDlgA(&pd);
    if (pd.hDevMode != 0) {
        GlobalFree(pd.hDevMode);
    }
    if (pd.hDevNames != 0) {
        GlobalFree(pd.hDevNames);
    }
    if (!ok && pd.hDC != 0) {
        DeleteDC(pd.hDC);
        return 0;
    }
    return ok ? pd.hDC : 0;
}

// More than 256 colors: planes x bits per pixel (at most 24 counted) above 8.
bool TrueColorDevice(HDC dc) {
    const int bits = std::clamp(GetDeviceCaps(dc, BITSPIXEL), 0, 24);
    const int planes = std::max(GetDeviceCaps(dc, PLANES), 0);
    return int64_t{planes} * bits > 8;
}

// The bitmap header and color table of the render format, from the request's
// palette (red, green, blue becomes blue, green, red, 0). False without memory.
bool MakeInfo(MetafileRender* r, const ImageSourceRequest& q, uint32_t renderBits,
              uint32_t renderColors, uint32_t perInch) {
    const uint32_t table = renderBits <= 8 ? 1u << renderBits : 0;
    const uint32_t entries = std::max(table, renderColors); // at most 256
    r->infoHandle = GlobalAlloc(GHND, kInfoHeaderBytes + size_t{4} * entries);
    r->info = r->infoHandle != 0 ? static_cast<BITMAPINFO*>(GlobalLock(r->infoHandle)) : nullptr;
    if (r->info == nullptr) {
        return false;
    }
    BITMAPINFOHEADER& h = r->info->bmiHeader;
    h.biSize = kInfoHeaderBytes;
    h.biWidth = static_cast<LONG>(q.width);   // checked against INT32_MAX
    h.biHeight = static_cast<LONG>(q.height); // positive: rows bottom-up
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(renderBits);
    h.biCompression = BI_RGB;
    h.biXPelsPerMeter = PelsPerMetre(perInch);
    h.biYPelsPerMeter = h.biXPelsPerMeter;
    h.biClrUsed = renderColors;
    for (uint32_t i = 0; i < renderColors; ++i) {
        const uint8_t* rgb = q.palette + 3 * i;
        r->info->bmiColors[i] = RGBQUAD{rgb[2], rgb[1], rgb[0], 0};
    }
    return true;
}

// On a palette-based reference device, the render palette as a GDI palette selected
// into the memory DC (realised by every band); a 24-bit file has no palette to
// realise. False when it cannot be made.
bool SelectRenderPalette(MetafileRender* r, uint32_t colors) {
    if (colors == 0 || (GetDeviceCaps(r->deviceDC, RASTERCAPS) & RC_PALETTE) == 0) {
        return true;
    }
    const auto* block = static_cast<const LOGPALETTE*>(GlobalLock(r->paletteHandle));
    if (block == nullptr) {
        return false;
    }
    r->renderPalette = CreatePalette(block);
    GlobalUnlock(r->paletteHandle);
    return r->renderPalette != 0 && SelectPalette(r->memoryDC, r->renderPalette, FALSE) != 0;
}

// Everything of SOURCE_OPEN after the palette preparation; false on a failure (the
// caller releases what was made).
bool PrepareSurface(MetafileRender* r, ImageSourceRequest* q, const MetafileImage& image) {
    r->deviceDC = q->colors == 2 ? DefaultPrinterDC() : 0;
    if (r->deviceDC == 0) {
        r->deviceDC = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    }
    if (r->deviceDC == 0) {
        return false;
    }
    r->memoryDC = CreateCompatibleDC(r->deviceDC);
    if (r->memoryDC == 0) {
        return false;
    }
    r->paletteHandle = NewRenderPalette(q->palette, q->colors);
    if (r->paletteHandle == 0) {
        return false;
    }
    const auto width = static_cast<INT>(q->width); // checked against INT32_MAX
    const auto height = static_cast<INT>(q->height);
    SetMapMode(r->memoryDC, MM_ANISOTROPIC);
    SetViewportExtEx(r->memoryDC, width, height, nullptr);

    r->outputBitCount = static_cast<uint16_t>(q->bitCount);
    const bool reduce = TrueColorDevice(r->deviceDC) && q->bitCount > 1 && q->bitCount < 24;
    r->reduce24 = reduce ? 1 : 0;
    const uint32_t renderBits = reduce ? 24 : q->bitCount;
    const uint32_t renderColors = reduce ? 0 : q->colors;
    uint64_t rowsBytes = 0;
    if (!RowBytes(q->width, q->bitCount, &r->outputStride) ||
        !RowBytes(q->width, renderBits, &r->renderStride) ||
        !ImageBytes(r->renderStride, q->height, &rowsBytes) || rowsBytes > SIZE_MAX) {
        return false;
    }
    r->rowOffset = -height;
    if (!MakeInfo(r, *q, renderBits, renderColors, image.picture[4])) {
        return false;
    }
    // Bounded by the checked image size above.
    r->bitsHandle = GlobalAlloc(GHND, static_cast<size_t>(rowsBytes));
    void* bits = r->bitsHandle != 0 ? GlobalLock(r->bitsHandle) : nullptr;
    if (bits == nullptr) {
        return false;
    }
    r->bitmap =
        CreateDIBitmap(r->deviceDC, &r->info->bmiHeader, CBM_INIT, bits, r->info, DIB_RGB_COLORS);
    r->clipRegion = r->bitmap != 0 ? CreateRectRgn(0, 0, width, height) : 0;
    bool made = r->clipRegion != 0;
    if (made) {
        SelectObject(r->memoryDC, r->clipRegion);
        made = SelectRenderPalette(r, q->colors);
    }
    if (made && renderColors != 0 &&
        GetDIBits(r->memoryDC, r->bitmap, 0, q->height, bits, r->info, DIB_RGB_COLORS) > 0) {
        for (uint32_t i = 0; i < q->colors; ++i) {
            const RGBQUAD& c = r->info->bmiColors[i];
            uint8_t* rgb = q->palette + 3 * i;
            rgb[0] = c.rgbRed;
            rgb[1] = c.rgbGreen;
            rgb[2] = c.rgbBlue;
        }
    }
    GlobalUnlock(r->bitsHandle);
    return made;
}

} // namespace

uint32_t MetafileOpen(ImageSourceState* state, ImageSourceRequest* request) {
    if (state == nullptr) {
        return 0;
    }
    state->sourceHandle = 0;
    state->sourcePointer = nullptr;
    const auto* image = static_cast<const MetafileImage*>(state->context);
    if (image == nullptr || request == nullptr || image->metafile == 0 || !ValidRequest(*request)) {
        return 0;
    }
    const LockedVectorState vector(image->vectorState);
    if (request->colors != 0) {
        const VectorState* v = vector.get();
        PrepareMetafilePalette(v != nullptr ? v->chainEscape : nullptr,
                               v != nullptr ? v->chainSetup : 0, request->colors,
                               request->palette); // no memory for the query: the default table
    }
    state->sourceHandle = GlobalAlloc(GPTR, sizeof(MetafileRender)); // one record
    state->sourcePointer = state->sourceHandle != 0 ? GlobalLock(state->sourceHandle) : nullptr;
    auto* render = static_cast<MetafileRender*>(state->sourcePointer);
    if (render == nullptr || !PrepareSurface(render, request, *image)) {
        MetafileRelease(state);
        return 0;
    }
    return request->height;
}

} // namespace qv
