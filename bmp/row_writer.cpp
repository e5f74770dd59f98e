// row_writer.cpp: WriteBmpRows, WriteRleRows and the red/blue swap (see
// row_writer.h).
//
// The swap works in place, 48 bytes (16 pixels) at a time where the processor has
// a byte shuffle, and never touches a row's padding.
#include "bmp/row_writer.h"

#include "base/size_math.h"
#include "bmp/rle.h"
#include "platform/result_codes.h"

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define QV_HAVE_SHUFFLE 1
#endif

namespace qv {
namespace {

constexpr uint8_t kEndOfLine[2] = {0, 0};

#if defined(QV_HAVE_SHUFFLE)
// Byte j of a swapped 48-byte block (16 pixels) comes from byte 3 (j / 3) + 2 - j % 3.
// Output vector k takes its bytes from input vectors k - 1, k and k + 1: one shuffle
// mask per pair, 0x80 where the pair contributes nothing.
struct SwapMasks {
    uint8_t m[3][3][16]; // [output vector][input vector][byte]
};
// Example: output byte 15 comes from byte 3 x 5 + 2 - 0 = 17, which is byte 1 of input vector 1.
// So m[0][1][15] is 1, while m[0][0][15] and m[0][2][15] are 0x80.
constexpr SwapMasks MakeSwapMasks() {
    SwapMasks s{};
    for (int k = 0; k < 3; ++k) {
        for (int v = 0; v < 3; ++v) {
            for (int j = 0; j < 16; ++j) {
                const int out = 16 * k + j;
                const int src = 3 * (out / 3) + 2 - out % 3;
                s.m[k][v][j] = src / 16 == v ? static_cast<uint8_t>(src % 16) : uint8_t{0x80};
            }
        }
    }
    return s;
}
constexpr SwapMasks kSwapMasks = MakeSwapMasks();

// Covers whole groups of 16 pixels and returns the number of pixels done, leaving up to 15 to the
// caller: width 35 returns 32. It uses SSSE3 instructions, so HaveShuffle must be true before it
// is called.
__attribute__((target("ssse3"))) uint32_t SwapShuffle(uint8_t* row, uint32_t width) {
    auto mask = [](int k, int v) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSwapMasks.m[k][v]));
    };
    const __m128i m00 = mask(0, 0), m01 = mask(0, 1);
    const __m128i m10 = mask(1, 0), m11 = mask(1, 1), m12 = mask(1, 2);
    // Vectors 0 and 2 never exchange bytes, as a pixel spans only three, so the pairs (0, 2) and
    // (2, 0) need no mask.
    const __m128i m21 = mask(2, 1), m22 = mask(2, 2);
    const uint32_t blocks = width / 16;
    for (uint32_t i = 0; i < blocks; ++i) {
        auto* p = reinterpret_cast<__m128i*>(row + 48 * size_t{i});
        // All three vectors are loaded before the first store: the swap is in place, and the
        // middle output still needs original bytes from both neighbours.
        const __m128i a = _mm_loadu_si128(p);
        const __m128i b = _mm_loadu_si128(p + 1);
        const __m128i c = _mm_loadu_si128(p + 2);
        _mm_storeu_si128(p, _mm_or_si128(_mm_shuffle_epi8(a, m00), _mm_shuffle_epi8(b, m01)));
        _mm_storeu_si128(
            p + 1, _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(a, m10), _mm_shuffle_epi8(b, m11)),
                                _mm_shuffle_epi8(c, m12)));
        _mm_storeu_si128(p + 2, _mm_or_si128(_mm_shuffle_epi8(b, m21), _mm_shuffle_epi8(c, m22)));
    }
    return 16 * blocks;
}

bool HaveShuffle() {
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
#endif

} // namespace

void SwapRedBlueReference(uint8_t* row, uint32_t width) {
    for (uint32_t x = 0; x < width; ++x) {
        const uint8_t t = row[3 * size_t{x}];
        row[3 * size_t{x}] = row[3 * size_t{x} + 2];
        row[3 * size_t{x} + 2] = t;
    }
}

void SwapRedBlue(uint8_t* row, uint32_t width) {
    uint32_t done = 0;
#if defined(QV_HAVE_SHUFFLE)
    if (HaveShuffle()) {
        done = SwapShuffle(row, width);
    }
#endif
    // Finishes what the shuffle left: for width 35 it starts at byte 96 and swaps 3 pixels.
    // Without the shuffle, done is 0 and this loop does the entire row.
    SwapRedBlueReference(row + 3 * size_t{done}, width - done);
}

