// metafile_map.cpp: the mapping of rendered 24-bit rows to the palette, in place
// (NearestPaletteEntry, MapRowsToPalette in metafile_palette.h).
//
// Nearest entry: squared distance over red, green and blue; an entry wins only
// when strictly nearer, so the lowest index wins ties, and an exact match ends the
// search. Runs reuse the last answer: at 8 bits, each following pixel equal to the
// current one; at 4 bits, after an odd pixel, each following pair equal to the
// current pair copies the whole output byte. Runs stop at the row's last pixel.
// Output row r overwrites the block from r x outputStride on, never ahead of the
// 24-bit bytes still to be read (an output row is never longer, and an output
// pixel takes at most one byte where its input took three); the pixels a run
// compares against are kept aside because their own bytes may be overwritten.
#include <cstring>

#include "vector/metafile_palette.h"

namespace qv {
namespace {

struct Pixel {
    uint8_t b, g, r;
    bool operator==(const Pixel&) const = default;
};

Pixel PixelAt(const uint8_t* row, uint32_t x) {
    const uint8_t* p = row + size_t{3} * x;
    return {p[0], p[1], p[2]};
}

uint8_t IndexOf(const Pixel& p, const PALETTEENTRY* entries, uint32_t count) {
    return static_cast<uint8_t>(NearestPaletteEntry(entries, count, p.r, p.g, p.b)); // < 256
}

void MapRow8(const uint8_t* in, uint8_t* out, uint32_t width, const PALETTEENTRY* entries,
             uint32_t count) {
    for (uint32_t x = 0; x < width; ++x) {
        const Pixel current = PixelAt(in, x);
        const uint8_t index = IndexOf(current, entries, count);
        out[x] = index;
        while (x + 1 < width && PixelAt(in, x + 1) == current) {
            out[++x] = index;
        }
    }
}

void MapRow4(const uint8_t* in, uint8_t* out, uint32_t width, const PALETTEENTRY* entries,
             uint32_t count) {
    Pixel previous{};
    for (uint32_t x = 0; x < width; ++x) {
        const Pixel current = PixelAt(in, x);
        const uint8_t index = IndexOf(current, entries, count);
        if ((x & 1) == 0) {
            out[x / 2] = static_cast<uint8_t>(index << 4);
            previous = current;
            continue;
        }
        out[x / 2] = static_cast<uint8_t>(out[x / 2] | (index & 0x0F));
        while (x + 2 < width && PixelAt(in, x + 1) == previous && PixelAt(in, x + 2) == current) {
            out[(x + 2) / 2] = out[x / 2];
            x += 2;
        }
    }
}

} // namespace

uint32_t NearestPaletteEntry(const PALETTEENTRY* entries, uint32_t count, uint8_t red,
                             uint8_t green, uint8_t blue) {
    uint32_t best = 0;
    uint32_t bestDistance = UINT32_MAX;
    for (uint32_t i = 0; i < count; ++i) {
        const int dr = int{red} - entries[i].peRed;
        const int dg = int{green} - entries[i].peGreen;
        const int db = int{blue} - entries[i].peBlue;
        const auto distance = static_cast<uint32_t>(dr * dr + dg * dg + db * db); // < 2^18
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
            if (distance == 0) {
                break;
            }
        }
    }
    return best;
}

void MapRowsToPalette(uint8_t* rows, uint32_t n, uint32_t width, uint32_t renderStride,
                      uint32_t outputStride, uint32_t bits, const PALETTEENTRY* entries,
                      uint32_t count) {
    if ((bits != 8 && bits != 4) || outputStride > renderStride) {
        return;
    }
    const size_t used = (size_t{bits} * width + 7) / 8;
    for (uint32_t r = 0; r < n; ++r) {
        const uint8_t* in = rows + size_t{r} * renderStride;
        uint8_t* out = rows + size_t{r} * outputStride;
        if (bits == 8) {
            MapRow8(in, out, width, entries, count);
        } else {
            MapRow4(in, out, width, entries, count);
        }
        if (used < outputStride) {
            std::memset(out + used, 0, outputStride - used);
        }
    }
}

} // namespace qv
