// row_writer.h: writing pixel rows after the header: 24-bit rows put into the
// file's blue, green, red order, then stored as they are or run-length encoded.
//
// Offers: WriteBmpRows, WriteRleRows, SwapRedBlue, SwapRedBlueReference.
#pragma once

#include <cstdint>

#include "bmp/bmp_header.h"
#include "vornex32/vornex32.h"
#include "w32/w32.h"

namespace qv {

// pixelOrder value of rows held red, green, blue (the row writer swaps them).
inline constexpr int16_t kPixelOrderRgb = 1;

// Appends rows to a file begun by WriteBmpHeader.
//   stream: in; pixels: handle of rows rows of rowBytes(width, bits), bottom row
//   first (0: nothing is written); width, bits: as the header says; rows: 0 or more,
//   at most the rows the header still expects; pixelOrder: 1 swaps 24-bit pixels in
//   place (padding untouched), other values write the bytes as they are;
//   info: in, the BmpWriteInfo handle; job: in, its RLE row buffer.
// Returns 0, or -1 when a row was written short, the rows disagree with the header
// (width, depth, more rows than announced) or the block is smaller than the rows;
// nothing is written in the latter cases.
int32_t WriteBmpRows(const BmpJob* job, VXSTREAM stream, HGLOBAL pixels, uint32_t width,
                     uint32_t rows, uint32_t bits, int16_t pixelOrder, HGLOBAL info);

// Encodes rows rows of width pixels (stride bytes apart) into the job's RLE row
// buffer, each followed by the end-of-line escape (0, 0), and writes them.
//   info: in/out, its compressionType picks RLE4 (2) or RLE8, its compressedSize
//   grows by every row written.
// Returns 0, or ERR_STREAM (303) on a short write, or when the file would outgrow
// the 32-bit size fields (that row is not written).
int32_t WriteRleRows(const BmpJob* job, VXSTREAM stream, const uint8_t* first, uint32_t rows,
                     uint32_t width, uint32_t stride, BmpWriteInfo* info);

// Exchanges the first and third byte of each of width 3-byte pixels of a row.
void SwapRedBlue(uint8_t* row, uint32_t width);
void SwapRedBlueReference(uint8_t* row, uint32_t width);

} // namespace qv
