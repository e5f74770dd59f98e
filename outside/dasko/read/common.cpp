// common.cpp: the byte source, global-memory blocks, checked size arithmetic, the
// dimension check and the gray ramps shared by every format reader.
#include "reader_internal.h"

#include <cstdarg>
#include <cstring>

namespace dasko {

// Gives the format readers byte input from a stdio file or a memory range, zero-filled
// global-memory blocks, overflow-checked size arithmetic, and the checks and fields that describe
// a picture. Reading, seeking and telling use the file when one is set; otherwise they share the
// position kept in the input. A read past the end of memory is cut to what is left, so callers
// compare the returned count with what they asked for. The picture's width must be stored before
// the row kind or gray ramp is set, because the row size is derived from it.
size_t InputRead(Input& in, void* dst, size_t n) {
    if (n == 0) {
        return 0;
    }
    if (in.file != nullptr) {
        return std::fread(dst, 1, n, in.file);
    }
    uint64_t left = in.pos < in.size ? in.size - in.pos : 0;
    size_t take = left < n ? static_cast<size_t>(left) : n;
    if (take > 0) {
        std::memcpy(dst, in.data + in.pos, take);
    }
    in.pos += take;
    return take;
}

bool InputSeek(Input& in, uint64_t offset) {
    if (offset > static_cast<uint64_t>(INT64_MAX)) {
        return false;
    }
    if (in.file != nullptr) {
        return fseeko(in.file, static_cast<off_t>(offset), SEEK_SET) == 0;
    }
    // A position past the end is accepted here; InputRead then finds nothing left and returns 0.
    in.pos = offset;
    return true;
}

uint64_t InputTell(Input& in) {
    if (in.file != nullptr) {
        off_t at = ftello(in.file);
        return at < 0 ? in.size : static_cast<uint64_t>(at);
    }
    return in.pos;
}

bool MulSize(uint64_t a, uint64_t b, uint64_t* out) {
    return !__builtin_mul_overflow(a, b, out);
}

bool MulSize3(uint64_t a, uint64_t b, uint64_t c, uint64_t* out) {
    uint64_t ab = 0;
    // Stops at the first overflow, so out is left unwritten when a * b alone does not fit.
    return MulSize(a, b, &ab) && MulSize(ab, c, out);
}

bool AddSize(uint64_t a, uint64_t b, uint64_t* out) {
    return !__builtin_add_overflow(a, b, out);
}

DaskoResult BlockAlloc(Block& block, uint64_t bytes) {
    // The old contents are dropped without being freed, so a block in use must go through
    // BlockFree first. After a failure the block stays empty, which BlockFree accepts.
    block = Block{};
    // GlobalAlloc takes a size_t and refuses more than 4 GiB - 1 itself.
    if (bytes == 0 || bytes > SIZE_MAX) {
        return DASKO_ERR_NO_MEMORY;
    }
    HGLOBAL h = GlobalAlloc(GHND, static_cast<size_t>(bytes));
    if (h == 0) {
        return DASKO_ERR_NO_MEMORY;
    }
    void* p = GlobalLock(h);
    if (p == nullptr) {
        GlobalFree(h);
        return DASKO_ERR_NO_MEMORY;
    }
    block.handle = h;
    block.data = static_cast<uint8_t*>(p);
    block.size = static_cast<size_t>(bytes);
    return DASKO_OK;
}

void BlockFree(Block& block) {
    if (block.handle != 0) {
        GlobalUnlock(block.handle);
        GlobalFree(block.handle);
    }
    block = Block{};
}

DaskoResult CheckDimensions(Reader& r, uint64_t width, uint64_t height) {
    if (width == 0 || height == 0) {
        return Fail(r, DASKO_ERR_EMPTY, "%llu x %llu pixels",
                    static_cast<unsigned long long>(width),
                    static_cast<unsigned long long>(height));
    }
    uint64_t pixels = 0;
    // The area has its own limit because two sides that each pass can still multiply to too many
    // pixels.
    if (width > r.limits.maxSide || height > r.limits.maxSide || !MulSize(width, height, &pixels) ||
        pixels > r.limits.maxPixels) {
        return Fail(r, DASKO_ERR_TOO_LARGE,
                    "%llu x %llu pixels exceed the limit of %llu per side, %llu in all",
                    static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                    static_cast<unsigned long long>(r.limits.maxSide),
                    static_cast<unsigned long long>(r.limits.maxPixels));
    }
    return DASKO_OK;
}

// Returns the result it was given, so a caller can store the message and return in one statement;
// longer text is cut to the buffer.
DaskoResult Fail(Reader& r, DaskoResult result, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::vsnprintf(r.message, sizeof r.message, format, args);
    va_end(args);
    return result;
}

void SetGrayRamp(DaskoPictureInfo& info, uint32_t bits) {
    const uint32_t entries = 1u << bits;
    for (uint32_t i = 0; i < entries; ++i) {
        // Spreads the entries evenly from black to white: 2 bits give 0, 85, 170, 255, and 4 bits
        // go up in steps of 17.
        auto v = static_cast<uint8_t>(i * 255u / (entries - 1u));
        info.palette[3 * i] = info.palette[3 * i + 1] = info.palette[3 * i + 2] = v;
    }
    info.paletteSize = entries;
    info.sourceBits = bits;
    SetRowKind(info, DASKO_ROWS_INDEX8);
}

void SetRowKind(DaskoPictureInfo& info, DaskoRowKind kind) {
    info.rowKind = kind;
    // The side limit is capped at kMaxSideCap (2^30), so 3 * width fits in 32 bits.
    uint64_t bytes = uint64_t{info.width} * (kind == DASKO_ROWS_RGB24 ? 3u : 1u);
    info.rowBytes = static_cast<uint32_t>(bytes);
    // RGB rows have no palette, so values left from an earlier indexed setting are cleared.
    if (kind == DASKO_ROWS_RGB24) {
        info.paletteSize = 0;
        info.sourceBits = 0;
    }
}

} // namespace dasko
