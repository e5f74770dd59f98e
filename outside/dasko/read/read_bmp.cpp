// read_bmp.cpp: our own reader of Windows and OS/2 bitmap files: the OS/2 1.x core
// header (12 bytes), OS/2 2.x headers (16 to 64 bytes), the Windows info header
// (40 bytes) and its later versions (52, 56, 108, 124 bytes); 1, 2, 4, 8, 16, 24
// and 32 bits per pixel; uncompressed, RLE8, RLE4 and bit fields.
//
// Decisions:
//  - Palette pictures deliver indices with a palette of 2^bits entries (so every
//    index a row can hold has one); entries the file does not store are black. The
//    stored count is the header's colour count, else 2^bits, cut to 2^bits and to
//    the bytes between the headers and the pixel data.
//  - 16- and 32-bit pictures are RGB: without bit fields 16 bits are 5-5-5 and 32
//    bits are blue, green, red and an unused byte. A field of n bits becomes 8 bits
//    as v * 255 / (2^n - 1), truncated. An alpha field exists only with bit fields
//    (a 56-byte or longer header, or the four-mask variant) and is composited over
//    white. Fields must be contiguous runs inside the pixel and must not overlap.
//  - Uncompressed rows are read from the file one by one (bottom-up files from the
//    end backwards); the pixel data must lie wholly inside the file, checked at
//    open. RLE pictures are decoded whole at open into a block of indices, so that
//    corrupt data fails before any row is delivered. Pixels that a run skips (end
//    of line, delta, end of picture) are index 0; runs past the row's end are cut;
//    data that ends before the picture is complete is corrupt. RLE is bottom-up
//    only: a top-down RLE file is corrupt.
//  - The resolution is the header's pixels per metre, when both are positive.
#include "convert.h"
#include "reader_internal.h"

#include <cstring>

namespace dasko {
namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12;
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kMaxHeaderBytes = 124; // the longest header we read fields from

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6 };

struct Field {
    uint32_t mask, shift, bits; // bits 0: the channel is absent
};

struct BmpState {
    uint32_t bits;
    bool topDown;
    bool rle;
    uint64_t dataOffset;
    uint64_t stride; // bytes of one stored row
    Field field[4];  // red, green, blue, alpha (16 and 32 bits)
    Block row;       // one stored row
    Block pixels;    // RLE: width * height indices, top row first
};

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

int32_t Sle32(const uint8_t* p) {
    uint32_t v = Le32(p);
    int32_t s;
    std::memcpy(&s, &v, sizeof s);
    return s;
}

bool ReadAt(Reader& r, uint64_t offset, void* dst, size_t n) {
    return InputSeek(r.in, offset) && InputRead(r.in, dst, n) == n;
}

// A channel mask as shift and width; false when its bits are not one run or lie
// outside the pixel.
bool MakeField(uint32_t mask, uint32_t pixelBits, Field* f) {
    *f = Field{mask, 0, 0};
    if (mask == 0) {
        return true;
    }
    if (pixelBits < 32 && (mask >> pixelBits) != 0) {
        return false;
    }
    uint32_t shift = static_cast<uint32_t>(__builtin_ctz(mask));
    uint32_t run = mask >> shift;
    if ((run & (run + 1)) != 0) {
        return false; // not contiguous
    }
    f->shift = shift;
    f->bits = static_cast<uint32_t>(__builtin_popcount(mask));
    return true;
}

uint8_t FieldValue(const Field& f, uint32_t pixel) {
    if (f.bits == 0) {
        return 0;
    }
    uint64_t v = (pixel & f.mask) >> f.shift;
    uint64_t max = (uint64_t{1} << f.bits) - 1;
    return static_cast<uint8_t>(v * 255u / max);
}

// Reads the palette of `count` entries of `entryBytes` at `offset` into the info.
bool ReadPalette(Reader& r, uint64_t offset, uint32_t count, uint32_t entryBytes) {
    uint8_t entry[4];
    for (uint32_t i = 0; i < count; ++i) {
        if (!ReadAt(r, offset + uint64_t{i} * entryBytes, entry, entryBytes)) {
            return false;
        }
        r.info.palette[3 * i] = entry[2];
        r.info.palette[3 * i + 1] = entry[1];
        r.info.palette[3 * i + 2] = entry[0];
    }
    return true;
}

