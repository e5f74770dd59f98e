// bmp_header.h: the BMP header writer: file header, bitmap information header
// (Windows 3.x) or core header (OS/2 1.x), palette, and the completion of the file
// after its last row.
//
// A file is written in three stages: WriteBmpHeader, any number of WriteBmpRows
// (row_writer.h), then FinishBmpFile, or DiscardBmpFile when the file is abandoned.
// The settings come from the BmpJob: colorFormat, compression and fileType are
// read; bitCount, paletteCount and the RLE row buffer are set.
//
// Offers: BmpWriteInfo, LookupColorFormat, BmpHeaderBytes, WriteBmpHeader,
// FinishBmpFile, DiscardBmpFile.
#pragma once

#include <cstdint>

#include "base/setting_ids.h"
#include "bmp/bmp_job.h"
#include "vornex32/vornex32.h"
#include "w32/w32.h"

namespace qv {

inline constexpr uint32_t kFileHeaderBytes = 14;
inline constexpr uint32_t kInfoHeaderBytes = 40; // Windows 3.x
inline constexpr uint32_t kCoreHeaderBytes = 12; // OS/2 1.x
inline constexpr uint32_t kOffsetFileSize = 2;
inline constexpr uint32_t kOffsetImageSize = 34;
inline constexpr uint32_t kOs2MaxDimension = 0xFFFF; // the core header holds 16 bits

// Compression field values.
inline constexpr uint32_t kBiRgb = 0;
inline constexpr uint32_t kBiRle8 = 1;
inline constexpr uint32_t kBiRle4 = 2;

// Kept in movable memory from WriteBmpHeader to FinishBmpFile / DiscardBmpFile.
struct BmpWriteInfo {
    uint32_t compressionType; // 0 none, 1 RLE8, 2 RLE4 (the header's compression field)
    uint32_t compressedSize;  // compressed bytes written so far, escapes included
    uint32_t headerBytes;     // offset of the first pixel byte
    uint32_t width;           // pixels per row, as the header says
    uint32_t height;          // rows the header announces
    uint32_t bits;            // bits per pixel of the rows
    uint32_t rowsWritten;     // rows appended so far
};

// Bytes before the pixels: 14 + 40 + 4 count (Windows) or 14 + 12 + 3 count (OS/2).
constexpr uint32_t BmpHeaderBytes(bool os2, uint32_t paletteCount) {
    return os2 ? kFileHeaderBytes + kCoreHeaderBytes + 3 * paletteCount
               : kFileHeaderBytes + kInfoHeaderBytes + 4 * paletteCount;
}

// Writes everything before the pixel rows.
//   job: in/out, the settings; gets bitCount, paletteCount and the RLE row buffer;
//   stream: in, open for writing; width, height: pixels, 1 or more;
//   bits: the rows' depth, equal to the color format's bit count;
//   palette: in, paletteCount entries red, green, blue (null: all black);
//   info: out, the BmpWriteInfo handle, 0 on failure.
// Returns 1 when the headers were written; 0 (nothing written, nothing kept) for an
// unknown color format, a depth that disagrees with it, a zero size, a size an OS/2
// header cannot hold, a file above 4 GiB, or memory that cannot be had.
int32_t WriteBmpHeader(BmpJob* job, VXSTREAM stream, uint32_t width, uint32_t height, int32_t bits,
                       const uint8_t* palette, HGLOBAL* info);

// Completes the file after its last row and frees the BmpWriteInfo and the job's RLE
// row buffer. A compressed file gets its end-of-bitmap escape, then its real length in
// the file size field (offset 2) and the compressed length in the image size field
// (offset 34). info: in, 0 does nothing. Returns 0, or -1 when the end-of-bitmap
// escape was written short (the stream is then marked failed).
int32_t FinishBmpFile(BmpJob* job, VXSTREAM stream, HGLOBAL info);

// Frees the BmpWriteInfo and the job's RLE row buffer of a file that stays incomplete;
// writes nothing. info: in, 0 does nothing.
void DiscardBmpFile(BmpJob* job, HGLOBAL info);

} // namespace qv
