// wic_windows.h: the Windows Imaging Component as the pixel decoder of the PNG, JPEG,
// GIF, TIFF and WebP readers on Windows (wic_windows.cpp). The readers decide
// everything about a picture (its size, row kind, palette, resolution, budget) from
// the file's own headers, as on Linux; WIC only decodes the first frame's pixels,
// which come a band of rows at a time through CopyPixels.
//
// COM: WicOpen initialises COM on the calling thread for the reader's lifetime and
// WicClose undoes it. A thread whose COM is already initialised in the other
// apartment mode (RPC_E_CHANGED_MODE) keeps its own initialisation, which serves as
// well: the factory is created in-process either way.
#ifndef DASKO_READ_WIC_WINDOWS_H
#define DASKO_READ_WIC_WINDOWS_H

#include "reader_internal.h"

struct IWICImagingFactory;
struct IWICBitmapDecoder;
struct IWICBitmapFrameDecode;
struct IWICBitmapSource;
struct IStream;

namespace dasko {

// How the native pixels of the frame are laid out (wic_windows.cpp's table).
enum class WicLayout : uint32_t {
    Packed, // 1, 2, 4 or 8 bits of an index or a gray value (most significant first)
    Gray16,
    Bgr24,
    Rgb24,
    Bgrx32,
    Bgra32,
    Pbgra32,
    Rgba32,
    Prgba32,
    Rgb48,
    Bgr48,
    Rgba64,
    Prgba64,
    Bgra64,
    Cmyk32,
    Cmyk64
};

struct WicSource {
    bool comInitialised; // this reader's CoInitializeEx to be undone
    IWICImagingFactory* factory;
    IStream* stream;
    IWICBitmapDecoder* decoder;
    IWICBitmapFrameDecode* frame;
    IWICBitmapSource* pixels; // the frame, or a converter over it
    WicLayout layout;
    uint32_t bits;  // Packed: bits per pixel
    uint32_t width; // of the frame
    uint32_t height;
    uint32_t stride; // bytes of one native row
    uint32_t next;   // the next row a rows handler delivers (WicNextRows)
    Block band;      // native rows of one CopyPixels call
    Block stream_;   // the stream object over the reader's input
};

// What a delivered row holds.
enum class WicRows : uint32_t {
    Value,    // one byte a pixel: the index or gray value (16-bit: the high byte)
    GrayOver, // one byte a pixel: the gray (first) channel composited over white
    Rgb,      // red, green, blue, alpha composited over white; CMYK (ink amounts)
              // through InkToColor
};

// Opens the source's first frame with the decoder WIC picks for its bytes.
//   name: the format's name for messages ("PNG")
// Results: DASKO_OK; DASKO_ERR_UNKNOWN_FORMAT when no decoder is installed for the
// bytes (the message says so); DASKO_ERR_CORRUPT when the decoder refuses them;
// DASKO_ERR_NO_MEMORY.
DaskoResult WicOpen(Reader& r, WicSource& w, const char* name);

// The palette of an indexed frame: up to 256 entries as 0xAARRGGBB; count (out).
DaskoResult WicPalette(Reader& r, WicSource& w, const char* name, uint32_t argb[256],
                       uint32_t* count);

// Decodes rows [first, first + rows) of the frame into out (row i at out + i *
// outStride) as `kind` says; valueBits is the bits of a Value row's sample when the
// frame gives it scaled to 8 bits (a converted frame), else ignored.
DaskoResult WicReadRows(Reader& r, WicSource& w, const char* name, uint32_t first, uint32_t rows,
                        WicRows kind, uint32_t valueBits, uint8_t* out, size_t outStride);

// WicReadRows of the next `rows` rows: the rows handler's contract, which reads
// on from where the last call ended (the common layer's row count is the displayed
// picture's when the rows are turned).
DaskoResult WicNextRows(Reader& r, WicSource& w, const char* name, uint32_t rows, WicRows kind,
                        uint32_t valueBits, uint8_t* out, size_t outStride);

// Releases everything WicOpen made; safe on a cleared or half-opened source.
void WicClose(WicSource& w);

} // namespace dasko

#endif // DASKO_READ_WIC_WINDOWS_H
