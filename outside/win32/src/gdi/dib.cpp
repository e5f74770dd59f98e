// dib.cpp: DIB parsing and pixel reading, RLE expansion, bitmap allocation and
// the conversions between bitmaps, brushes and images.
//
// Accepted: BITMAPCOREHEADER (12 bytes, RGB triplets) and BITMAPINFOHEADER of 40
// bytes or more; 1, 4, 8, 16, 24 and 32 bits; BI_RGB, BI_RLE8, BI_RLE4 and
// BI_BITFIELDS. Every size comes from the header and is checked against the
// bytes present and against kMaxPixels before anything is allocated. Malformed
// RLE data stops decoding at the fault; the pixels not reached stay index 0.
// A table index beyond the table reads as black.
#include "gdi/dib.h"

#include "gdi/surface.h"

#include <cstring>

namespace w32::gdi {
namespace {

// Assembling the value byte by byte gives little-endian order on any host and works at any
// alignment, which packed DIB data does not guarantee.
uint32_t Get16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8);
}
uint32_t Get32(const uint8_t* p) {
    return Get16(p) | Get16(p + 2) << 16;
}

void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFFu);
    Put16(v, x >> 16);
}

// Position of the lowest set bit: 0x03E0 gives 5. The test for a zero mask ends a loop that would
// otherwise never finish; the result is then 0.
int Shift(uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1u)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Stretches a channel, already shifted down to bit 0, to 0..255 with rounding. The shifted mask is
// the channel's maximum: for five bits, 16 becomes (16 * 255 + 15) / 31 = 132. An absent channel,
// with mask 0, gives 0 instead of a division by zero.
uint32_t Scale8(uint32_t v, uint32_t mask) {
    mask >>= Shift(mask);
    if (mask == 0)
        return 0;
    return (v * 255u + mask / 2) / mask;
}

// Expands RLE8 or RLE4 data into one byte per pixel (rows bottom-up as stored).
void ExpandRle(DibView& v, const uint8_t* p, size_t n) {
    const size_t w = static_cast<size_t>(v.width), h = static_cast<size_t>(v.height);
    v.expanded.assign(w * h, 0); // bounded by kMaxPixels
    const bool four = v.compression == 2;
    size_t x = 0, y = 0, i = 0;
    // Pixels outside the image are dropped but x still advances, so an overlong run is cut at the
    // right edge and does not wrap into the next row.
    auto put = [&](uint32_t idx) {
        if (x < w && y < h)
            v.expanded[y * w + x] = static_cast<uint8_t>(idx);
        ++x;
    };
    // Each code takes two bytes, so a lone last byte ends the decoding, as does running past the
    // last row.
    while (i + 1 < n && y < h) {
        const uint32_t count = p[i], value = p[i + 1];
        i += 2;
        // An encoded run. RLE4 alternates the two nibbles of the value, high one first: count 5
        // with value 0x12 gives 1, 2, 1, 2, 1.
        if (count > 0) {
            for (uint32_t k = 0; k < count; ++k)
                put(four ? ((k & 1) ? value & 15u : value >> 4) : value);
            continue;
        }
        // A count of 0 is an escape: value 0 ends the row, 1 ends the bitmap, 2 moves the
        // position, and 3 or more announces that many literal pixels.
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (i + 1 >= n)
                break;
            // Both offsets are unsigned, so the position moves just right and towards later stored
            // rows; the pixels jumped over keep index 0.
            x += p[i];
            y += p[i + 1];
            i += 2;
        } else {
            // Literal RLE4 pixels are packed two to a byte, so 5 pixels take 3 bytes. The length
            // is checked before any of them is read.
            const size_t bytes = four ? (value + 1) / 2 : value;
            if (i + bytes > n)
                break;
            for (uint32_t k = 0; k < value; ++k)
                put(four ? ((k & 1) ? p[i + k / 2] & 15u : p[i + k / 2] >> 4) : p[i + k]);
            // Literal data is padded to an even length: 3 bytes advance the input by 4.
            i += (bytes + 1) & ~size_t{1};
        }
    }
    // The view now points into its own vector, with one byte per pixel and no row padding. A copy
    // of the view would still point at this object's buffer, so the original must outlive such
    // use.
    v.data = v.expanded.data();
    v.stride = static_cast<uint32_t>(w);
}

} // namespace

