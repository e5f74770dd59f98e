// sniff.cpp: the format from a file's first bytes. Signatures:
//   PNG   89 50 4E 47 0D 0A 1A 0A
//   JPEG  FF D8 FF
//   GIF   "GIF87a" or "GIF89a"
//   TIFF  "II" 2A 00, "MM" 00 2A, and the 64-bit variants with 2B
//   WebP  "RIFF" size "WEBP"
//   PNM   'P' '1'..'7' then white space
//   BMP   "BM", then (when 16 bytes are there) a header size of 12 to 124 at offset 14
//   WMF   placeable key D7 CD C6 9A, or a standard header: type 1 or 2, header size 9
//         words, version 0x0100 or 0x0300 (all little-endian)
#include "reader_internal.h"

#include <cstring>

namespace {

bool Starts(const uint8_t* head, size_t size, const char* sig, size_t n) {
    return size >= n && std::memcmp(head, sig, n) == 0;
}

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

bool IsSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

extern "C" DaskoFormat DaskoSniff(const uint8_t* head, size_t size) {
    if (head == nullptr) {
        return DASKO_FORMAT_UNKNOWN;
    }
    if (Starts(head, size, "\x89PNG\r\n\x1a\n", 8)) {
        return DASKO_FORMAT_PNG;
    }
    if (Starts(head, size, "\xFF\xD8\xFF", 3)) {
        return DASKO_FORMAT_JPEG;
    }
    if (Starts(head, size, "GIF87a", 6) || Starts(head, size, "GIF89a", 6)) {
        return DASKO_FORMAT_GIF;
    }
    if (Starts(head, size, "II*\0", 4) || Starts(head, size, "MM\0*", 4) ||
        Starts(head, size, "II+\0", 4) || Starts(head, size, "MM\0+", 4)) {
        return DASKO_FORMAT_TIFF;
    }
    if (size >= 12 && Starts(head, size, "RIFF", 4) && std::memcmp(head + 8, "WEBP", 4) == 0) {
        return DASKO_FORMAT_WEBP;
    }
    if (size >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7' && IsSpace(head[2])) {
        return DASKO_FORMAT_PNM;
    }
    if (Starts(head, size, "BM", 2) &&
        (size < 16 || (Le16(head + 14) >= 12 && Le16(head + 14) <= 124))) {
        return DASKO_FORMAT_BMP;
    }
    if (Starts(head, size, "\xD7\xCD\xC6\x9A", 4)) {
        return DASKO_FORMAT_WMF;
    }
    if (size >= 6) {
        uint16_t type = Le16(head), words = Le16(head + 2), version = Le16(head + 4);
        if ((type == 1 || type == 2) && words == 9 && (version == 0x0100 || version == 0x0300)) {
            return DASKO_FORMAT_WMF;
        }
    }
    return DASKO_FORMAT_UNKNOWN;
}
