// palette_map.cpp: nearest-palette search, index maps and MapToPalette.
//
// NearestPaletteIndex is the full search with the gray rule (gray_rule.h): a
// colour whose three components lie within 4 of each other is matched against the
// exactly gray entries, any other colour against the others. A gray colour keeps
// that answer only when the entry lies within 4 of it on every component: a
// distant gray (the nearest of few grays in a photograph's palette) would be a
// visibly wrong colour, so it then takes the nearest entry of all. A colour whose
// kind has no entry at all takes the nearest entry of all too. The lowest index
// wins among equal distances; an empty palette gives 0.
//
// MapToPalette converts row by row: palette sources go through the index map
// (one lookup per pixel), 24-bit sources take their nearest entry through the cell
// cache of nearest.h. MapToPaletteReference is the same conversion pixel by pixel
// through GetPixelValue and PutPixelValue and gives the same bytes.
//
// A palette source whose index map cannot be allocated fails as a whole (returns
// 0): mapping its indices as if they were colours would give a wrong picture.
// A source block smaller than its rows, or a palette block shorter than its
// count, is never read past its end.
#include "color/palette_map.h"

#include <algorithm>
#include <cstring>

#include "color/gray_rule.h"
#include "color/memory.h"
#include "color/nearest.h"
#include "color/pixel.h"
#include "color/rows.h"

using qv::color::Locked;
using qv::color::Owned;

uint32_t NearestPaletteIndex(int32_t r, int32_t g, int32_t b, const uint8_t* palette,
                             uint32_t count) {
    const bool grayColour = qv::color::IsGrayColour(r, g, b);
    int32_t kindBest = 0x7FFFFFFF; // among the entries of the colour's kind
    uint32_t kindIndex = 0;
    bool kindFound = false;
    int32_t allBest = 0x7FFFFFFF; // among all entries
    uint32_t allIndex = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t pr = palette[3 * i];
        const int32_t pg = palette[3 * i + 1];
        const int32_t pb = palette[3 * i + 2];
        const int32_t d = (r - pr) * (r - pr) + (g - pg) * (g - pg) + (b - pb) * (b - pb);
        if (d < allBest) {
            allBest = d;
            allIndex = i;
        }
        const bool grayEntry = pr == pg && pg == pb;
        if (grayEntry == grayColour && d < kindBest) {
            if (d == 0) {
                return i; // the colour itself, of its own kind
            }
            kindBest = d;
            kindIndex = i;
            kindFound = true;
        }
    }
    if (!kindFound) {
        return allIndex;
    }
    if (grayColour && !qv::color::WithinGrayTolerance(r, g, b, palette + 3 * kindIndex)) {
        return allIndex;
    }
    return kindIndex;
}

namespace {

bool SupportedDepth(int32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

// Entries of a palette block that may be read, at most `wanted`.
uint32_t UsableEntries(const Locked& palette, uint32_t wanted) {
    return static_cast<uint32_t>(std::min<size_t>(wanted, palette.size() / 3));
}

// The common start of both forms of MapToPalette: checks, the target image and the
// index map. Returns false when the conversion cannot be made.
struct MapJob {
    uint32_t srcRowBytes = 0;
    uint32_t dstRowBytes = 0;
    Owned target;
    Owned map;
};

bool StartMap(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits, int16_t dstBits,
              HGLOBAL srcPalette, HGLOBAL dstPalette, uint32_t count, MapJob* job) {
    if (!SupportedDepth(srcBits) || !SupportedDepth(dstBits)) {
        return false;
    }
    size_t srcBytes = 0;
    size_t dstBytes = 0;
    if (!ImageBytes(width, height, static_cast<uint32_t>(srcBits), &srcBytes) ||
        !ImageBytes(width, height, static_cast<uint32_t>(dstBits), &dstBytes)) {
        return false;
    }
    if (image == 0 || GlobalSize(image) < srcBytes) {
        return false;
    }
    ImageRowBytes(width, static_cast<uint32_t>(srcBits), &job->srcRowBytes);
    ImageRowBytes(width, static_cast<uint32_t>(dstBits), &job->dstRowBytes);
    job->target.reset(qv::color::AllocZeroed(dstBytes)); // bounded: ImageBytes < 4 GiB
    if (job->target.get() == 0) {
        return false;
    }
    job->map.reset(BuildIndexMap(srcPalette, srcBits, dstPalette, dstBits, count));
    if (srcBits != 24 && job->map.get() == 0) {
        return false;
    }
    return true;
}

} // namespace

HGLOBAL BuildIndexMap(HGLOBAL srcPalette, int16_t srcBits, HGLOBAL dstPalette, int16_t dstBits,
                      uint32_t count) {
    if (srcBits != 1 && srcBits != 4 && srcBits != 8) {
        return 0; // a 24-bit source has no map
    }
    const uint32_t entries = 1u << srcBits;
    if (dstBits >= srcBits && dstPalette == 0) {
        dstPalette = srcPalette;
        count = entries;
    }
    HGLOBAL handle = qv::color::AllocZeroed(size_t{entries} * sizeof(uint32_t)); // <= 256 entries
    if (handle == 0 || srcPalette == 0 || dstPalette == 0) {
        return handle;
    }
    Locked mapBlock(handle);
    Locked src(srcPalette);
    Locked dst(dstPalette);
    uint32_t* map = mapBlock.as<uint32_t>();
    if (map == nullptr || src.get() == nullptr || dst.get() == nullptr) {
        return handle;
    }
    const uint32_t srcEntries = UsableEntries(src, entries);
    const uint32_t dstEntries = UsableEntries(dst, count);
    for (uint32_t i = 0; i < srcEntries; ++i) {
        const uint8_t* e = src.get() + 3 * i;
        map[i] = dstBits == 24 ? PackColor(e[0], e[1], e[2])
                               : NearestPaletteIndex(e[0], e[1], e[2], dst.get(), dstEntries);
    }
    return handle;
}

namespace {

// The pixel-by-pixel conversion of a started job.
HGLOBAL MapPixels(MapJob* job, HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits,
                  int16_t dstBits, HGLOBAL dstPalette, uint32_t count) {
    Locked src(image);
    Locked dst(job->target.get());
    Locked map(job->map.get());
    Locked palette(dstPalette);
    if (src.get() == nullptr || dst.get() == nullptr) {
        return 0;
    }
    const uint32_t entries = UsableEntries(palette, count);
    const auto sb = static_cast<uint32_t>(srcBits);
    const auto db = static_cast<uint32_t>(dstBits);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t v = GetPixelValue(src.get(), job->srcRowBytes, x, y, sb);
            PutPixelValue(dst.get(), job->dstRowBytes, x, y, db, v, map.as<uint32_t>(),
                          palette.get(), entries);
        }
    }
    return job->target.release();
}

} // namespace

