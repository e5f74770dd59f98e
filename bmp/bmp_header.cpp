// bmp_header.cpp: WriteBmpHeader, FinishBmpFile, DiscardBmpFile (see bmp_header.h).
//
// Every check comes before the first write, so a refused header leaves the stream
// untouched. The records handed to VxWriteStruct are naturally aligned structs
// whose fields follow their format strings letter by letter.
#include "bmp/bmp_header.h"

#include <array>
#include <cstring>

#include "base/size_math.h"

namespace qv {
namespace {

// "SLSSL"
struct FileHeader {
    uint16_t type;
    uint32_t fileSize;
    uint16_t reserved1;
    uint16_t reserved2;
    uint32_t pixelOffset;
};
// "LLLSSLLLLLL"
struct InfoHeader {
    uint32_t size;
    uint32_t width;
    uint32_t height;
    uint16_t planes;
    uint16_t bits;
    uint32_t compression;
    uint32_t imageSize;
    uint32_t xPelsPerMeter;
    uint32_t yPelsPerMeter;
    uint32_t colorsUsed;
    uint32_t colorsImportant;
};
// "CCCC"
struct PaletteQuad {
    uint8_t blue, green, red, zero;
};
// FileHeader takes 16 bytes in memory because two padding bytes follow type, while the letters
// SLSSL add up to 2 + 4 + 2 + 2 + 4 = 14. The struct therefore has to be written through its
// format string, not as raw bytes.
static_assert(sizeof(FileHeader) == 16 && sizeof(InfoHeader) == 40 && sizeof(PaletteQuad) == 4);

// Clears both fields after freeing, so a repeated call does nothing. The header writer, its
// failure path and DiscardBmpFile all rely on that.
void FreeRleBuffer(BmpJob* r) {
    if (r != nullptr && r->rleBufferHandle != 0) {
        GlobalUnlock(r->rleBufferHandle);
        GlobalFree(r->rleBufferHandle);
        r->rleBufferHandle = 0;
        r->rleBuffer = nullptr;
    }
}

// Run-length coding needs a Windows file and 8 or 4 bits. A 24-bit or bi-level job that asks for
// kCompressRle is written uncompressed.
uint32_t CompressionFor(const BmpJob& r, uint16_t bits) {
    if (r.compression != kCompressRle || r.fileType == kFileOs2) {
        return kBiRgb;
    }
    return bits == 8 ? kBiRle8 : bits == 4 ? kBiRle4 : kBiRgb;
}

void WriteWindowsHeaders(VXSTREAM stream, uint32_t width, uint32_t height, uint16_t bits,
                         uint32_t compression, const uint8_t* palette, uint32_t count) {
    // The image size starts as 0, which the format allows for uncompressed data; FinishBmpFile
    // patches it for RLE. Zero colorsUsed means the full palette for the depth.
    const InfoHeader info{kInfoHeaderBytes, width, height, 1, bits, compression, 0, 0, 0, 0, 0};
    VxWriteStruct(stream, "LLLSSLLLLLL", &info, 1);
    if (count == 0) {
        return;
    }
    // Zero-filled, so a null palette still writes count black entries and the pixel offset stays
    // right.
    std::array<PaletteQuad, 256> quads{};
    for (uint32_t i = 0; i < count && palette != nullptr; ++i) {
        // The source order is red, green, blue: 10, 20, 30 is stored as 30, 20, 10, 0.
        quads[i] = {palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0};
    }
    VxWriteStruct(stream, "CCCC", quads.data(), count);
}

void WriteOs2Headers(VXSTREAM stream, uint32_t width, uint32_t height, uint16_t bits,
                     const uint8_t* palette, uint32_t count) {
    const uint32_t size = kCoreHeaderBytes;
    // These casts lose nothing only because WriteBmpHeader has already held both dimensions to
    // kOs2MaxDimension.
    const uint16_t words[4] = {static_cast<uint16_t>(width), static_cast<uint16_t>(height), 1,
                               bits};
    VxWriteDwords(stream, &size, 1);
    for (const uint16_t& w : words) {
        VxWriteWords(stream, &w, 1);
    }
    if (count == 0) {
        return;
    }
    std::array<uint8_t, 3 * 256> triples{};
    for (uint32_t i = 0; i < count && palette != nullptr; ++i) {
        triples[3 * i] = palette[3 * i + 2];
        triples[3 * i + 1] = palette[3 * i + 1];
        triples[3 * i + 2] = palette[3 * i];
    }
    VxWriteBytes(stream, triples.data(), 3 * count);
}

} // namespace

// On success returns 1 and hands over *info, which FinishBmpFile or DiscardBmpFile must release
// together with the job's RLE buffer. On failure returns 0 with *info 0 and neither block held.
int32_t WriteBmpHeader(BmpJob* job, VXSTREAM stream, uint32_t width, uint32_t height, int32_t bits,
                       const uint8_t* palette, HGLOBAL* info) {
    *info = 0;
    BmpJob* r = job;
    if (r == nullptr) {
        return 0;
    }
    // The record is seven u32: its size is bounded.
    const HGLOBAL handle = GlobalAlloc(GHND, sizeof(BmpWriteInfo));
    if (handle == 0) {
        return 0;
    }
    auto fail = [&]() {
        FreeRleBuffer(r);
        GlobalFree(handle);
        return 0;
    };

    uint16_t bitCount = 0;
    uint32_t count = 0;
    if (!LookupColorFormat(r->colorFormat, &bitCount, &count)) {
        return fail();
    }
    r->bitCount = bitCount;
    r->paletteCount = count;
    const bool os2 = r->fileType == kFileOs2;
    const uint32_t compression = CompressionFor(*r, bitCount);

    uint32_t rowBytes = 0;
    uint64_t imageBytes = 0;
    uint32_t fileBytes = 0;
    const uint32_t headerBytes = BmpHeaderBytes(os2, count);
    // The order matters: RowBytes supplies rowBytes to ImageBytes, which supplies imageBytes to
    // FileBytes. At 24 bits, width 5 gives 15 bytes, padded to 16, and 3 rows give 48. RLE jobs
    // must pass the same uncompressed limits.
    if (bits != bitCount || width == 0 || height == 0 ||
        (os2 && (width > kOs2MaxDimension || height > kOs2MaxDimension)) ||
        !RowBytes(width, bitCount, &rowBytes) || !ImageBytes(rowBytes, height, &imageBytes) ||
        !FileBytes(headerBytes, imageBytes, &fileBytes)) {
        return fail();
    }

    // A job used before may still hold a buffer, which would leak once the handle is overwritten
    // below.
    FreeRleBuffer(r);
    if (compression != kBiRgb) {
        // One encoded row (at most two bytes per pixel byte) and its end-of-line
        // escape: bounded by the checked rowBytes.
        const uint64_t bufferBytes = 2 * uint64_t{rowBytes} + 2;
        if (bufferBytes > kMaxFileBytes) {
            return fail();
        }
        r->rleBufferHandle = GlobalAlloc(GHND, static_cast<size_t>(bufferBytes));
        if (r->rleBufferHandle == 0) {
            return fail();
        }
        r->rleBuffer = static_cast<uint8_t*>(GlobalLock(r->rleBufferHandle));
        if (r->rleBuffer == nullptr) {
            return fail();
        }
    }
    auto* record = static_cast<BmpWriteInfo*>(GlobalLock(handle));
    if (record == nullptr) {
        return fail();
    }
    record->compressionType = compression;
    record->compressedSize = 0;
    record->headerBytes = headerBytes;
    record->width = width;
    record->height = height;
    record->bits = bitCount;
    record->rowsWritten = 0;
    GlobalUnlock(handle);

    // 0x4D42 is "BM" in little-endian order. For RLE, fileBytes is only the uncompressed size
    // until FinishBmpFile replaces it.
    const FileHeader file{0x4D42, fileBytes, 0, 0, headerBytes};
    VxWriteStruct(stream, "SLSSL", &file, 1);
    if (os2) {
        WriteOs2Headers(stream, width, height, bitCount, palette, count);
    } else {
        WriteWindowsHeaders(stream, width, height, bitCount, compression, palette, count);
    }
    *info = handle;
    return 1;
}

// Releases info and the RLE buffer whatever the result, so the handle must not be used afterwards.
// Uncompressed files need no patch, since their header already holds the final size.
int32_t FinishBmpFile(BmpJob* job, VXSTREAM stream, HGLOBAL info) {
    if (info == 0) {
        return 0;
    }
    int32_t result = 0;
    auto* record = static_cast<BmpWriteInfo*>(GlobalLock(info));
    if (record != nullptr && record->compressionType != kBiRgb) {
        static constexpr uint8_t kEndOfBitmap[2] = {0, 1};
        // The escape must go out before the seeks below move the stream away from the end of the
        // data. A short write sets the result to -1, but patching and release still follow.
        if (VxStreamWrite(stream, kEndOfBitmap, 2) != 2) {
            result = -1;
        }
        // WriteRleRows keeps headerBytes + compressedSize + 2 within 32 bits.
        const uint32_t compressed = record->compressedSize + 2;
        // With headerBytes 1078 and compressedSize 5000, the image size becomes 5002 and the file
        // size 6080.
        const uint32_t fileSize = record->headerBytes + compressed;
        VxStreamSeek(stream, kOffsetFileSize, VX_SEEK_SET);
        VxWriteDwords(stream, &fileSize, 1);
        VxStreamSeek(stream, kOffsetImageSize, VX_SEEK_SET);
        VxWriteDwords(stream, &compressed, 1);
        record->compressedSize = compressed;
    }
    if (record != nullptr) {
        GlobalUnlock(info);
    }
    DiscardBmpFile(job, info);
    return result;
}

// A zero info returns at once and leaves any RLE buffer with the job.
void DiscardBmpFile(BmpJob* job, HGLOBAL info) {
    if (info == 0) {
        return;
    }
    FreeRleBuffer(job);
    GlobalFree(info);
}

} // namespace qv
