// pixel.h: the image row layout shared by the colour code and the BMP encoder,
// and single-pixel access.
//
// An image is rows of rowBytes bytes (bits x width rounded up to whole bytes,
// then to a multiple of 4), row 0 = the bottom row of the picture. 1- and 4-bit
// pixels are packed from the most significant bit; 8-bit pixels are one byte;
// 24-bit pixels are three bytes red, green, blue. A "packed colour" is the u32
// red << 24 | green << 16 | blue << 8 (low byte 0).
//
// Offers: ImageRowBytes, ImageBytes (checked size arithmetic), GetPixelValue,
// PutPixelValue, PackColor.
#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of one row of `width` pixels at `bits` per pixel, padded to 4 bytes (the
// encoder's checked helper, bmp/size_math.h).
//   width: any u32; bits: 1 to 32.
// Returns false (and *out = 0) when the row would not fit in 32 bits.
bool ImageRowBytes(uint32_t width, uint32_t bits, uint32_t* out);

// Bytes of a whole image, rowBytes(width, bits) x height, in 64 bits.
// Returns false (and *out = 0) when the size exceeds 4 GiB - 1 (the largest
// global memory block) or the row size overflows.
bool ImageBytes(uint32_t width, uint32_t height, uint32_t bits, size_t* out);

// Packs three 8-bit components into a packed colour.
constexpr uint32_t PackColor(uint32_t r, uint32_t g, uint32_t b) {
    return (r << 24) | (g << 16) | (b << 8);
}

// Value of pixel (x, y).
//   image: in, the image's first row; rowBytes: its row stride;
//   x, y: in, inside the image (not checked); bits: 1, 4, 8 or 24.
// Returns the index (1, 4, 8 bits), the packed colour (24 bits), 0 for other depths.
uint32_t GetPixelValue(const uint8_t* image, uint32_t rowBytes, uint32_t x, uint32_t y,
                       uint32_t bits);

// Stores a value into pixel (x, y).
//   image: in/out; rowBytes, x, y, bits: as for GetPixelValue;
//   value: in, an index or a packed colour;
//   map: in, optional index map (2^srcBits entries): the stored value is map[value];
//   palette, count: in, optional (used only without a map and below 24 bits): the
//     stored value is the nearest entry of the packed colour `value`.
// Other depths store nothing. The other bits of a shared byte stay.
void PutPixelValue(uint8_t* image, uint32_t rowBytes, uint32_t x, uint32_t y, uint32_t bits,
                   uint32_t value, const uint32_t* map, const uint8_t* palette, uint32_t count);
