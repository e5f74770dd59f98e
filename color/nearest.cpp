// nearest.cpp: the cell cache of nearest-palette answers (see nearest.h).
#include "color/nearest.h"

#include <algorithm>
#include <cstring>

#include "color/palette_map.h"

namespace qv::color {

struct CellEntry {
    uint32_t start;  // offset in the pool; kUnbuilt or kFullSearch
    uint16_t gray;   // candidates among exactly gray entries (first in the pool)
    uint16_t colour; // candidates among the other entries (after them)
};

// One candidate of a cell: the entry's colour and index, and its squared distance
// to the nearest point of the cell. Each list is sorted by (near, index).
struct Candidate {
    uint8_t r, g, b, index;
    uint32_t near;
};

namespace {

constexpr uint32_t kCells = 32768;
constexpr uint32_t kUnbuilt = 0xFFFFFFFFu;
constexpr uint32_t kFullSearch = 0xFFFFFFFEu;
constexpr uint32_t kMaskedCount = 16; // palettes up to this size use cell masks
constexpr uint32_t kMemoBits = 17;
// Candidate indices are bytes, so the cache serves palettes of up to 256 entries.
constexpr uint32_t kMaxCount = 256;
// Pool for the candidate lists, in candidates; a typical cell keeps a few dozen.
// Bounded: 8 MiB whatever the image (the pages are only touched when used).
constexpr uint32_t kPoolSize = 1u << 20;

// Squared distances from entry component p to the interval [lo, lo + 7]: to its
// nearest and to its farthest point.
uint32_t MinAxis(uint32_t p, uint32_t lo) {
    const uint32_t hi = lo + 7;
    const uint32_t d = p < lo ? lo - p : (p > hi ? p - hi : 0);
    return d * d;
}
uint32_t MaxAxis(uint32_t p, uint32_t lo) {
    const uint32_t hi = lo + 7;
    const uint32_t d = std::max(p > lo ? p - lo : lo - p, p > hi ? p - hi : hi - p);
    return d * d;
}

} // namespace

// Candidate masks of a cell for a palette of up to 16 entries: gray entries in the
// high half, the others in the low half. Never 0 for a palette with entries.
uint32_t BuildCellMasks(const NearestCache* c, uint32_t key) {
    const uint32_t lr = (key >> 10) << 3;
    const uint32_t lg = ((key >> 5) & 31u) << 3;
    const uint32_t lb = (key & 31u) << 3;
    uint32_t minD[16];
    uint32_t limit[2] = {UINT32_MAX, UINT32_MAX}; // [0] colour entries, [1] gray entries
    bool gray[16];
    for (uint32_t i = 0; i < c->count; ++i) {
        const uint8_t* p = c->palette + 3 * i;
        gray[i] = p[0] == p[1] && p[1] == p[2];
        minD[i] = MinAxis(p[0], lr) + MinAxis(p[1], lg) + MinAxis(p[2], lb);
        const uint32_t maxD = MaxAxis(p[0], lr) + MaxAxis(p[1], lg) + MaxAxis(p[2], lb);
        uint32_t& l = limit[gray[i] ? 1 : 0];
        l = std::min(l, maxD);
    }
    uint32_t masks = 0;
    for (uint32_t i = 0; i < c->count; ++i) {
        if (minD[i] <= limit[gray[i] ? 1 : 0]) {
            masks |= 1u << (i + (gray[i] ? 16 : 0));
        }
    }
    return masks;
}

namespace {

void BuildCell(NearestCache* c, uint32_t key) {
    CellEntry& cell = c->cells[key];
    const uint32_t lr = (key >> 10) << 3;
    const uint32_t lg = ((key >> 5) & 31u) << 3;
    const uint32_t lb = (key & 31u) << 3;
    uint32_t minD[kMaxCount];
    uint32_t limit[2] = {UINT32_MAX, UINT32_MAX}; // [0] colour entries, [1] gray entries
    bool gray[kMaxCount];
    for (uint32_t i = 0; i < c->count; ++i) {
        const uint8_t* p = c->palette + 3 * i;
        gray[i] = p[0] == p[1] && p[1] == p[2];
        minD[i] = MinAxis(p[0], lr) + MinAxis(p[1], lg) + MinAxis(p[2], lb);
        const uint32_t maxD = MaxAxis(p[0], lr) + MaxAxis(p[1], lg) + MaxAxis(p[2], lb);
        uint32_t& l = limit[gray[i] ? 1 : 0];
        l = std::min(l, maxD);
    }
    if (c->poolSize - c->poolUsed < c->count) {
        cell.start = kFullSearch;
        return;
    }
    cell.start = c->poolUsed;
    uint16_t n[2] = {0, 0};
    for (int pass = 1; pass >= 0; --pass) { // gray candidates first, then the others
        Candidate* list = c->pool + c->poolUsed;
        for (uint32_t i = 0; i < c->count; ++i) {
            if ((gray[i] ? 1 : 0) == pass && minD[i] <= limit[pass]) {
                const uint8_t* p = c->palette + 3 * i;
                c->pool[c->poolUsed++] =
                    Candidate{p[0], p[1], p[2], static_cast<uint8_t>(i), minD[i]};
                ++n[pass];
            }
        }
        std::sort(list, c->pool + c->poolUsed, [](const Candidate& a, const Candidate& b) {
            return a.near != b.near ? a.near < b.near : a.index < b.index;
        });
    }
    cell.gray = n[1];
    cell.colour = n[0];
}

} // namespace

void NearestCacheBegin(NearestCache* cache, const uint8_t* palette, uint32_t count) {
    *cache = NearestCache{};
    cache->palette = palette;
    cache->count = count;
    if (palette == nullptr || count == 0 || count > kMaxCount) {
        return;
    }
    const bool large = count > kMaskedCount;
    if (!large) {
        // 128 KiB of cell masks, zero (not yet built) at the start.
        cache->masksHandle = GlobalAlloc(GHND, sizeof(uint32_t) * kCells);
        cache->masks = static_cast<uint32_t*>(GlobalLock(cache->masksHandle));
        if (cache->masks == nullptr) {
            NearestCacheEnd(cache);
            return;
        }
        cache->ready = true;
        return;
    }

    // Fixed sizes: 256 KiB of cells, 8 MiB of candidates and 1 MiB of remembered
    // colours (zero = empty).
    cache->cellsHandle = GlobalAlloc(GMEM_MOVEABLE, sizeof(CellEntry) * kCells);
    cache->poolHandle = GlobalAlloc(GMEM_MOVEABLE, sizeof(Candidate) * kPoolSize);
    cache->memoHandle = GlobalAlloc(GHND, sizeof(uint64_t) << kMemoBits);
    cache->cells = static_cast<CellEntry*>(GlobalLock(cache->cellsHandle));
    cache->pool = static_cast<Candidate*>(GlobalLock(cache->poolHandle));
    cache->memo = static_cast<uint64_t*>(GlobalLock(cache->memoHandle));
    if (cache->cells == nullptr || cache->pool == nullptr || cache->memo == nullptr) {
        NearestCacheEnd(cache);
        return;
    }
    for (uint32_t i = 0; i < kCells; ++i) {
        cache->cells[i] = CellEntry{kUnbuilt, 0, 0};
    }
    cache->poolSize = kPoolSize;
    cache->ready = true;
}

void NearestCacheEnd(NearestCache* cache) {
    const uint8_t* palette = cache->palette;
    const uint32_t count = cache->count;
    if (cache->cells != nullptr) {
        GlobalUnlock(cache->cellsHandle);
    }
    if (cache->pool != nullptr) {
        GlobalUnlock(cache->poolHandle);
    }
    if (cache->memo != nullptr) {
        GlobalUnlock(cache->memoHandle);
    }
    if (cache->memoHandle != 0) {
        GlobalFree(cache->memoHandle);
    }
    if (cache->masks != nullptr) {
        GlobalUnlock(cache->masksHandle);
    }
    if (cache->masksHandle != 0) {
        GlobalFree(cache->masksHandle);
    }
    if (cache->cellsHandle != 0) {
        GlobalFree(cache->cellsHandle);
    }
    if (cache->poolHandle != 0) {
        GlobalFree(cache->poolHandle);
    }
    *cache = NearestCache{};
    cache->palette = palette;
    cache->count = count;
}

// The smallest (distance, index) over the entries of a mask, as one number
// distance * 16 + index (distances are below 2^18), without data-dependent branches.
uint32_t SearchCellMask(const uint8_t* palette, uint32_t mask, int32_t r, int32_t g, int32_t b) {
    uint32_t best = 0xFFFFFFFFu;
    while (mask != 0) {
        const auto i = static_cast<uint32_t>(__builtin_ctz(mask));
        mask &= mask - 1;
        const uint8_t* p = palette + 3 * i;
        const int32_t dr = r - p[0];
        const int32_t dg = g - p[1];
        const int32_t db = b - p[2];
        const uint32_t key = static_cast<uint32_t>(dr * dr + dg * dg + db * db) << 4 | i;
        best = key < best ? key : best;
    }
    return best;
}

namespace {

struct Found {
    uint32_t distance = 0xFFFFFFFFu; // none found: above every distance
    uint32_t index = 0;
};

Found SearchList(const Candidate* list, uint32_t n, int32_t r, int32_t g, int32_t b) {
    // The smallest (distance, index): the full search's answer. Candidates come by
    // their distance to the cell, so once that exceeds the best distance no later
    // candidate can reach or tie it.
    Found best;
    for (uint32_t k = 0; k < n && list[k].near <= best.distance; ++k) {
        const int32_t dr = r - list[k].r;
        const int32_t dg = g - list[k].g;
        const int32_t db = b - list[k].b;
        const auto d = static_cast<uint32_t>(dr * dr + dg * dg + db * db);
        if (d < best.distance || (d == best.distance && list[k].index < best.index)) {
            best.distance = d;
            best.index = list[k].index;
        }
    }
    return best;
}

// The gray rule over a cell's two candidate lists (see NearestFromMasks).
uint32_t NearestFromLists(const NearestCache* c, const CellEntry& cell, int32_t r, int32_t g,
                          int32_t b) {
    const bool gray = IsGrayColour(r, g, b);
    const Candidate* grays = c->pool + cell.start;
    const Candidate* colours = grays + cell.gray;
    const Candidate* kind = gray ? grays : colours;
    const Candidate* other = gray ? colours : grays;
    const uint32_t kindCount = gray ? cell.gray : cell.colour;
    const uint32_t otherCount = gray ? cell.colour : cell.gray;
    if (kindCount == 0) {
        return SearchList(other, otherCount, r, g, b).index;
    }
    const Found answer = SearchList(kind, kindCount, r, g, b);
    if (!gray || otherCount == 0 || WithinGrayTolerance(r, g, b, c->palette + 3 * answer.index)) {
        return answer.index;
    }
    const Found alternative = SearchList(other, otherCount, r, g, b);
    const bool closer =
        alternative.distance < answer.distance ||
        (alternative.distance == answer.distance && alternative.index < answer.index);
    return closer ? alternative.index : answer.index;
}

} // namespace

uint32_t NearestCached(NearestCache* c, uint32_t r, uint32_t g, uint32_t b) {
    const int32_t ir = static_cast<int32_t>(r);
    const int32_t ig = static_cast<int32_t>(g);
    const int32_t ib = static_cast<int32_t>(b);
    if (!c->ready) {
        return NearestPaletteIndex(ir, ig, ib, c->palette, c->count);
    }
    if (c->masks != nullptr) {
        return NearestMasked(c, r, g, b);
    }
    const uint32_t key = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    const uint32_t colour = (r << 16) | (g << 8) | b;
    uint64_t* memo = nullptr;
    if (c->memo != nullptr) {
        memo = c->memo + ((colour * 0x9E3779B1u) >> (32 - kMemoBits));
        if ((*memo >> 8) == colour + 1u) {
            return static_cast<uint32_t>(*memo & 255u);
        }
    }
    CellEntry& cell = c->cells[key];
    if (cell.start == kUnbuilt) {
        BuildCell(c, key);
    }
    const uint32_t result = cell.start == kFullSearch
                                ? NearestPaletteIndex(ir, ig, ib, c->palette, c->count)
                                : NearestFromLists(c, cell, ir, ig, ib);
    if (memo != nullptr) {
        *memo = (uint64_t{colour + 1u} << 8) | result;
    }
    return result;
}

} // namespace qv::color
