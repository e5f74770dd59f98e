// dither.cpp: error-diffusion reduction to 16 colours (4 bits) and to black and
// white (1 bit).
//
// Matching palette: 4 bits: up to 8 median-cut colours of the picture, then the
// 8 fixed colours white, yellow, magenta, cyan, red, green, blue, black, then
// black up to 16 entries (n = 16); a failed quantization fails the reduction (no
// image, no palette). 1 bit: black and white (n = 2): the error diffuses towards
// the two levels the file can hold, and a pixel is stored as 0 (black) or 1 (white).
//
// Diffusion runs over the rows in buffer order (bottom row first), left to right,
// never serpentine; for a 1-bit target every row is first turned gray with
// (3r + 6g + b) / 10. Within a row every pixel but the last becomes its nearest
// entry and hands its error e on, per component, as e716 = 7e/16 to the right,
// e716 - e8 below, e716 - 2 e8 below left (not in the first column) and
// e716 - 3 e8 below right (e8 = e/8, divisions truncating toward zero); each sum
// is clamped to 0..255 as it is made. The last pixel of a row becomes its own
// nearest entry and spreads nothing. Errors reach only the next row of the same
// call. The diffused picture is then mapped to the palette by nearest entry.
//
// This file holds the fast forms: they keep three expanded rows, diffuse two rows
// at a time (the second two pixels behind the first), search through the nearest
// cache, and store each pixel as the nearest entry of the palette colour it became
// (so the final mapping is a table of n entries). The plain forms
// (dither_reference.cpp) do exactly the steps above on a full 24-bit copy; the
// bytes are the same. The matching palettes: dither_palette.cpp.
#include "color/dither.h"

#include <cstring>

#include "color/dither_common.h"
#include "color/memory.h"
#include "color/nearest.h"
#include "color/palette_map.h"
#include "color/pixel.h"
#include "color/rows.h"

using qv::color::Locked;
using qv::color::Owned;
using namespace qv::color::dither;

namespace {

size_t RoundUp4(size_t n) {
    return (n + 3) & ~size_t{3};
}

// The same diffusion, one pixel at a time, with the pixels still being summed held
// in registers: the right neighbour and the pixels of the next row that the
// current pixel reaches. Every pixel receives the same clamped sums in the same
// order as in DiffuseRowError (dither_reference.cpp); only the entry indices are
// kept. Stepping pixel x reads row pixel x + 1 and makes next pixel x - 1 final,
// so the next row can follow two pixels behind (see DiffusePair). C is 3 for
// colour rows and 1 for gray rows against black and white (entries 0 and 255).
template <uint32_t C, typename Nearest>
struct Diffuser {
    const uint8_t* row;
    uint8_t* next; // null: the last row
    const uint8_t* palette;
    Nearest nearest;
    uint32_t* indices;
    int32_t cur[C] = {};
    int32_t below[C] = {}; // next[x] after the share from x - 1
    int32_t left[C] = {};  // next[x - 1] after the shares from x - 2 and x - 1