// Encodes and writes one row at a time through the job's single row buffer, which must hold the
// largest encoding plus the two end-of-line bytes. The caller has already handled kBiRgb, so a
// type other than RLE4 is encoded as RLE8.
int32_t WriteRleRows(const BmpJob* job, VXSTREAM stream, const uint8_t* first, uint32_t rows,
                     uint32_t width, uint32_t stride, BmpWriteInfo* info) {
    uint8_t* buffer = job != nullptr ? job->rleBuffer : nullptr;
    if (buffer == nullptr) {
        return ERR_STREAM;
    }
    const bool rle4 = info->compressionType == kBiRle4;
    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* row = first + size_t{y} * stride;
        uint32_t length =
            rle4 ? EncodeRle4Row(width, row, buffer) : EncodeRle8Row(width, row, buffer);
        buffer[length++] = kEndOfLine[0];
        buffer[length++] = kEndOfLine[1];
        // The file must stay describable after this row and the end-of-bitmap escape.
        const uint64_t total = uint64_t{info->headerBytes} + info->compressedSize + length + 2;
        // The sum is 64-bit so it cannot wrap before the comparison, and the test comes before the
        // row is counted or written. With 1078 header bytes, nothing written yet and a 10-byte
        // row, the total is 1090.
        if (total > kMaxFileBytes) {
            return ERR_STREAM;
        }
        // The count moves before the write, so after a short write it includes bytes that may not
        // have reached the stream.
        info->compressedSize += length;
        if (VxStreamWrite(stream, buffer, length) != static_cast<int32_t>(length)) {
            return ERR_STREAM;
        }
    }
    return 0;
}

// Appends one band, checking it against the record made by WriteBmpHeader. A zero pixels handle
// counts as an empty band and succeeds without looking at info. Once the record is locked, every
// path runs to the final unlock.
int32_t WriteBmpRows(const BmpJob* job, VXSTREAM stream, HGLOBAL pixels, uint32_t width,
                     uint32_t rows, uint32_t bits, int16_t pixelOrder, HGLOBAL info) {
    uint32_t rowBytes = 0;
    if (!RowBytes(width, bits, &rowBytes)) {
        return -1;
    }
    if (pixels == 0) {
        return 0;
    }
    auto* record = static_cast<BmpWriteInfo*>(GlobalLock(info));
    if (record == nullptr) {
        return -1;
    }
    int32_t result = -1;
    uint64_t bytes = 0;
    uint8_t* image = nullptr;
    // The order matters: rows <= height must hold before height - rows is formed, or the unsigned
    // difference would wrap. With height 100 and 90 rows written, a band of 20 fails because 90
    // exceeds 80. The block must also be large enough before it is locked.
    if (record->width == width && record->bits == bits && rows <= record->height &&
        record->rowsWritten <= record->height - rows && ImageBytes(rowBytes, rows, &bytes) &&
        GlobalSize(pixels) >= bytes) {
        image = static_cast<uint8_t*>(GlobalLock(pixels));
    }
    if (image != nullptr) {
        // The swap changes the caller's block itself, so passing the same block again in this
        // order would swap the colors back.
        if (bits == 24 && pixelOrder == kPixelOrderRgb) {
            for (uint32_t y = 0; y < rows; ++y) {
                SwapRedBlue(image + size_t{y} * rowBytes, width);
            }
        }
        result = 0;
        // VxStreamWrite's result is compared as a signed 32-bit count, so a larger band is written
        // row by row instead.
        if (record->compressionType == kBiRgb && bytes <= 0x7FFFFFFF) {
            // The rows lie back to back: one write for all of them.
            const auto count = static_cast<uint32_t>(bytes);
            if (count != 0 && VxStreamWrite(stream, image, count) != static_cast<int32_t>(count)) {
                result = -1;
            }
        } else if (record->compressionType == kBiRgb) {
            for (uint32_t y = 0; y < rows && result == 0; ++y) {
                if (VxStreamWrite(stream, image + size_t{y} * rowBytes, rowBytes) !=
                    static_cast<int32_t>(rowBytes)) {
                    result = -1;
                }
            }
        } else if (WriteRleRows(job, stream, image, rows, width, rowBytes, record) != 0) {
            result = -1;
        }
        record->rowsWritten += rows;
        GlobalUnlock(pixels);
    }
    GlobalUnlock(info);
    return result;
}

} // namespace qv