// RLE decoding into s.pixels (top row first). Returns DASKO_OK or DASKO_ERR_CORRUPT.
class RleInput {
  public:
    explicit RleInput(Reader& r) : r_(r) {}
    // The next byte; false at the end of the data.
    bool Next(uint8_t* b) {
        if (pos_ == len_) {
            len_ = InputRead(r_.in, buf_, sizeof buf_);
            pos_ = 0;
            if (len_ == 0) {
                return false;
            }
        }
        *b = buf_[pos_++];
        return true;
    }

  private:
    Reader& r_;
    uint8_t buf_[4096];
    size_t len_ = 0, pos_ = 0;
};

DaskoResult DecodeRle(Reader& r, BmpState& s) {
    const uint32_t width = r.info.width, height = r.info.height;
    const bool four = s.bits == 4;
    if (!InputSeek(r.in, s.dataOffset)) {
        return Fail(r, DASKO_ERR_CORRUPT, "BMP: the pixel data lies outside the file");
    }
    RleInput in(r);
    uint32_t x = 0, y = 0; // y counts rows from the bottom
    auto put = [&](uint8_t index) {
        if (x < width && y < height) {
            s.pixels.data[uint64_t{height - 1 - y} * width + x] = index;
        }
        ++x;
    };
    uint8_t a = 0, b = 0;
    while (y < height) {
        if (!in.Next(&a) || !in.Next(&b)) {
            return Fail(r, DASKO_ERR_CORRUPT, "BMP: the RLE data ends at row %u of %u", y, height);
        }
        if (a > 0) { // a run of `a` pixels of colour b (two alternating nibbles for RLE4)
            for (uint32_t i = 0; i < a && x < width; ++i) {
                put(four ? static_cast<uint8_t>((i & 1) != 0 ? b & 0x0F : b >> 4) : b);
            }
            continue;
        }
        if (b == 0) { // end of line
            x = 0;
            ++y;
        } else if (b == 1) { // end of picture
            return DASKO_OK;
        } else if (b == 2) { // delta
            uint8_t dx = 0, dy = 0;
            if (!in.Next(&dx) || !in.Next(&dy)) {
                return Fail(r, DASKO_ERR_CORRUPT, "BMP: the RLE data ends in a delta");
            }
            x += dx;
            y += dy;
        } else { // b pixels stored as they are, padded to a 16-bit boundary
            uint32_t bytes = four ? (b + 1u) / 2u : b;
            uint8_t v = 0;
            for (uint32_t i = 0; i < bytes; ++i) {
                if (!in.Next(&v)) {
                    return Fail(r, DASKO_ERR_CORRUPT, "BMP: the RLE data ends in a literal run");
                }
                if (four) {
                    put(static_cast<uint8_t>(v >> 4));
                    if (2 * i + 1 < b) {
                        put(static_cast<uint8_t>(v & 0x0F));
                    }
                } else {
                    put(v);
                }
            }
            if ((bytes & 1u) != 0 && !in.Next(&v)) {
                return Fail(r, DASKO_ERR_CORRUPT, "BMP: the RLE data ends in a literal run");
            }
        }
    }
    return DASKO_OK; // every row is complete; a missing end marker does not matter
}

