// exif.h: the two facts the readers take from a picture's EXIF block: the
// orientation and the resolution. The block is parsed by libexif; a block that
// libexif cannot make sense of, or values outside their range, give no facts, so
// a damaged block never costs the picture. The rules on the values are one body
// (exif_rules.cpp); the block is parsed by libexif on Linux (exif.cpp) and by our
// own directory reader on Windows (exif_windows.cpp).
#ifndef DASKO_READ_EXIF_H
#define DASKO_READ_EXIF_H

#include <cstddef>
#include <cstdint>

#include "reader.h"

struct jpeg_decompress_struct;

namespace dasko {

struct ExifFacts {
    uint32_t orientation;   // 1..8 as the block states it; 0 when it states none or another value
    uint32_t hasResolution; // 1 when xDpi and yDpi hold the block's resolution
    double xDpi;            // pixels per inch across, > 0 when hasResolution
    double yDpi;            // pixels per inch down, > 0 when hasResolution
};

// The facts of an EXIF block.
//   data: the block as a JPEG APP1 segment carries it, from its "Exif\0\0" header on
//         (may be null when size is 0)
//   size: its length in bytes
//   facts: what the block states (out; cleared first)
// Only the first image directory (the picture's own, not the thumbnail's) is read.
// The resolution needs XResolution with a positive value and a ResolutionUnit of
// inches (2, also when the tag is absent) or centimetres (3); YResolution defaults
// to XResolution when it is absent or not positive.
void ReadExif(const uint8_t* data, size_t size, ExifFacts* facts);

// The facts from the first directory's values: value(ctx, tag, &v) gives the
// first component of a tag's entry as a number, false when the tag is absent or
// its value cannot be read (a rational with a zero denominator among them).
using ExifValue = bool (*)(void* ctx, uint16_t tag, double* value);
void ExifFactsFrom(ExifValue value, void* ctx, ExifFacts* facts);

// A JPEG's EXIF facts into its description: the orientation, and the resolution
// when info has none yet (JFIF's comes first).
void ApplyExifFacts(const ExifFacts& facts, DaskoPictureInfo& info);

// JPEG: the facts of the first APP1 segment that holds an EXIF block (the segments
// are saved with jpeg_save_markers before the header is read) go into info: the
// orientation, and the resolution when info has none yet (JFIF's comes first).
//   c: a decompressor after jpeg_read_header (in)
//   info: the picture's description (in/out)
void ApplyJpegExif(const jpeg_decompress_struct& c, DaskoPictureInfo& info);

} // namespace dasko

#endif // DASKO_READ_EXIF_H
