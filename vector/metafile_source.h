// metafile_source.h: the vector path's ImageSource. MetafileSource describes the
// closed recording metafile of a MetafileImage (vector_driver.h), prepares the BMP
// palette, plays the metafile into a bitmap of the requested size and delivers its
// rows; MetafileRender is its per-picture working record.
//
// The vector close hands the band writer (bmp/band_writer.h) the MetafileImage as
// the source's context and MetafileSource as the source:
//   WriteBandedPicture(stream, &image, MetafileSource)
// The MetafileImage's metafile and VectorState belong to the vector driver and must
// stay valid until the band writer returns; the source never frees them.
#pragma once

#include <cstdint>

#include "bmp/image_source.h"
#include "w32/gdi.h"

namespace qv {

struct MetafileImage; // vector_driver.h

// The per-picture working record: a fixed block allocated at SOURCE_OPEN, its handle
// in the ImageSourceState's sourceHandle and its address in sourcePointer, freed at
// SOURCE_CLOSE (or by a failed SOURCE_OPEN, which clears both fields).
struct MetafileRender {
    HDC memoryDC;          // compatible with deviceDC; the surface the metafile plays on
    HBITMAP bitmap;        // width x height pixels, compatible with deviceDC
    HGLOBAL infoHandle;    // bitmap header and color table of the render format
    BITMAPINFO* info;      // its locked address
    HGLOBAL bitsHandle;    // renderStride x height bytes that receive the rows
    HGLOBAL paletteHandle; // the render palette: a 1032-byte logical palette block
    HRGN clipRegion;       // (0, 0, width, height), memoryDC's clipping region
    HDC deviceDC;          // reference device: default printer (2 colors) or display
    int32_t rowOffset;     // starts at -height; each band adds its row count
    uint32_t reduce24;     // 1: rendered at 24 bits, mapped to the palette here
    uint32_t renderStride; // bytes per row in the render format
    uint32_t outputStride; // bytes per row in the requested format
    uint16_t outputBitCount;
    HPALETTE renderPalette; // GDI palette of the render palette, realised in memoryDC
                            // when the reference device is palette-based; else 0
};

// The ImageSource form (image_source.h).
//   SOURCE_DESCRIBE: a = const MetafileImage*, b = ImageSourceInfo*; fills the size
//     (inches when the image has units per inch, else drawing units), the
//     resolution (units per inch) and pixelOrder 4; 0.
//   SOURCE_OPEN: a = ImageSourceState* (context: the MetafileImage), b = the
//     ImageSourceRequest; prepares the palette (colors != 0) into the request's and
//     the state's palette, then the render surface; the request's height (one
//     band), or 0 when the picture cannot be prepared (no metafile, no memory, no
//     reference device or memory DC, no bitmap).
//   SOURCE_BAND: a = state, b = first row, c = end row; plays the metafile and
//     returns the handle of the rows block (owned by the source; end - first rows
//     in the file's row layout), 0 when nothing could be read.
//   SOURCE_CLOSE: a = state; frees the render record and everything it holds; 1.
//   Any other message: 0.
uint32_t WINAPI MetafileSource(uint32_t message, uintptr_t a, uintptr_t b, uintptr_t c);

} // namespace qv