DaskoResult BmpOpen(Reader& r) {
    BmpState* s = nullptr;
    DaskoResult res = AllocState(r, &s);
    if (res != DASKO_OK) {
        return res;
    }
    uint8_t head[kFileHeaderBytes + kMaxHeaderBytes] = {};
    if (!ReadAt(r, 0, head, kFileHeaderBytes + 4) || head[0] != 'B' || head[1] != 'M') {
        return Fail(r, DASKO_ERR_CORRUPT, "BMP: the file header is incomplete");
    }
    const uint32_t offBits = Le32(head + 10);
    const uint32_t hs = Le32(head + 14);
    const bool core = hs == kCoreHeaderBytes;
    const bool os2v2 = hs >= 16 && hs <= 64 && hs != kInfoHeaderBytes && hs != 52 && hs != 56;
    if (!core && !os2v2 && hs != kInfoHeaderBytes && hs != 52 && hs != 56 && hs != 108 &&
        hs != 124) {
        return Fail(r, DASKO_ERR_UNSUPPORTED, "BMP: unknown header size %u", hs);
    }
    const uint8_t* h = head + kFileHeaderBytes;
    if (!ReadAt(r, kFileHeaderBytes, head + kFileHeaderBytes, hs)) {
        return Fail(r, DASKO_ERR_CORRUPT, "BMP: the bitmap header is incomplete");
    }
    int64_t width = 0, height = 0;
    uint32_t planes = 0, bits = 0, compression = kRgb, colors = 0;
    int32_t xppm = 0, yppm = 0;
    if (core) {
        width = Le16(h + 4);
        height = Le16(h + 6);
        planes = Le16(h + 8);
        bits = Le16(h + 10);
    } else {
        width = Sle32(h + 4);
        height = Sle32(h + 8);
        planes = Le16(h + 12);
        bits = Le16(h + 14);
        compression = hs >= 20 ? Le32(h + 16) : kRgb;
        xppm = hs >= 28 ? Sle32(h + 24) : 0;
        yppm = hs >= 32 ? Sle32(h + 28) : 0;
        colors = hs >= 36 ? Le32(h + 32) : 0;
    }
    s->bits = bits;
    s->topDown = !core && !os2v2 && height < 0;
    if (height < 0) {
        if (!s->topDown) {
            return Fail(r, DASKO_ERR_CORRUPT, "BMP: negative height in an OS/2 header");
        }
        height = -height; // a 64-bit value: INT32_MIN negates safely
    }
    if (width < 0) {
        return Fail(r, DASKO_ERR_CORRUPT, "BMP: negative width %lld",
                    static_cast<long long>(width));
    }
    if (planes != 1) {
        return Fail(r, DASKO_ERR_CORRUPT, "BMP: %u planes", planes);
    }
    res = CheckDimensions(r, static_cast<uint64_t>(width), static_cast<uint64_t>(height));
    if (res != DASKO_OK) {
        return Fail(r, res, "BMP: %lld x %lld pixels", static_cast<long long>(width),
                    static_cast<long long>(height));
    }
    r.info.width = static_cast<uint32_t>(width);
    r.info.height = static_cast<uint32_t>(height);

    // Which compressions each depth may use; OS/2 2.x numbers 3 and 4 differently.
    const bool indexed = bits == 1 || bits == 2 || bits == 4 || bits == 8;
    if (!indexed && bits != 16 && bits != 24 && bits != 32) {
        return Fail(r, DASKO_ERR_CORRUPT, "BMP: %u bits per pixel", bits);
    }
    const bool fields = !os2v2 && (compression == kBitfields || compression == kAlphaBitfields) &&
                        (bits == 16 || bits == 32);
    s->rle = (compression == kRle8 && bits == 8) || (compression == kRle4 && bits == 4);
    if (compression != kRgb && !fields && !s->rle) {
        return Fail(r, DASKO_ERR_UNSUPPORTED, "BMP: compression %u at %u bits", compression, bits);
    }
    if (s->rle && s->topDown) {
        return Fail(r, DASKO_ERR_CORRUPT, "BMP: a top-down picture cannot be run-length encoded");
    }

    // Bit fields follow a 40-byte header; longer headers hold them.
    uint64_t paletteOffset = uint64_t{kFileHeaderBytes} + hs;
    if (bits == 16 || bits == 32) {
        uint32_t masks[4] = {0, 0, 0, 0};
        if (!fields) {
            if (bits == 16) {
                masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
            } else {
                masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
            }
        } else if (hs >= 52) {
            for (int i = 0; i < (hs >= 56 ? 4 : 3); ++i) {
                masks[i] = Le32(h + kInfoHeaderBytes + 4 * i);
            }
        } else {
            uint8_t extra[16];
            uint32_t n = compression == kAlphaBitfields ? 4 : 3;
            if (!ReadAt(r, paletteOffset, extra, 4 * n)) {
                return Fail(r, DASKO_ERR_CORRUPT, "BMP: the bit fields are missing");
            }
            for (uint32_t i = 0; i < n; ++i) {
                masks[i] = Le32(extra + 4 * i);
            }
            paletteOffset += 4 * n;
        }
        for (int i = 0; i < 4; ++i) {
            if (!MakeField(masks[i], bits, &s->field[i])) {
                return Fail(r, DASKO_ERR_UNSUPPORTED, "BMP: bit field 0x%08X", masks[i]);
            }
            for (int j = 0; j < i; ++j) {
                if ((masks[i] & masks[j]) != 0) {
                    return Fail(r, DASKO_ERR_CORRUPT, "BMP: overlapping bit fields");
                }
            }
        }
    }
    if (offBits < paletteOffset) {
        return Fail(r, DASKO_ERR_CORRUPT, "BMP: the pixel data starts inside the headers");
    }
    s->dataOffset = offBits;

    if (indexed) {
        const uint32_t entries = 1u << bits;
        const uint32_t entryBytes = core ? 3 : 4;
        uint32_t count = colors != 0 && colors < entries ? colors : entries;
        uint64_t room = (offBits - paletteOffset) / entryBytes;
        if (count > room) {
            count = static_cast<uint32_t>(room);
        }
        if (!ReadPalette(r, paletteOffset, count, entryBytes)) {
            return Fail(r, DASKO_ERR_CORRUPT, "BMP: the palette is incomplete");
        }
        r.info.paletteSize = entries;
        r.info.sourceBits = bits;
        SetRowKind(r.info, DASKO_ROWS_INDEX8);
    } else {
        SetRowKind(r.info, DASKO_ROWS_RGB24);
    }
    if (xppm > 0 && yppm > 0) {
        r.info.hasResolution = 1;
        r.info.xDpi = xppm * 0.0254;
        r.info.yDpi = yppm * 0.0254;
    }

    if (s->rle) {
        uint64_t pixels = 0;
        if (!MulSize(r.info.width, r.info.height, &pixels) ||
            (res = CheckBudget(r, r.info.rowBytes, pixels)) != DASKO_OK ||
            (res = BlockAlloc(s->pixels, pixels)) != DASKO_OK) {
            return res != DASKO_OK ? res : DASKO_ERR_NO_MEMORY;
        }
        return DecodeRle(r, *s);
    }
    // Uncompressed: rows of whole 32-bit words, all inside the file.
    uint64_t rowBits = 0, total = 0, end = 0;
    if (!MulSize(r.info.width, bits, &rowBits)) {
        return DASKO_ERR_TOO_LARGE;
    }
    s->stride = (rowBits + 31) / 32 * 4;
    if (!MulSize(s->stride, r.info.height, &total) || !AddSize(total, offBits, &end) ||
        end > r.in.size) {
        return Fail(r, DASKO_ERR_CORRUPT, "BMP: the file ends inside the pixel data");
    }
    res = CheckBudget(r, r.info.rowBytes, s->stride);
    return res != DASKO_OK ? res : BlockAlloc(s->row, s->stride);
}

