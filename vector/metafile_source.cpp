// metafile_source.cpp: MetafileSource (metafile_source.h): the description, the
// bands and the close; the open is in metafile_open.cpp.
//
// A band repaints the whole bitmap white, plays the metafile with the viewport
// origin moved down by the band's first row (so the band's rows are the bitmap's
// bottom rows), and reads them bottom row first. The source answers SOURCE_OPEN with
// the full height, so the band writer asks for one band and the origin stays 0.
#include "vector/metafile_source.h"

#include <cmath>

#include "vector/metafile_palette.h"
#include "vector/metafile_render.h"
#include "vector/vector_driver.h"

namespace qv {
namespace {

uint32_t Describe(const MetafileImage* image, ImageSourceInfo* info) {
    if (image == nullptr || info == nullptr) {
        return 0;
    }
    info->width = std::fabs(image->right - image->left);
    info->height = std::fabs(image->bottom - image->top);
    info->resolution = static_cast<uint32_t>(image->unitsPerInch); // read as unsigned
    if (info->resolution != 0) {
        info->width /= info->resolution;
        info->height /= info->resolution;
    }
    info->pixelOrder = 4;
    return 0;
}

// Paints the whole bitmap (selected into dc) palette-relative white.
bool PaintWhite(HDC dc, HRGN region) {
    const HBRUSH brush = CreateSolidBrush(PALETTERGB(255, 255, 255));
    if (brush == 0) {
        return false;
    }
    const HGDIOBJ old = SelectObject(dc, brush);
    const BOOL painted = PaintRgn(dc, region);
    SelectObject(dc, old);
    DeleteObject(brush);
    return painted != FALSE;
}

// Plays the metafile into the bitmap for rows [first, first + n); false when the
// bitmap cannot be selected, painted or played on.
bool Render(MetafileRender* r, HMETAFILE metafile, uint32_t first) {
    const HGDIOBJ displaced = SelectObject(r->memoryDC, r->bitmap);
    if (displaced == 0) {
        return false;
    }
    if (r->renderPalette != 0) {
        RealizePalette(r->memoryDC);
    }
    SetViewportOrgEx(r->memoryDC, 0, 0, nullptr);
    bool ok = PaintWhite(r->memoryDC, r->clipRegion);
    SetViewportOrgEx(r->memoryDC, 0, static_cast<INT>(first), nullptr); // first < height
    ok = ok && PlayMetaFile(r->memoryDC, metafile) != FALSE;
    SelectObject(r->memoryDC, displaced);
    return ok;
}

// Maps the 24-bit rows read to the render palette.
void Reduce(const MetafileRender* r, uint8_t* rows, uint32_t n, uint32_t width) {
    const auto* block = static_cast<const LOGPALETTE*>(GlobalLock(r->paletteHandle));
    const uint32_t count = block != nullptr ? block->palNumEntries : 0;
    MapRowsToPalette(rows, n, width, r->renderStride, r->outputStride, r->outputBitCount,
                     block != nullptr ? block->palPalEntry : nullptr, count);
    if (block != nullptr) {
        GlobalUnlock(r->paletteHandle);
    }
}

uint32_t Band(ImageSourceState* state, uint32_t first, uint32_t end) {
    auto* r = state != nullptr ? static_cast<MetafileRender*>(state->sourcePointer) : nullptr;
    const auto* image = r != nullptr ? static_cast<const MetafileImage*>(state->context) : nullptr;
    if (image == nullptr || first >= end || end > state->height) {
        return 0;
    }
    const uint32_t n = end - first;
    r->rowOffset += static_cast<int32_t>(n); // n <= height <= INT32_MAX
    if (!Render(r, image->metafile, first)) {
        return 0;
    }
    auto* rows = r->bitsHandle != 0 ? static_cast<uint8_t*>(GlobalLock(r->bitsHandle)) : nullptr;
    if (rows == nullptr) {
        return 0;
    }
    const INT read = GetDIBits(r->memoryDC, r->bitmap, 0, n, rows, r->info, DIB_RGB_COLORS);
    if (read > 0 && r->reduce24 == 1) {
        Reduce(r, rows, static_cast<uint32_t>(read), state->width);
    }
    GlobalUnlock(r->bitsHandle);
    return read > 0 ? r->bitsHandle : 0;
}

} // namespace

void MetafileRelease(ImageSourceState* state) {
    auto* r = state != nullptr ? static_cast<MetafileRender*>(state->sourcePointer) : nullptr;
    if (r != nullptr) {
        if (r->info != nullptr) {
            GlobalUnlock(r->infoHandle);
        }
        if (r->infoHandle != 0) {
            GlobalFree(r->infoHandle);
        }
        if (r->bitsHandle != 0) {
            GlobalFree(r->bitsHandle);
        }
        if (r->clipRegion != 0) {
            DeleteObject(r->clipRegion);
        }
        if (r->deviceDC != 0) {
            DeleteDC(r->deviceDC);
        }
        if (r->memoryDC != 0) {
            DeleteDC(r->memoryDC);
        }
        if (r->paletteHandle != 0) {
            GlobalFree(r->paletteHandle);
        }
        if (r->renderPalette != 0) {
            DeleteObject(r->renderPalette); // no longer selected: its DC is gone
        }
        if (r->bitmap != 0) {
            DeleteObject(r->bitmap);
        }
    }
    if (state != nullptr && state->sourceHandle != 0) {
        GlobalFree(state->sourceHandle);
    }
    if (state != nullptr) {
        state->sourceHandle = 0;
        state->sourcePointer = nullptr;
    }
}

uint32_t WINAPI MetafileSource(uint32_t message, uintptr_t a, uintptr_t b, uintptr_t c) {
    switch (message) {
    case SOURCE_DESCRIBE:
        return Describe(reinterpret_cast<const MetafileImage*>(a),
                        reinterpret_cast<ImageSourceInfo*>(b));
    case SOURCE_OPEN:
        return MetafileOpen(reinterpret_cast<ImageSourceState*>(a),
                            reinterpret_cast<ImageSourceRequest*>(b));
    case SOURCE_BAND:
        return Band(reinterpret_cast<ImageSourceState*>(a), static_cast<uint32_t>(b),
                    static_cast<uint32_t>(c));
    case SOURCE_CLOSE:
        MetafileRelease(reinterpret_cast<ImageSourceState*>(a));
        return 1;
    default:
        return 0;
    }
}

} // namespace qv
