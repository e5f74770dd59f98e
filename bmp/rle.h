// rle.h: run-length encoding of one pixel row in the encoded-pair form of RLE8
// and RLE4.
//
// A row is cut into runs of equal bytes; each run becomes a pair (count, value).
// RLE8 covers `width` bytes, a run holding at most 254 of them; RLE4 covers
// `width` pixels over whole bytes (two pixels each), a run holding at most 126
// bytes, its count byte being the number of pixels (252 at most). A run that
// reaches the end of the row is cut one short, so the row's last byte always forms
// a pair of its own; for an odd RLE4 width that last pair covers one pixel (count
// 1, the pixel in the high nibble). No absolute runs and no escapes are produced
// here: the row writer appends the end-of-line escape.
//
// Offers: EncodeRle8Row, EncodeRle4Row (word-at-a-time scanning), FixOddRle4. The
// plain byte-by-byte forms, the tests' oracle, are in oracles/oracles.h.
#pragma once

#include <cstdint>

namespace qv {

// Largest encoding of a row: two bytes per byte covered.
constexpr uint64_t MaxRleRowBytes(uint32_t coveredBytes) {
    return 2 * uint64_t{coveredBytes};
}

// width: pixels of the row (8 bits: bytes); row: in, the row's first byte;
// out: room for MaxRleRowBytes(bytes covered). Returns the bytes produced.
uint32_t EncodeRle8Row(uint32_t width, const uint8_t* row, uint8_t* out);
uint32_t EncodeRle4Row(uint32_t width, const uint8_t* row, uint8_t* out);

// An odd RLE4 row's last pair, always one byte on its own, made to cover one pixel.
// width: pixels; produced: the pairs' bytes in out. Returns produced.
uint32_t FixOddRle4(uint32_t width, uint32_t produced, uint8_t* out);

} // namespace qv
