// exif.cpp: ReadExif through libexif.
//
// Decisions:
//  - libexif's fix-up on loading is turned off (ReadExif): with it, loading adds the
//    tags the EXIF standard makes mandatory with default values (a resolution of 72
//    dpi among them), which would invent a resolution the file never stated.
//  - A value is read from the first component of its entry in any integer or
//    rational format (files write XResolution as SHORT or LONG too); an entry whose
//    data is shorter than one component, a rational with a zero denominator, or a
//    value that is not positive counts as absent.
//  - libexif allocates with malloc; when that fails it keeps what it could parse, or
//    nothing, and the picture is read without the facts it lost.
#include "exif.h"

#include <cmath>
#include <cstring>

// clang-format off
#include <libexif/exif-data.h>
#include <libexif/exif-utils.h>
// clang-format on

namespace dasko {
namespace {

constexpr uint16_t kUnitInch = 2;
constexpr uint16_t kUnitCentimetre = 3;

// The first component of tag's entry in the first directory as a number; false when
// the tag is absent or its value cannot be read.
bool FirstValue(ExifData* d, ExifTag tag, double* value) {
    ExifContent* ifd = d->ifd[EXIF_IFD_0];
    ExifEntry* e = ifd != nullptr ? exif_content_get_entry(ifd, tag) : nullptr;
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

void ReadOrientation(ExifData* d, ExifFacts& facts) {
    double v = 0;
    if (FirstValue(d, EXIF_TAG_ORIENTATION, &v) && v >= 1 && v <= 8 && v == std::floor(v)) {
        facts.orientation = static_cast<uint32_t>(v);
    }
}

void ReadResolution(ExifData* d, ExifFacts& facts) {
    double x = 0, y = 0, unit = kUnitInch;
    if (!FirstValue(d, EXIF_TAG_X_RESOLUTION, &x) || !(x > 0)) {
        return;
    }
    if (!FirstValue(d, EXIF_TAG_Y_RESOLUTION, &y) || !(y > 0)) {
        y = x;
    }
    if (!FirstValue(d, EXIF_TAG_RESOLUTION_UNIT, &unit)) {
        unit = kUnitInch;
    }
    const double scale = unit == kUnitInch ? 1.0 : unit == kUnitCentimetre ? 2.54 : 0.0;
    if (scale > 0) {
        facts.hasResolution = 1;
        facts.xDpi = x * scale;
        facts.yDpi = y * scale;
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
    ReadOrientation(d, *facts);
    ReadResolution(d, *facts);
    exif_data_unref(d);
}

} // namespace dasko