    void Start() {
        for (uint32_t c = 0; c < C; ++c) {
            cur[c] = row[c];
            below[c] = next != nullptr ? next[c] : 0;
        }
    }
    [[gnu::always_inline]] uint32_t Index() const {
        if constexpr (C == 1) {
            return cur[0] >= 128 ? 1u : 0u;
        } else {
            return nearest(static_cast<uint32_t>(cur[0]), static_cast<uint32_t>(cur[1]),
                           static_cast<uint32_t>(cur[2]));
        }
    }
    [[gnu::always_inline]] void Step(uint32_t x) {
        // Locals: the byte stores into next may alias any member.
        const uint32_t i = Index();
        const uint8_t* right = row + C * size_t{x} + C;
        uint8_t* out = next;
        const uint8_t* entryRow = palette + 3 * size_t{i};
        int32_t nc[C], nb[C], nl[C], finalLeft[C];
        for (uint32_t c = 0; c < C; ++c) {
            const int32_t entry = C == 1 ? (i != 0 ? 255 : 0) : entryRow[c];
            const int32_t e = cur[c] - entry;
            const int32_t e8 = e / 8;
            const int32_t e716 = (7 * e) / 16;
            nc[c] = Clamp(right[c] + e716);
            nl[c] = Clamp(below[c] + (e716 - e8));
            finalLeft[c] = Clamp(left[c] + (e716 - 2 * e8));
            nb[c] = out != nullptr ? Clamp(out[C * size_t{x} + C + c] + (e716 - 3 * e8)) : 0;
        }
        indices[x] = i;
        if (out != nullptr && x > 0) {
            for (uint32_t c = 0; c < C; ++c) {
                out[C * size_t{x} - C + c] = static_cast<uint8_t>(finalLeft[c]);
            }
        }
        for (uint32_t c = 0; c < C; ++c) {
            cur[c] = nc[c];
            left[c] = nl[c];
            below[c] = nb[c];
        }
    }
    // After the steps 0 .. width - 2: the last pixel takes its entry and spreads nothing.
    void Finish(uint32_t width) {
        const size_t last = C * (size_t{width} - 1);
        if (next != nullptr) {
            for (uint32_t c = 0; c < C; ++c) {
                if (width > 1) {
                    next[last - C + c] = static_cast<uint8_t>(left[c]);
                }
                next[last + c] = static_cast<uint8_t>(below[c]);
            }
        }
        indices[width - 1] = Index();
    }
};

// Diffuses row a (into b) and row b (into c, or none) in one pass, b two pixels
// behind a: two independent chains of work per step.
template <uint32_t C, typename Nearest>
void DiffusePair(uint8_t* a, uint8_t* b, uint8_t* c, const uint8_t* palette, uint32_t width,
                 Nearest nearest, uint32_t* indicesA, uint32_t* indicesB) {
    Diffuser<C, Nearest> first{a, b, palette, nearest, indicesA};
    Diffuser<C, Nearest> second{b, c, palette, nearest, indicesB};
    first.Start();
    uint32_t done = 0; // steps of the second row
    for (uint32_t x = 0; x + 1 < width; ++x) {
        first.Step(x);
        if (x >= 2) {
            if (x == 2) {
                second.Start();
            }
            second.Step(done++);
        }
    }
    first.Finish(width);
    if (done == 0) {
        second.Start();
    }
    for (; done + 1 < width; ++done) {
        second.Step(done);
    }
    second.Finish(width);
}

template <uint32_t C, typename Nearest>
void DiffuseLast(uint8_t* a, const uint8_t* palette, uint32_t width, Nearest nearest,
                 uint32_t* indices) {
    Diffuser<C, Nearest> only{a, nullptr, palette, nearest, indices};
    only.Start();
    for (uint32_t x = 0; x + 1 < width; ++x) {
        only.Step(x);
    }
    only.Finish(width);
}

} // namespace

