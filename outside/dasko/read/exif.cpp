// exif.cpp: ReadExif through libexif.
//
// Decisions:
//  - libexif's fix-up on loading is turned off (ReadExif): with it, loading adds the
//    tags the EXIF standard makes mandatory with default values (a resolution of 72
//    dpi among them), which would invent a resolution the file never stated.
//  - A value is read from the first component of its entry in any integer or
//    rational format (files write XResolution as SHORT or LONG too); an entry whose
//    data is shorter than one component or a rational with a zero denominator counts
//    as absent (the rules on the values: exif_rules.cpp).
//  - libexif allocates with malloc; when that fails it keeps what it could parse, or
//    nothing, and the picture is read without the facts it lost.
#include "exif.h"

#include <cstring>

// clang-format off
#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>
// clang-format on

namespace dasko {
namespace {

// The first component of tag's entry in the first directory as a number; false when
// the tag is absent or its value cannot be read.
bool FirstValue(void* ctx, uint16_t tag, double* value) {
    auto* d = static_cast<ExifData*>(ctx);
    ExifContent* ifd = d->ifd[EXIF_IFD_0];
    ExifEntry* e =
        ifd != nullptr ? exif_content_get_entry(ifd, static_cast<ExifTag>(tag)) : nullptr;
    if (e == nullptr || e->data == nullptr || e->components == 0) {
        return false;
    }
    const unsigned need = exif_format_get_size(e->format);
    if (need == 0 || e->size < need) {
        return false;
    }
    const ExifByteOrder order = exif_data_get_byte_order(d);
    switch (e->format) {
    case EXIF_FORMAT_SHORT:
        *value = exif_get_short(e->data, order);
        return true;
    case EXIF_FORMAT_SSHORT:
        *value = exif_get_sshort(e->data, order);
        return true;
    case EXIF_FORMAT_LONG:
        *value = exif_get_long(e->data, order);
        return true;
    case EXIF_FORMAT_SLONG:
        *value = exif_get_slong(e->data, order);
        return true;
    case EXIF_FORMAT_RATIONAL: {
        const ExifRational q = exif_get_rational(e->data, order);
        if (q.denominator == 0) {
            return false;
        }
        *value = static_cast<double>(q.numerator) / q.denominator;
        return true;
    }
    case EXIF_FORMAT_SRATIONAL: {
        const ExifSRational q = exif_get_srational(e->data, order);
        if (q.denominator == 0) {
            return false;
        }
        *value = static_cast<double>(q.numerator) / q.denominator;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

void ReadExif(const uint8_t* data, size_t size, ExifFacts* facts) {
    *facts = ExifFacts{};
    constexpr char kHeader[] = "Exif\0\0";
    if (data == nullptr || size < sizeof kHeader - 1 ||
        std::memcmp(data, kHeader, sizeof kHeader - 1) != 0 || size > 0xFFFFFFFFu) {
        return;
    }
    ExifData* d = exif_data_new();
    if (d == nullptr) {
        return;
    }
    exif_data_unset_option(d, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(d, data, static_cast<unsigned int>(size));
    ExifFactsFrom(FirstValue, d, facts);
    exif_data_unref(d);
}

} // namespace dasko
