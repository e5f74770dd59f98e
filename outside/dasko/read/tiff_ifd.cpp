// tiff_ifd.cpp: the first image directory of tiff_ifd.h.
#include "tiff_ifd.h"

#include <cstring>

namespace dasko {
namespace {

// Assembles two bytes in the order ifd->bigEndian names, so the host's own byte order never
// matters: the bytes 01 00 give 1 in an "II" structure and 256 in an "MM" one. ReadFirstIfd must
// have set the flag first.
uint32_t U16(const Ifd& d, const uint8_t* p) {
    return d.bigEndian ? uint32_t{p[0]} << 8 | p[1] : uint32_t{p[1]} << 8 | p[0];
}

uint32_t U32(const Ifd& d, const uint8_t* p) {
    return d.bigEndian ? uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]
                       : uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// Bytes per component of a field type. 0 marks a type that IfdNumber does not decode, and it
// refuses such an entry before reading anything.
uint32_t TypeSize(uint16_t type) {
    switch (type) {
    case 1: // BYTE
    case 6: // SBYTE
        return 1;
    case 3: // SHORT
    case 8: // SSHORT
        return 2;
    case 4: // LONG
    case 9: // SLONG
        return 4;
    case 5:  // RATIONAL
    case 10: // SRATIONAL
        return 8;
    default:
        return 0;
    }
}

} // namespace

IfdRead ReadFirstIfd(Input& in, uint64_t base, Ifd* ifd, bool partial) {
    // Set before the first return, so a header that fails leaves an empty directory, in which
    // IfdFind finds nothing.
    ifd->base = base;
    ifd->count = 0;
    uint8_t head[8];
    if (!InputSeek(in, base) || InputRead(in, head, sizeof head) != sizeof head) {
        return IfdRead::NotTiff;
    }
    if (std::memcmp(head, "II", 2) == 0) {
        ifd->bigEndian = false;
    } else if (std::memcmp(head, "MM", 2) == 0) {
        ifd->bigEndian = true;
    } else {
        return IfdRead::NotTiff;
    }
    const uint32_t magic = U16(*ifd, head + 2);
    if (magic == 43) {
        uint8_t at[8];
        if (InputRead(in, at, sizeof at) != sizeof at) {
            return IfdRead::Damaged;
        }
        // The 64-bit offset is put together from two 32-bit halves, and the byte order decides
        // which half comes first. Little-endian bytes 10 00 00 00 00 00 00 00 give a low half of
        // 16 and a high half of 0.
        const uint64_t offset = uint64_t{U32(*ifd, ifd->bigEndian ? at : at + 4)} << 32 |
                                U32(*ifd, ifd->bigEndian ? at + 4 : at);
        // The subtraction runs after offset < in.size holds, so it cannot wrap; 8 bytes is the
        // size of a BigTIFF directory's entry count.
        return offset < in.size && in.size - offset >= 8 ? IfdRead::BigTiff : IfdRead::Damaged;
    }
    if (magic != 42) {
        return IfdRead::NotTiff;
    }
    uint8_t n[2];
    if (!InputSeek(in, base + U32(*ifd, head + 4)) || InputRead(in, n, 2) != 2) {
        return IfdRead::Damaged;
    }
    const uint32_t count = U16(*ifd, n);
    // Entries past the 256th are dropped without an error, which keeps the writes inside
    // ifd->entries.
    for (uint32_t i = 0; i < count && ifd->count < 256; ++i) {
        uint8_t e[12];
        if (InputRead(in, e, sizeof e) != sizeof e) {
            if (!partial) {
                return IfdRead::Damaged;
            }
            break; // the whole entries before the end count
        }
        IfdEntry& entry = ifd->entries[ifd->count++];
        entry.tag = static_cast<uint16_t>(U16(*ifd, e));
        entry.type = static_cast<uint16_t>(U16(*ifd, e + 2));
        entry.count = U32(*ifd, e + 4);
        std::memcpy(&entry.value, e + 8, 4); // as stored; decoded by IfdNumber
    }
    // A directory that states no entries ends here as Damaged too, so Ok promises at least one
    // entry.
    return ifd->count > 0 ? IfdRead::Ok : IfdRead::Damaged;
}

// With duplicate tags the first entry wins. The pointer leads into ifd and is good as long as ifd
// is neither destroyed nor read again.
const IfdEntry* IfdFind(const Ifd& ifd, uint16_t tag) {
    for (uint32_t i = 0; i < ifd.count; ++i) {
        if (ifd.entries[i].tag == tag) {
            return &ifd.entries[i];
        }
    }
    return nullptr;
}

bool IfdNumber(Input& in, const Ifd& ifd, const IfdEntry& e, uint32_t index, double* value) {
    const uint32_t size = TypeSize(e.type);
    if (size == 0 || index >= e.count) {
        return false;
    }
    uint8_t raw[8];
    uint8_t field[4];
    std::memcpy(field, &e.value, 4);
    // Computed in 64 bits, because a large count would wrap: 8 bytes times 0x20000000 is 2^32,
    // which as 32 bits is 0 and would pass for an inline value.
    const uint64_t total = uint64_t{size} * e.count;
    if (total <= 4) {
        // Inline components are packed from the field's first byte in either byte order. For two
        // big-endian SHORTs stored as 00 08 00 10, index 1 copies bytes 2 and 3 and gives 16.
        std::memcpy(raw, field + size * index, size);
    } else {
        // The stored offset counts from the TIFF header, hence the base, which matters when the
        // structure lies inside another file. Reading here moves the input's position.
        const uint64_t at = ifd.base + U32(ifd, field) + uint64_t{size} * index;
        if (!InputSeek(in, at) || InputRead(in, raw, size) != size) {
            return false;
        }
    }
    switch (e.type) {
    case 1:
        *value = raw[0];
        return true;
    case 6:
        *value = static_cast<int8_t>(raw[0]);
        return true;
    case 3:
        *value = U16(ifd, raw);
        return true;
    case 8:
        *value = static_cast<int16_t>(U16(ifd, raw));
        return true;
    case 4:
        *value = U32(ifd, raw);
        return true;
    case 9:
        *value = static_cast<int32_t>(U32(ifd, raw));
        return true;
    case 5:
    case 10: {
        // The numerator comes first, the denominator 4 bytes later. The sign applies to type 10
        // alone: FF FF FF FF over 2 is -0.5 there, but about 2147483647.5 as type 5.
        const uint32_t num = U32(ifd, raw), den = U32(ifd, raw + 4);
        if (den == 0) {
            return false;
        }
        *value = e.type == 5
                     ? static_cast<double>(num) / den
                     : static_cast<double>(static_cast<int32_t>(num)) / static_cast<int32_t>(den);
        return true;
    }
    default:
        return false;
    }
}

// An absent tag and an unreadable value both give false; a caller that must tell them apart uses
// IfdFind and IfdNumber itself.
bool IfdFirst(Input& in, const Ifd& ifd, uint16_t tag, double* value) {
    const IfdEntry* e = IfdFind(ifd, tag);
    return e != nullptr && IfdNumber(in, ifd, *e, 0, value);
}

} // namespace dasko
