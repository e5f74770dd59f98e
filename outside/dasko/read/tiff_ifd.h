// tiff_ifd.h: the first image directory of a TIFF structure (tiff_ifd.cpp), as a
// TIFF file and an EXIF block hold it: the Windows readers take their tags from it.
// Classic TIFF only (the 8-byte header "II*\0" or "MM\0*"); a BigTIFF header is
// reported as such.
#ifndef DASKO_READ_TIFF_IFD_H
#define DASKO_READ_TIFF_IFD_H

#include "reader_internal.h"

namespace dasko {

struct IfdEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value; // the value field: the value itself when it fits 4 bytes, else an offset
};

struct Ifd {
    uint64_t base; // where the TIFF header starts in the input
    bool bigEndian;
    uint32_t count;
    IfdEntry entries[256]; // the first 256 entries
};

enum class IfdRead : uint32_t { Ok, NotTiff, BigTiff, Damaged };

// Reads the header at `base` and the first directory. When the input ends inside
// the directory: Damaged, or with `partial` its whole entries (Damaged when none
// is whole), as EXIF parsers keep them. A BigTIFF header whose first directory lies
// beyond the input is Damaged too.
IfdRead ReadFirstIfd(Input& in, uint64_t base, Ifd* ifd, bool partial);

// The entry of `tag`, or null.
const IfdEntry* IfdFind(const Ifd& ifd, uint16_t tag);

// Component `index` of an entry as a number (BYTE, SHORT, LONG, their signed forms,
// RATIONAL and SRATIONAL); false when it cannot be read or a rational's denominator
// is zero.
bool IfdNumber(Input& in, const Ifd& ifd, const IfdEntry& e, uint32_t index, double* value);

// IfdNumber of component 0 of `tag`; false when the tag is absent.
bool IfdFirst(Input& in, const Ifd& ifd, uint16_t tag, double* value);

} // namespace dasko

#endif // DASKO_READ_TIFF_IFD_H
