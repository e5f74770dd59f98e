// rows.cpp: whole-row unpacking and packing of pixels (see rows.h).
#include "color/rows.h"

#include "color/pixel.h"

namespace qv::color {

// Translates whole rows between packed pixel storage and one u32 per pixel. Below 8 bits both
// directions put the leftmost pixel in a byte's highest bits, so PackRow undoes UnpackRow when the
// depth is the same. An unsupported depth unpacks as zeros and packs nothing. Neither function
// checks buffer sizes: the caller provides width values and a row long enough for them.
void UnpackRow(const uint8_t* row, uint32_t width, uint32_t bits, uint32_t* out) {
    switch (bits) {
    case 1:
        for (uint32_t x = 0; x < width; ++x) {
            // Pixel 10, for example, is in row[1] and is shifted right by 7 - 2 = 5.
            out[x] = (uint32_t{row[x >> 3]} >> (7 - (x & 7u))) & 1u;
        }
        break;
    case 4:
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t byte = row[x >> 1];
            out[x] = (x & 1u) != 0 ? byte & 15u : byte >> 4;
        }
        break;
    case 8:
        for (uint32_t x = 0; x < width; ++x) {
            out[x] = row[x];
        }
        break;
    case 24:
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = row + 3 * size_t{x};
            out[x] = PackColor(p[0], p[1], p[2]);
        }
        break;
    default:
        for (uint32_t x = 0; x < width; ++x) {
            out[x] = 0;
        }
        break;
    }
}

void PackRow(const uint32_t* values, uint32_t width, uint32_t bits, uint8_t* row) {
    switch (bits) {
    case 1: {
        uint32_t x = 0;
        for (; x + 8 <= width; x += 8) {
            uint32_t byte = 0;
            for (uint32_t k = 0; k < 8; ++k) {
                byte = (byte << 1) | (values[x + k] & 1u);
            }
            row[x >> 3] = static_cast<uint8_t>(byte);
        }
        // The last 1 to 7 pixels are ORed in one at a time, so their byte must start at 0 or stale
        // bits survive. With width 11, pixels 8 to 10 set bits 7 to 5 of row[1].
        for (; x < width; ++x) {
            row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | ((values[x] & 1u) << (7 - (x & 7u))));
        }
        break;
    }
    case 4: {
        uint32_t x = 0;
        for (; x + 2 <= width; x += 2) {
            row[x >> 1] = static_cast<uint8_t>(((values[x] & 15u) << 4) | (values[x + 1] & 15u));
        }
        // An odd width leaves one pixel, which takes the high nibble; the low one becomes 0.
        if (x < width) {
            row[x >> 1] = static_cast<uint8_t>((values[x] & 15u) << 4);
        }
        break;
    }
    case 8:
        for (uint32_t x = 0; x < width; ++x) {
            row[x] = static_cast<uint8_t>(values[x] & 255u);
        }
        break;
    case 24:
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* p = row + 3 * size_t{x};
            // The low byte of the value is dropped: 0x11223300 is stored as 11, 22, 33 hex.
            p[0] = static_cast<uint8_t>(values[x] >> 24);
            p[1] = static_cast<uint8_t>((values[x] >> 16) & 255u);
            p[2] = static_cast<uint8_t>((values[x] >> 8) & 255u);
        }
        break;
    default:
        break;
    }
}

} // namespace qv::color
