// rle_reference.cpp: the plain RLE8 and RLE4 row encoders, the oracle of the fast
// ones in bmp/rle.cpp (see oracles.h). They follow the run rule step by step: limit
// = the bytes left, at most 255 (RLE8) or 127 (RLE4); count equal bytes up to limit;
// when the count reached the limit and the limit is above 1, give the last byte back.
#include "oracles/oracles.h"

#include "bmp/rle.h"

namespace qv {
namespace {

// One step of the run rule at row[pos] with n bytes left; returns the run length.
inline uint32_t RunAt(const uint8_t* p, uint32_t n, uint32_t maxLimit) {
    const uint32_t limit = n < maxLimit ? n : maxLimit;
    const uint8_t value = p[0];
    uint32_t count = 1;
    while (count < limit && p[count] == value) {
        ++count;
    }
    if (count == limit && limit > 1) {
        --count;
    }
    return count;
}

template <uint32_t kMaxLimit, uint32_t kCountScale>
uint32_t EncodePlain(uint32_t bytes, const uint8_t* row, uint8_t* out) {
    uint32_t produced = 0;
    uint32_t pos = 0;
    while (pos < bytes) {
        const uint32_t count = RunAt(row + pos, bytes - pos, kMaxLimit);
        out[produced++] = static_cast<uint8_t>(count * kCountScale);
        out[produced++] = row[pos];
        pos += count;
    }
    return produced;
}

} // namespace

uint32_t EncodeRle8RowReference(uint32_t width, const uint8_t* row, uint8_t* out) {
    return EncodePlain<255, 1>(width, row, out);
}

uint32_t EncodeRle4RowReference(uint32_t width, const uint8_t* row, uint8_t* out) {
    const uint32_t bytes = width / 2 + (width & 1u);
    return FixOddRle4(width, EncodePlain<127, 2>(bytes, row, out), out);
}

} // namespace qv
