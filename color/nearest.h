// nearest.h: a cache of nearest-palette answers, exact to NearestPaletteIndex.
//
// The 24-bit colour cube is cut into 32768 cells of 8 x 8 x 8 (the top five bits
// of each component). For a cell, and separately for the exactly gray and the
// other entries, T is the smallest squared distance from any entry to the farthest
// corner of the cell: every colour of the cell has an entry within T. Only entries
// whose distance to the nearest point of the cell is at most T can be nearest (or
// tie), so a cell keeps exactly those as its candidates, built on first use.
// - Palettes of up to 16 entries: the candidates are two bit masks (gray, other);
//   a single candidate is the answer at once, else the smallest
//   distance * 16 + index among them.
// - Larger palettes (up to 256): the candidates are lists sorted by their distance
//   to the cell; a colour takes the smallest (distance, index) and stops at the
//   first candidate that cannot reach the best distance. The answers of recently
//   seen exact colours are remembered (a direct-mapped table of 2^17 colours).
// Either way the gray rule of the full search holds: a gray colour whose nearest
// gray candidate is not within the tolerance, or a colour whose kind has no entry,
// takes the nearest of both candidate sets (each holds every entry of its kind that
// can be nearest in the cell). The lowest index among equal distances wins. When the cache cannot
// be allocated or its pool runs out, the full search answers instead: the result is the same.
#pragma once

#include <cstdint>

#include "color/gray_rule.h"
#include "w32/w32.h"

namespace qv::color {

struct NearestCache {
    const uint8_t* palette = nullptr;
    uint32_t count = 0;
    HGLOBAL cellsHandle = 0; // 32768 CellEntry
    HGLOBAL poolHandle = 0;  // candidate lists (palettes above 16 entries)
    HGLOBAL memoHandle = 0;  // exact colours seen (palettes above 16 entries)
    struct CellEntry* cells = nullptr;
    struct Candidate* pool = nullptr;
    uint64_t* memo = nullptr;
    HGLOBAL masksHandle = 0; // cell masks (palettes of up to 16 entries)
    uint32_t* masks = nullptr;
    uint32_t poolUsed = 0;
    uint32_t poolSize = 0;
    bool ready = false; // false: every lookup is a full search
};

// Prepares the cache for a locked palette of count entries (kept by the caller
// until NearestCacheEnd). Never fails: without memory it falls back to full searches.
void NearestCacheBegin(NearestCache* cache, const uint8_t* palette, uint32_t count);
void NearestCacheEnd(NearestCache* cache);

// NearestPaletteIndex(r, g, b, palette, count) through the cache.
uint32_t NearestCached(NearestCache* cache, uint32_t r, uint32_t g, uint32_t b);

// The cell masks of a small palette (gray candidates in the high half), and the
// smallest distance * 16 + index among the entries of one mask (UINT32_MAX for an
// empty mask).
uint32_t BuildCellMasks(const NearestCache* cache, uint32_t key);
uint32_t SearchCellMask(const uint8_t* palette, uint32_t mask, int32_t r, int32_t g, int32_t b);

// The nearest entry among the entries of a mask (0 for an empty mask).
inline uint32_t NearestInMask(const uint8_t* palette, uint32_t mask, int32_t r, int32_t g,
                              int32_t b) {
    if ((mask & (mask - 1)) == 0) {
        return mask == 0 ? 0 : static_cast<uint32_t>(__builtin_ctz(mask));
    }
    return SearchCellMask(palette, mask, r, g, b) & 15u;
}

// The gray rule over a cell's masks: the nearest entry of the colour's kind; for a
// gray colour whose nearest gray entry is not within the tolerance, and for a
// colour whose kind has no entry, the nearest entry of all.
inline uint32_t NearestFromMasks(const uint8_t* palette, uint32_t masks, int32_t r, int32_t g,
                                 int32_t b) {
    const bool gray = IsGrayColour(r, g, b);
    const uint32_t grays = masks >> 16;
    const uint32_t colours = masks & 0xFFFFu;
    const uint32_t kind = gray ? grays : colours;
    const uint32_t other = gray ? colours : grays;
    if (kind == 0) {
        return NearestInMask(palette, other, r, g, b);
    }
    const uint32_t answer = NearestInMask(palette, kind, r, g, b);
    if (!gray || other == 0 || WithinGrayTolerance(r, g, b, palette + 3 * answer)) {
        return answer;
    }
    return NearestInMask(palette, grays | colours, r, g, b);
}

// NearestCached for a cache with cell masks (cache->masks set), inline for the
// per-pixel loops.
inline uint32_t NearestMasked(NearestCache* c, uint32_t r, uint32_t g, uint32_t b) {
    const uint32_t key = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    uint32_t masks = c->masks[key];
    if (masks == 0) {
        masks = c->masks[key] = BuildCellMasks(c, key);
    }
    return NearestFromMasks(c->palette, masks, static_cast<int32_t>(r), static_cast<int32_t>(g),
                            static_cast<int32_t>(b));
}

} // namespace qv::color
