// jpeg_exif.cpp: ApplyJpegExif, the EXIF block of a JPEG file (its first APP1
// segment that starts "Exif\0\0"; others, such as XMP, share the marker).
#include "exif.h"

#include <cstring>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

namespace dasko {

void ApplyJpegExif(const jpeg_decompress_struct& c, DaskoPictureInfo& info) {
    for (jpeg_saved_marker_ptr m = c.marker_list; m != nullptr; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 6 ||
            std::memcmp(m->data, "Exif\0\0", 6) != 0) {
            continue;
        }
        ExifFacts facts{};
        ReadExif(m->data, m->data_length, &facts);
        ApplyExifFacts(facts, info);
        return;
    }
}

} // namespace dasko