// Fills the view's geometry, masks and colour table but not its pixel pointer; AttachDibBits must
// follow before pixels are read. On success headerBytes is the offset of the pixel data in a
// packed DIB. On failure it is 0, and out may be partly filled.
bool ParseDibHeader(const uint8_t* p, size_t avail, UINT usage, const Dc* dc, DibView& out,
                    size_t& headerBytes) {
    out = DibView{};
    headerBytes = 0;
    if (!p || avail < 12)
        return false;
    const uint32_t size = Get32(p);
    size_t entryBytes = 4;
    uint32_t colors = 0;
    // The short header has 16-bit dimensions, the width unsigned and the height signed. It has no
    // colour count, so the table is taken as full: 256 entries at 8 bits.
    if (size == 12) {
        out.width = static_cast<int32_t>(Get16(p + 4));
        out.height = static_cast<int32_t>(static_cast<int16_t>(Get16(p + 6)));
        out.bits = static_cast<uint16_t>(Get16(p + 10));
        entryBytes = 3;
        colors = out.bits <= 8 ? 1u << out.bits : 0;
    } else if (size >= 40 && size <= 1024 && avail >= size) {
        out.width = static_cast<int32_t>(Get32(p + 4));
        out.height = static_cast<int32_t>(Get32(p + 8));
        out.bits = static_cast<uint16_t>(Get16(p + 14));
        out.compression = Get32(p + 16);
        colors = Get32(p + 32);
        // A count of zero, or one larger than the depth can index, means a full table. At 4 bits,
        // both 0 and 300 become 16.
        if (out.bits <= 8 && (colors == 0 || colors > (1u << out.bits)))
            colors = 1u << out.bits;
        // Deeper pixels do not use the table, but its entries still lie before the pixel data and
        // count towards headerBytes.
        if (out.bits > 8 && colors > 256)
            return false;
    } else {
        return false;
    }
    // A negative height marks rows stored from the top. INT32_MIN is refused because its negation
    // does not fit an int32_t.
    if (out.height < 0) {
        if (out.height == INT32_MIN)
            return false;
        out.height = -out.height;
        out.topDown = true;
    }
    switch (out.bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return false;
    }
    // The product is taken in 64 bits, so large dimensions cannot wrap past the limit.
    if (out.width <= 0 || out.height <= 0 || int64_t{out.width} * out.height > kMaxPixels)
        return false;
    // Ties each compression to its depth: 1 (RLE8) to 8 bits, 2 (RLE4) to 4 bits, 3 (bit fields)
    // to 16 or 32. Run-length data must be bottom-up.
    const bool rle = out.compression == 1 || out.compression == 2;
    if ((out.compression == 1 && out.bits != 8) || (out.compression == 2 && out.bits != 4) ||
        (out.compression == 3 && out.bits != 16 && out.bits != 32) || out.compression > 3 ||
        (rle && out.topDown))
        return false;
    size_t at = size;
    // The three masks start at offset 40 either way: after a 40-byte header, where they push the
    // table back by 12 bytes, or inside a header of at least 52 bytes. Sizes between the two
    // cannot hold them whole.
    if (out.compression == 3) {
        if (size == 40) {
            if (avail < at + 12)
                return false;
            at += 12;
        } else if (size < 52) {
            return false;
        }
        for (int i = 0; i < 3; ++i)
            out.masks[i] = Get32(p + 40 + 4 * i);
    } else if (out.bits == 16) {
        // Without explicit masks a 16-bit pixel is 5-5-5, with the top bit unused.
        out.masks[0] = 0x7C00;
        out.masks[1] = 0x03E0;
        out.masks[2] = 0x001F;
    } else if (out.bits == 32) {
        out.masks[0] = 0xFF0000;
        out.masks[1] = 0xFF00;
        out.masks[2] = 0xFF;
    }
    // Table entries are then 16-bit indices into the DC's palette, whichever header form is used.
    if (usage == DIB_PAL_COLORS)
        entryBytes = 2;
    if (avail < at + size_t{colors} * entryBytes)
        return false;
    // With no DC or no valid palette, every palette-index entry resolves to black in the loop
    // below.
    const Palette* pal = (usage == DIB_PAL_COLORS && dc) ? Get<Palette>(dc->a.palette) : nullptr;
    if (out.bits <= 8) {
        out.table.resize(colors);
        for (uint32_t i = 0; i < colors; ++i) {
            const uint8_t* e = p + at + size_t{i} * entryBytes;
            if (usage == DIB_PAL_COLORS) {
                const uint32_t k = Get16(e);
                out.table[i] = (pal && k < pal->entries.size())
                                   ? RGB(pal->entries[k].peRed, pal->entries[k].peGreen,
                                         pal->entries[k].peBlue)
                                   : 0;
            } else {
                // Stored entries run blue, green, red, whether three or four bytes long.
                out.table[i] = RGB(e[2], e[1], e[0]);
            }
        }
    }
    headerBytes = at + size_t{colors} * entryBytes;
    return true;
}

