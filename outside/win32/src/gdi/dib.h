// dib.h: device-independent bitmaps: parsing headers and colour tables, reading
// pixels, conversion to and from bitmaps (dib.cpp).
#pragma once

#include "gdi/internal.h"

#include <cstddef>

namespace w32::gdi {

// The largest bitmap, in pixels and in bytes of pixel data.
constexpr int64_t kMaxPixels = int64_t{1} << 28;
constexpr int64_t kMaxBitmapBytes = int64_t{1} << 30;
// A caller-supplied DIB whose size is not known (trusted to be complete).
constexpr size_t kUnknownDibSize = SIZE_MAX;

// A parsed DIB: header values, the colour table as COLORREFs, and the pixel data
// (RLE data expanded). Rows are addressed top-down by Pixel().
struct DibView {
    int32_t width = 0, height = 0;
    bool topDown = false;
    uint16_t bits = 0;
    uint32_t compression = BI_RGB;
    std::vector<COLORREF> table;
    uint32_t masks[3] = {0, 0, 0}; // 16 and 32 bits: red, green, blue masks
    const uint8_t* data = nullptr;
    uint32_t stride = 0;
    std::vector<uint8_t> expanded; // RLE data decoded to 8 or 4 bits
};

// Parses a header (BITMAPCOREHEADER or BITMAPINFOHEADER and its larger forms) and
// its colour table from avail bytes; usage DIB_PAL_COLORS takes the table's
// indices through dc's palette. headerBytes receives the header and table size.
bool ParseDibHeader(const uint8_t* p, size_t avail, UINT usage, const Dc* dc, DibView& out,
                    size_t& headerBytes);
// Attaches the pixel data (bitsAvail bytes, or kUnknownDibSize); false when the
// data is shorter than the rows need or RLE data is malformed beyond repair.
bool AttachDibBits(DibView& v, const uint8_t* bits, size_t bitsAvail);
// The colour of pixel (x, y), y counted from the top row.
COLORREF DibPixel(const DibView& v, int32_t x, int32_t y);

// A whole image as colours (or as 0/1 indices for monochrome), top row first.
struct DibImage {
    int32_t width = 0, height = 0;
    bool mono = false;
    std::vector<COLORREF> rgb;   // colour images
    std::vector<uint32_t> index; // monochrome images: 0 or 1
};

// A packed DIB (header, table, bits) of avail bytes.
bool DecodePackedDib(const uint8_t* p, size_t avail, UINT usage, const Dc* dc, DibImage& out);
DibImage ImageOfBitmap(const Bitmap& bm);
DibImage ImageOfBrush(const Brush& b);
// A packed DIB of the image: 1 bit for monochrome images, else 24 bits.
std::vector<uint8_t> EncodePackedDib(const DibImage& img);

// A new bitmap of width x height at bits (1, 4, 8, 24, 32), zero pixels; false
// when it is too large.
bool MakeBitmap(int32_t width, int32_t height, uint16_t bits, Bitmap& out);
// The bitmap format (1, 4, 8, 24 or 32 bits) that is compatible with a DC.
uint16_t CompatibleBits(const Dc& dc);
// The default colour table of an indexed bitmap compatible with dc.
std::vector<RGBQUAD> DefaultColors(const Dc& dc, uint16_t bits);

} // namespace w32::gdi