// One stored row to the delivered form.
void ConvertRow(const DaskoPictureInfo& info, const BmpState& s, const uint8_t* src, uint8_t* dst) {
    const uint32_t width = info.width;
    if (info.rowKind == DASKO_ROWS_INDEX8) {
        UnpackSamples(src, dst, width, s.bits);
        return;
    }
    if (s.bits == 24) {
        for (uint32_t x = 0; x < width; ++x, src += 3, dst += 3) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
        return;
    }
    const bool alpha = s.field[3].bits != 0;
    for (uint32_t x = 0; x < width; ++x, dst += 3) {
        uint32_t pixel = s.bits == 16 ? Le16(src + 2 * x) : Le32(src + 4 * x);
        uint8_t a = alpha ? FieldValue(s.field[3], pixel) : 255;
        for (int c = 0; c < 3; ++c) {
            uint8_t v = FieldValue(s.field[c], pixel);
            dst[c] = alpha ? OverWhite(v, a) : v;
        }
    }
}

DaskoResult BmpRows(Reader& r, uint8_t* buffer, size_t stride, uint32_t rows) {
    BmpState& s = *State<BmpState>(r);
    const uint32_t width = r.info.width, height = r.info.height;
    for (uint32_t i = 0; i < rows; ++i) {
        const uint32_t y = r.nextRow + i; // from the top
        uint8_t* dst = buffer + stride * i;
        if (s.rle) {
            std::memcpy(dst, s.pixels.data + uint64_t{y} * width, width);
            continue;
        }
        const uint32_t stored = s.topDown ? y : height - 1 - y;
        if (!ReadAt(r, s.dataOffset + s.stride * stored, s.row.data, s.row.size)) {
            return Fail(r, DASKO_ERR_CORRUPT, "BMP: row %u cannot be read", y);
        }
        ConvertRow(r.info, s, s.row.data, dst);
    }
    return DASKO_OK;
}

void BmpClose(Reader& r) {
    BmpState* s = State<BmpState>(r);
    if (s != nullptr) {
        BlockFree(s->row);
        BlockFree(s->pixels);
    }
}

} // namespace

const FormatOps kBmpOps = {DASKO_FORMAT_BMP, BmpOpen, BmpRows, BmpClose};

} // namespace dasko