HGLOBAL MapToPaletteReference(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits,
                              int16_t dstBits, HGLOBAL srcPalette, HGLOBAL dstPalette,
                              uint32_t count) {
    MapJob job;
    if (!StartMap(image, width, height, srcBits, dstBits, srcPalette, dstPalette, count, &job)) {
        return 0;
    }
    return MapPixels(&job, image, width, height, srcBits, dstBits, dstPalette, count);
}

HGLOBAL MapToPalette(HGLOBAL image, uint32_t width, uint32_t height, int16_t srcBits,
                     int16_t dstBits, HGLOBAL srcPalette, HGLOBAL dstPalette, uint32_t count) {
    MapJob job;
    if (!StartMap(image, width, height, srcBits, dstBits, srcPalette, dstPalette, count, &job)) {
        return 0;
    }
    // One row of values; without it the pixel-by-pixel form does the work.
    Owned rowHandle(qv::color::AllocZeroed(size_t{width} * sizeof(uint32_t) + 4)); // one row
    if (rowHandle.get() == 0) {
        return MapPixels(&job, image, width, height, srcBits, dstBits, dstPalette, count);
    }
    Locked src(image);
    Locked dst(job.target.get());
    Locked mapBlock(job.map.get());
    Locked palette(dstPalette);
    Locked rowBlock(rowHandle.get());
    uint32_t* values = rowBlock.as<uint32_t>();
    if (src.get() == nullptr || dst.get() == nullptr || values == nullptr) {
        return 0;
    }
    const uint32_t entries = UsableEntries(palette, count);
    const uint32_t* map = mapBlock.as<uint32_t>();
    const auto db = static_cast<uint32_t>(dstBits);
    if (srcBits == 24) {
        if (dstBits == 24) {
            for (uint32_t y = 0; y < height; ++y) {
                std::memcpy(dst.get() + size_t{y} * job.dstRowBytes,
                            src.get() + size_t{y} * job.srcRowBytes, size_t{width} * 3);
            }
        } else if (palette.get() != nullptr) {
            qv::color::NearestCache cache;
            qv::color::NearestCacheBegin(&cache, palette.get(), entries);
            for (uint32_t y = 0; y < height; ++y) {
                const uint8_t* s = src.get() + size_t{y} * job.srcRowBytes;
                uint8_t* d = dst.get() + size_t{y} * job.dstRowBytes;
                uint32_t lastColour = 0xFFFFFFFFu;
                uint32_t lastIndex = 0;
                for (uint32_t x = 0; x < width; ++x, s += 3) {
                    const uint32_t colour = PackColor(s[0], s[1], s[2]);
                    if (colour != lastColour) {
                        lastColour = colour;
                        lastIndex = qv::color::NearestCached(&cache, s[0], s[1], s[2]);
                    }
                    values[x] = lastIndex;
                }
                if (dstBits == 8) {
                    for (uint32_t x = 0; x < width; ++x) {
                        d[x] = static_cast<uint8_t>(values[x]);
                    }
                } else {
                    qv::color::PackRow(values, width, db, d);
                }
            }
            qv::color::NearestCacheEnd(&cache);
        }
        // Without a palette a packed colour stored below 24 bits keeps its low byte,
        // which is 0: the zero-filled target is already the result.
        return job.target.release();
    }
    const auto sb = static_cast<uint32_t>(srcBits);
    for (uint32_t y = 0; y < height; ++y) {
        qv::color::UnpackRow(src.get() + size_t{y} * job.srcRowBytes, width, sb, values);
        for (uint32_t x = 0; x < width; ++x) {
            values[x] = map[values[x]];
        }
        qv::color::PackRow(values, width, db, dst.get() + size_t{y} * job.dstRowBytes);
    }
    return job.target.release();
}
