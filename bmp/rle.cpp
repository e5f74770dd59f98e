// rle.cpp: the RLE8 and RLE4 row encoders (see rle.h).
//
// The run rule (oracles/rle_reference.cpp follows it step by step): limit = the
// bytes left, at most 255 (RLE8) or 127 (RLE4); count equal bytes up to limit; when
// the count reached the limit and the limit is above 1, give the last byte back.
// The encoders give the same pairs from the maximal runs of equal bytes, found sixteen
// comparisons at a time: a run inside the row becomes pieces of 254 (126) bytes
// while 255 (127) or more remain, then the rest; the run that reaches the row's end
// does the same, and its last byte then forms a pair of its own.
#include "bmp/rle.h"

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define QV_HAVE_SSSE3 1
#endif

namespace qv {
namespace {

// Emits the maximal run of `length` equal bytes `value`: pieces of kMax - 1 while at
// least kMax remain, then the rest; at the row's end the rest gives its last byte
// back as a pair of its own. This is what the step-by-step rule produces.
template <uint32_t kMax, uint32_t kCountScale>
inline uint32_t EmitRun(uint8_t* out, uint32_t length, uint8_t value, bool atEnd) {
    uint32_t produced = 0;
    while (length >= kMax) {
        out[produced++] = static_cast<uint8_t>((kMax - 1) * kCountScale);
        out[produced++] = value;
        length -= kMax - 1;
    }
    if (atEnd && length > 1) {
        out[produced++] = static_cast<uint8_t>((length - 1) * kCountScale);
        out[produced++] = value;
        length = 1;
    }
    out[produced++] = static_cast<uint8_t>(length * kCountScale);
    out[produced++] = value;
    return produced;
}

// Lane indices of the set bits of an 8-bit mask, lowest first (0x80 after them).
struct CompactTable {
    uint8_t lanes[256][8];
    uint8_t count[256];
};
constexpr CompactTable MakeCompactTable() {
    CompactTable t{};
    for (int m = 0; m < 256; ++m) {
        int n = 0;
        for (int j = 0; j < 8; ++j) {
            if ((m >> j & 1) != 0) {
                t.lanes[m][n++] = static_cast<uint8_t>(j);
            }
        }
        t.count[m] = static_cast<uint8_t>(n);
        for (int k = n; k < 8; ++k) {
            t.lanes[m][k] = 0x80;
        }
    }
    return t;
}
constexpr CompactTable kCompact = MakeCompactTable();

// Scans from i on with the plain comparison; emits every run that ends before the
// last byte, then the run that reaches the row's end.
template <uint32_t kMaxLimit, uint32_t kCountScale>
uint32_t FinishRow(uint32_t bytes, const uint8_t* row, uint8_t* out, uint32_t produced,
                   uint32_t start, uint32_t i) {
    for (; i + 1 < bytes; ++i) {
        if (row[i] != row[i + 1]) {
            produced +=
                EmitRun<kMaxLimit, kCountScale>(out + produced, i + 1 - start, row[start], false);
            start = i + 1;
        }
    }
    return produced +
           EmitRun<kMaxLimit, kCountScale>(out + produced, bytes - start, row[start], true);
}

#if defined(QV_HAVE_SSSE3)
// Sixteen comparisons of a byte with its successor at a time; every difference ends a
// run. The first run ending in a chunk may have begun long before and is emitted on
// its own; the others are at most 16 bytes long: their ends and last bytes are
// gathered with a byte shuffle per half chunk, and their lengths are the differences
// of consecutive ends. No run ends past i + 16 < bytes here, so none at the row's end.
template <uint32_t kMaxLimit, uint32_t kCountScale>
__attribute__((target("ssse3"))) uint32_t EncodeShuffle(uint32_t bytes, const uint8_t* row,
                                                        uint8_t* out) {
    uint32_t produced = 0;
    uint32_t start = 0; // first byte of the run in progress
    uint32_t i = 0;     // bytes before i have been compared with their successor
    const __m128i ends1 = _mm_setr_epi8(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    for (; i + 16 < bytes; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i + 1));
        uint32_t ends = ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))) & 0xFFFFu;
        if (ends == 0) {
            continue;
        }
        const uint32_t firstEnd = static_cast<uint32_t>(__builtin_ctz(ends)) + 1;
        produced += EmitRun<kMaxLimit, kCountScale>(out + produced, i + firstEnd - start,
                                                    row[start], false);
        ends &= ends - 1;
        uint32_t previous = firstEnd; // end of the last run emitted, from i
        for (uint32_t half = 0; half < 2; ++half) {
            // Both halves always run: an empty half stores pairs that the next store
            // overwrites, and advances nothing.
            const uint32_t m = (ends >> (8 * half)) & 0xFFu;
            __m128i lanes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kCompact.lanes[m]));
            lanes = _mm_add_epi8(lanes, _mm_set1_epi8(static_cast<char>(8 * half)));
            // Lanes 0x80 + 8 stay negative: the shuffle still gives 0 there.
            const __m128i endsAt = _mm_shuffle_epi8(ends1, lanes);
            const __m128i values = _mm_shuffle_epi8(a, lanes);
            const __m128i before = _mm_or_si128(_mm_slli_si128(endsAt, 1),
                                                _mm_cvtsi32_si128(static_cast<int>(previous)));
            __m128i lengths = _mm_sub_epi8(endsAt, before);
            if (kCountScale == 2) {
                lengths = _mm_add_epi8(lengths, lengths);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + produced),
                             _mm_unpacklo_epi8(lengths, values));
            produced += 2u * kCompact.count[m];
            const uint32_t last =
                8 * half + (31u - static_cast<uint32_t>(__builtin_clz(m | 1u))) + 1;
            previous = m != 0 ? last : previous;
        }
        start = i + previous;
    }
    return FinishRow<kMaxLimit, kCountScale>(bytes, row, out, produced, start, i);
}

bool HaveSsse3() {
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
#endif

template <uint32_t kMaxLimit, uint32_t kCountScale>
uint32_t EncodeFast(uint32_t bytes, const uint8_t* row, uint8_t* out) {
    if (bytes == 0) {
        return 0;
    }
#if defined(QV_HAVE_SSSE3)
    if (HaveSsse3()) {
        return EncodeShuffle<kMaxLimit, kCountScale>(bytes, row, out);
    }
#endif
    return FinishRow<kMaxLimit, kCountScale>(bytes, row, out, 0, 0, 0);
}

} // namespace

uint32_t FixOddRle4(uint32_t width, uint32_t produced, uint8_t* out) {
    if ((width & 1u) != 0 && produced >= 2) {
        out[produced - 2] = 1;
    }
    return produced;
}

uint32_t EncodeRle8Row(uint32_t width, const uint8_t* row, uint8_t* out) {
    return EncodeFast<255, 1>(width, row, out);
}

uint32_t EncodeRle4Row(uint32_t width, const uint8_t* row, uint8_t* out) {
    const uint32_t bytes = width / 2 + (width & 1u);
    return FixOddRle4(width, EncodeFast<127, 2>(bytes, row, out), out);
}

} // namespace qv