// Second step after ParseDibHeader. Uncompressed pixels are borrowed, not copied, so the caller's
// buffer must outlive the view; run-length data is expanded into storage the view owns.
bool AttachDibBits(DibView& v, const uint8_t* bits, size_t bitsAvail) {
    if (!bits)
        return false;
    if (v.compression == 1 || v.compression == 2) {
        if (bitsAvail == kUnknownDibSize)
            return false; // RLE data needs a known size
        ExpandRle(v, bits, bitsAvail);
        // The expanded indices take a byte each, RLE4 included. The compression field keeps its
        // value, and DibPixel recognises the case by the non-empty expanded vector.
        v.bits = 8;
        return true;
    }
    v.stride = RowBytes(v.width, v.bits);
    const int64_t need = int64_t{v.stride} * v.height;
    if (v.stride == 0 || need > kMaxBitmapBytes)
        return false;
    if (bitsAvail != kUnknownDibSize && static_cast<uint64_t>(need) > bitsAvail)
        return false;
    v.data = bits;
    return true;
}

// Takes y from the top whatever the storage order. Coordinates are not checked, so callers must
// keep them inside the view, and AttachDibBits must have succeeded.
COLORREF DibPixel(const DibView& v, int32_t x, int32_t y) {
    const bool rle = !v.expanded.empty();
    // Bottom-up storage is flipped here: with height 10, y 0 reads stored row 9.
    const int32_t row = (v.topDown) ? y : v.height - 1 - y;
    const uint8_t* r = v.data + static_cast<size_t>(row) * v.stride;
    const auto ux = static_cast<size_t>(x);
    uint32_t idx;
    if (rle) {
        idx = r[ux];
    } else {
        switch (v.bits) {
        case 1:
            // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted down by 5.
            idx = (r[ux >> 3] >> (7 - (ux & 7))) & 1u;
            break;
        case 4:
            // Even columns are in the high nibble, odd ones in the low nibble.
            idx = (ux & 1) ? r[ux >> 1] & 15u : static_cast<uint32_t>(r[ux >> 1] >> 4);
            break;
        case 8:
            idx = r[ux];
            break;
        case 16: {
            const uint32_t px = Get16(r + ux * 2);
            return RGB(Scale8((px & v.masks[0]) >> Shift(v.masks[0]), v.masks[0]),
                       Scale8((px & v.masks[1]) >> Shift(v.masks[1]), v.masks[1]),
                       Scale8((px & v.masks[2]) >> Shift(v.masks[2]), v.masks[2]));
        }
        case 24:
            return RGB(r[ux * 3 + 2], r[ux * 3 + 1], r[ux * 3]);
        default: {
            const uint32_t px = Get32(r + ux * 4);
            // Plain 32-bit pixels have fixed channel positions and skip the mask scaling; the top
            // byte is ignored.
            if (v.compression != 3)
                return RGB((px >> 16) & 255u, (px >> 8) & 255u, px & 255u);
            return RGB(Scale8((px & v.masks[0]) >> Shift(v.masks[0]), v.masks[0]),
                       Scale8((px & v.masks[1]) >> Shift(v.masks[1]), v.masks[1]),
                       Scale8((px & v.masks[2]) >> Shift(v.masks[2]), v.masks[2]));
        }
        }
    }
    return idx < v.table.size() ? v.table[idx] : 0;
}