HGLOBAL DitherWithPalette(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits,
                          int16_t dstBits, HGLOBAL srcPalette, HGLOBAL palette, uint32_t count) {
    if (!CheckJob(image, width, height, srcBits, dstBits) || palette == 0) {
        return 0;
    }
    size_t bytes = 0;
    ImageBytes(width, height, static_cast<uint32_t>(dstBits), &bytes);
    uint32_t srcRowBytes = 0;
    uint32_t dstRowBytes = 0;
    ImageRowBytes(width, static_cast<uint32_t>(srcBits), &srcRowBytes);
    ImageRowBytes(width, static_cast<uint32_t>(dstBits), &dstRowBytes);
    Owned target(qv::color::AllocZeroed(bytes)); // bounded: ImageBytes < 4 GiB
    if (target.get() == 0) {
        return 0;
    }
    Owned map;
    if (srcBits != 24) {
        map.reset(BuildIndexMap(srcPalette, srcBits, 0, 24, 0));
        if (map.get() == 0) {
            return 0;
        }
    }
    // Three expanded rows and two rows of indices: 17 bytes a pixel, width < 2^32 / 24.
    Owned rowsHandle(qv::color::AllocZeroed(size_t{width} * 17 + 16));
    Locked paletteBlock(palette);
    const auto entries = static_cast<uint32_t>(std::min<size_t>(count, paletteBlock.size() / 3));
    if (rowsHandle.get() == 0 || entries > 256) {
        rowsHandle.reset(0);
        target.reset(0);
        return DitherWithPaletteReference(image, width, height, srcBits, dstBits, srcPalette,
                                          palette, count);
    }
    Locked src(image);
    Locked dst(target.get());
    Locked mapBlock(map.get());
    Locked rows(rowsHandle.get());
    const uint8_t* pal = paletteBlock.get();
    if (src.get() == nullptr || dst.get() == nullptr || rows.get() == nullptr || pal == nullptr) {
        return 0;
    }
    // Three rows being diffused and two rows of indices.
    uint8_t* buffers[3] = {rows.get(), rows.get() + 3 * size_t{width},
                           rows.get() + 6 * size_t{width}};
    uint32_t* indicesA = reinterpret_cast<uint32_t*>(rows.get() + RoundUp4(9 * size_t{width}));
    uint32_t* indicesB = indicesA + width;
    const uint32_t* colours = mapBlock.as<uint32_t>();
    const bool bilevel =
        dstBits == 1 && entries == 2 && std::memcmp(pal, kBilevel, sizeof kBilevel) == 0;

    // Final mapping: a pixel that became entry i is stored as the nearest entry of
    // that entry's colour.
    uint32_t remap[256];
    for (uint32_t i = 0; i < entries; ++i) {
        remap[i] = NearestPaletteIndex(pal[3 * i], pal[3 * i + 1], pal[3 * i + 2], pal, entries);
    }
    auto load = [&](uint32_t y, uint8_t* out) {
        const uint8_t* s = src.get() + size_t{y} * srcRowBytes;
        if (srcBits == 24 && bilevel) {
            for (uint32_t x = 0; x < width; ++x, s += 3) {
                out[x] = static_cast<uint8_t>((3 * s[0] + 6 * s[1] + s[2]) / 10);
            }
            return;
        }
        if (srcBits == 24) {
            std::memcpy(out, s, 3 * size_t{width});
        } else {
            qv::color::UnpackRow(s, width, static_cast<uint32_t>(srcBits), indicesA);
            for (uint32_t x = 0; x < width; ++x) {
                const uint32_t c = colours[indicesA[x]];
                out[3 * x] = static_cast<uint8_t>(c >> 24);
                out[3 * x + 1] = static_cast<uint8_t>(c >> 16);
                out[3 * x + 2] = static_cast<uint8_t>(c >> 8);
            }
        }
        if (dstBits == 1) {
            GrayRow(out, width);
            if (bilevel) {
                for (uint32_t x = 0; x < width; ++x) {
                    out[x] = out[3 * x];
                }
            }
        }
    };
    auto store = [&](uint32_t y, uint32_t* indices) {
        for (uint32_t x = 0; x < width; ++x) {
            indices[x] = remap[indices[x]];
        }
        qv::color::PackRow(indices, width, static_cast<uint32_t>(dstBits),
                           dst.get() + size_t{y} * dstRowBytes);
    };

    qv::color::NearestCache cache;
    qv::color::NearestCacheBegin(&cache, bilevel ? nullptr : pal, bilevel ? 0 : entries);
    auto nearest = [&cache](uint32_t r, uint32_t g, uint32_t b) {
        return qv::color::NearestCached(&cache, r, g, b);
    };
    auto masked = [&cache](uint32_t r, uint32_t g, uint32_t b) {
        return qv::color::NearestMasked(&cache, r, g, b);
    };
    if (height > 0 && width > 0) {
        load(0, buffers[0]);
    }
    for (uint32_t y = 0; y < height && width > 0; y += 2) {
        uint8_t* a = buffers[0];
        if (y + 1 == height) {
            if (bilevel) {
                DiffuseLast<1>(a, pal, width, nearest, indicesA);
            } else {
                DiffuseLast<3>(a, pal, width, nearest, indicesA);
            }
            store(y, indicesA);
            break;
        }
        uint8_t* b = buffers[1];
        uint8_t* c = y + 2 < height ? buffers[2] : nullptr;
        load(y + 1, b);
        if (c != nullptr) {
            load(y + 2, c);
        }
        if (bilevel) {
            DiffusePair<1>(a, b, c, pal, width, nearest, indicesA, indicesB);
        } else if (cache.masks != nullptr) {
            DiffusePair<3>(a, b, c, pal, width, masked, indicesA, indicesB);
        } else {
            DiffusePair<3>(a, b, c, pal, width, nearest, indicesA, indicesB);
        }
        store(y, indicesA);
        store(y + 1, indicesB);
        std::swap(buffers[0], buffers[2]); // the third row starts the next pair
    }
    qv::color::NearestCacheEnd(&cache);
    return target.release();
}

HGLOBAL DitherReduce(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits,
                     int16_t dstBits, HGLOBAL srcPalette, HGLOBAL* palette) {
    *palette = 0;
    HGLOBAL matching = 0;
    uint16_t count = 0;
    PrepareDitherPalette(image, width, height, srcBits, dstBits, srcPalette, &matching, &count);
    Owned owned(matching);
    if (matching == 0) {
        return 0;
    }
    HGLOBAL result =
        DitherWithPalette(image, width, height, srcBits, dstBits, srcPalette, matching, count);
    if (result != 0) {
        *palette = owned.release();
    }
    return result;
}