// Decodes a DIB whose pixels directly follow its header and table into rows from the top. The
// output is replaced only after both parsing and attaching succeed, so a failure leaves it as it
// was.
bool DecodePackedDib(const uint8_t* p, size_t avail, UINT usage, const Dc* dc, DibImage& out) {
    DibView v;
    size_t header = 0;
    if (!ParseDibHeader(p, avail, usage, dc, v, header))
        return false;
    // The unknown-size marker must pass through unchanged, since AttachDibBits compares against
    // it. For a known size the subtraction cannot wrap: the parser has checked that the header and
    // table fit.
    if (!AttachDibBits(v, p + header, avail == kUnknownDibSize ? avail : avail - header))
        return false;
    out = DibImage{};
    out.width = v.width;
    out.height = v.height;
    const size_t n = static_cast<size_t>(v.width) * static_cast<size_t>(v.height);
    out.mono = v.bits == 1 && v.expanded.empty();
    if (out.mono) {
        out.index.resize(n); // bounded by kMaxPixels
        for (int32_t y = 0; y < v.height; ++y) {
            const uint8_t* r =
                v.data + static_cast<size_t>(v.topDown ? y : v.height - 1 - y) * v.stride;
            for (int32_t x = 0; x < v.width; ++x)
                out.index[static_cast<size_t>(y) * static_cast<size_t>(v.width) +
                          static_cast<size_t>(x)] = (r[x >> 3] >> (7 - (x & 7))) & 1u;
        }
        // A monochrome DIB whose table is not black, white keeps its colours.
        if (v.table.size() >= 2 && (v.table[0] != 0 || v.table[1] != 0xFFFFFF)) {
            // The indices are turned into colours and then dropped, so an image carries either
            // index or rgb data, never both.
            out.mono = false;
            out.rgb.resize(n);
            for (size_t i = 0; i < n; ++i)
                out.rgb[i] = v.table[out.index[i]];
            out.index.clear();
        }
        return true;
    }
    out.rgb.resize(n); // bounded by kMaxPixels
    for (int32_t y = 0; y < v.height; ++y)
        for (int32_t x = 0; x < v.width; ++x)
            out.rgb[static_cast<size_t>(y) * static_cast<size_t>(v.width) +
                    static_cast<size_t>(x)] = DibPixel(v, x, y);
    return true;
}

// A monochrome bitmap keeps its raw bits and its colour table is not consulted; other depths are
// resolved to colours pixel by pixel.
DibImage ImageOfBitmap(const Bitmap& bm) {
    DibImage img;
    img.width = bm.width;
    img.height = bm.height;
    const size_t n = static_cast<size_t>(bm.width) * static_cast<size_t>(bm.height);
    img.mono = bm.bits == 1;
    if (img.mono)
        img.index.resize(n);
    else
        img.rgb.resize(n);
    for (int32_t y = 0; y < bm.height; ++y)
        for (int32_t x = 0; x < bm.width; ++x) {
            const size_t i =
                static_cast<size_t>(y) * static_cast<size_t>(bm.width) + static_cast<size_t>(x);
            const uint32_t px = ReadPixel(bm, x, y);
            if (img.mono)
                img.index[i] = px;
            else
                img.rgb[i] = ColorOf(bm, px);
        }
    return img;
}

// The brush's single pattern array holds bits or colours depending on patMono, so it is copied to
// the matching member.
DibImage ImageOfBrush(const Brush& b) {
    DibImage img;
    img.width = b.patWidth;
    img.height = b.patHeight;
    img.mono = b.patMono;
    if (b.patMono)
        img.index = b.pattern;
    else
        img.rgb = b.pattern;
    return img;
}

// Writes a 40-byte header, a two-entry table for monochrome images, then bottom-up rows, the
// layout DecodePackedDib reads. The image's index or rgb array must hold width * height entries.
std::vector<uint8_t> EncodePackedDib(const DibImage& img) {
    const uint16_t bits = img.mono ? 1 : 24;
    const uint32_t stride = RowBytes(img.width, bits);
    std::vector<uint8_t> v;
    Put32(v, 40);
    Put32(v, static_cast<uint32_t>(img.width));
    Put32(v, static_cast<uint32_t>(img.height));
    Put16(v, 1);
    Put16(v, bits);
    Put32(v, BI_RGB);
    Put32(v, stride * static_cast<uint32_t>(img.height));
    Put32(v, 0);
    Put32(v, 0);
    Put32(v, img.mono ? 2 : 0);
    Put32(v, 0);
    if (img.mono) {
        // Exactly black then white, so that DecodePackedDib recognises the result as monochrome
        // again.
        Put32(v, 0);
        Put32(v, 0xFFFFFF);
    }
    const size_t base = v.size();
    // The added bytes are zero, so the loop sets just the 1 bits of a monochrome row and row
    // padding needs no writing.
    v.resize(base + size_t{stride} * static_cast<size_t>(img.height));
    for (int32_t y = 0; y < img.height; ++y) {
        uint8_t* row = v.data() + base + static_cast<size_t>(img.height - 1 - y) * stride;
        for (int32_t x = 0; x < img.width; ++x) {
            const size_t i =
                static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x);
            if (img.mono) {
                // Column 10 sets 0x20 in byte 1, the same bit order the decoder reads.
                if (img.index[i])
                    row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | (0x80 >> (x & 7)));
            } else {
                row[x * 3] = GetBValue(img.rgb[i]);
                row[x * 3 + 1] = GetGValue(img.rgb[i]);
                row[x * 3 + 2] = GetRValue(img.rgb[i]);
            }
        }
    }
    return v;
}

// Limits both the pixel count and the byte count before allocating, and leaves out untouched on
// failure. Pixels start at 0. Only 1-bit bitmaps get a colour table here; for other depths it
// stays empty.
bool MakeBitmap(int32_t width, int32_t height, uint16_t bits, Bitmap& out) {
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxPixels)
        return false;
    const uint32_t stride = RowBytes(width, bits);
    const int64_t bytes = int64_t{stride} * height;
    if (stride == 0 || bytes > kMaxBitmapBytes)
        return false;
    out = Bitmap{};
    out.width = width;
    out.height = height;
    out.bits = bits;
    out.stride = stride;
    out.pixels.assign(static_cast<size_t>(bytes), 0); // bounded by kMaxBitmapBytes
    if (bits == 1)
        out.colors = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    return true;
}

// A memory DC follows the bitmap selected into it. Otherwise the device's total depth, bits times
// planes, is rounded up to a depth offered here: 1 bit in 4 planes gives 4, and 16 bits give 24.
uint16_t CompatibleBits(const Dc& dc) {
    if (dc.device == Device::Memory) {
        if (const Bitmap* bm = Get<Bitmap>(dc.a.bitmap))
            return bm->bits;
    }
    const int32_t b = dc.cfg.bitsPixel * dc.cfg.planes;
    if (b <= 1)
        return 1;
    if (b <= 4)
        return 4;
    if (b <= 8)
        return 8;
    if (b < 32)
        return 24;
    return 32;
}

// Gives a full table for 1, 4 and 8 bits, and an empty one for the other depths, whose pixels hold
// colours directly.
std::vector<RGBQUAD> DefaultColors(const Dc& dc, uint16_t bits) {
    std::vector<RGBQUAD> t;
    if (bits == 1)
        return {{0, 0, 0, 0}, {255, 255, 255, 0}};
    if (bits == 4) {
        static constexpr uint8_t vga[16][3] = {
            {0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
            {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
            {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
            {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        // The constants are listed red first while RGBQUAD starts with blue, hence the reversed
        // order.
        for (const auto& c : vga)
            t.push_back({c[2], c[1], c[0], 0});
        return t;
    }
    if (bits == 8) {
        // A palette handle that no longer resolves falls back to the stock palette.
        const Palette* pal = Get<Palette>(dc.a.palette);
        if (!pal)
            pal = Get<Palette>(StockObject(DEFAULT_PALETTE));
        for (const PALETTEENTRY& e : pal->entries) {
            // A larger palette is cut at 256 entries, the most an 8-bit index can reach.
            if (t.size() == 256)
                break;
            t.push_back({e.peBlue, e.peGreen, e.peRed, 0});
        }
        // The rest of the table: a 6 x 6 x 6 colour cube, so that any colour has a
        // near entry even with a small palette selected.
        for (int i = 0; t.size() < 256 && i < 216; ++i)
            t.push_back({static_cast<BYTE>(i % 6 * 51), static_cast<BYTE>(i / 6 % 6 * 51),
                         static_cast<BYTE>(i / 36 * 51), 0});
        // The cube has 216 colours, so a palette of fewer than 40 entries leaves a gap: 20 entries
        // plus the cube make 236, and 20 black ones complete the table.
        while (t.size() < 256)
            t.push_back({0, 0, 0, 0});
    }
    return t;
}

} // namespace w32::gdi
