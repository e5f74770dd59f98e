// read_png_windows.cpp: PNG on Windows: the header chunks read here, the pixels
// decoded by the Windows Imaging Component (wic_windows.h).
//
// Decisions: as the libpng reader (png_layout.h): the same rows, palette,
// resolution and memory budget, from IHDR, PLTE, tRNS and pHYs read up to the first
// IDAT. Rows stream from the decoder a band at a time, interlaced or not.
#include "png_layout.h"
#include "reader_internal.h"
#include "wic_windows.h"

#include <cstring>

namespace dasko {
namespace {

struct PngWicState {
    WicSource wic;
    PngFacts facts;
    PngRows mode;
};

// The chunk CRC (ISO 3309, as PNG uses it).
uint32_t Crc(uint32_t crc, const uint8_t* p, size_t n) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

uint32_t Be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Checks the CRC of each IDAT chunk from the one whose header `head` holds on (the
// decoder may not), as libpng does while it reads the image data. A file that ends
// inside the image data is left to the decoder, which fails only when rows are
// missing. The input is left anywhere.
DaskoResult CheckImageData(Reader& r, const uint8_t* head, uint32_t length) {
    uint8_t type[4];
    std::memcpy(type, head + 4, 4);
    while (std::memcmp(type, "IDAT", 4) == 0) {
        uint32_t crc = Crc(0, type, 4);
        uint8_t buf[4096];
        for (uint32_t left = length; left > 0;) {
            const uint32_t n = left < sizeof buf ? left : sizeof buf;
            if (InputRead(r.in, buf, n) != n) {
                return DASKO_OK; // whether the rows are all there is the decoder's to judge
            }
            crc = Crc(crc, buf, n);
            left -= n;
        }
        uint8_t stored[4], next[8];
        if (InputRead(r.in, stored, 4) != 4) {
            return DASKO_OK;
        }
        if (crc != Be32(stored)) {
            return Fail(r, DASKO_ERR_CORRUPT, "PNG: IDAT: CRC error");
        }
        if (InputRead(r.in, next, sizeof next) != sizeof next) {
            return DASKO_OK; // the end of the image data is the decoder's to judge
        }
        length = Be32(next);
        std::memcpy(type, next + 4, 4);
        if (length > 0x7fffffffu) {
            return Fail(r, DASKO_ERR_CORRUPT, "PNG: invalid chunk length");
        }
    }
    return DASKO_OK;
}

// Reads the chunks from IHDR to the first IDAT into facts (and the resolution).
DaskoResult ReadChunks(Reader& r, PngFacts& f, DaskoPictureInfo& info, bool* interlaced) {
    uint8_t sig[8];
    if (InputRead(r.in, sig, sizeof sig) != sizeof sig) {
        return Fail(r, DASKO_ERR_CORRUPT, "PNG: the file ends early");
    }
    bool seenHeader = false;
    for (;;) {
        uint8_t head[8];
        if (InputRead(r.in, head, sizeof head) != sizeof head) {
            return Fail(r, DASKO_ERR_CORRUPT, "PNG: the file ends early");
        }
        const uint32_t length = Be32(head);
        if (length > 0x7fffffffu) {
            return Fail(r, DASKO_ERR_CORRUPT, "PNG: invalid chunk length");
        }
        const uint8_t* type = head + 4;
        if (!seenHeader && std::memcmp(type, "IHDR", 4) != 0) {
            return Fail(r, DASKO_ERR_CORRUPT, "PNG: no IHDR chunk");
        }
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) {
            if (!seenHeader) {
                return Fail(r, DASKO_ERR_CORRUPT, "PNG: no IHDR chunk");
            }
            return CheckImageData(r, head, length);
        }
        uint8_t body[768];
        const bool wanted = std::memcmp(type, "IHDR", 4) == 0 ||
                            std::memcmp(type, "PLTE", 4) == 0 ||
                            std::memcmp(type, "tRNS", 4) == 0 || std::memcmp(type, "pHYs", 4) == 0;
        const uint32_t take = wanted ? (length < sizeof body ? length : sizeof body) : 0;
        uint8_t crc[4];
        if (InputRead(r.in, body, take) != take ||
            !InputSeek(r.in, InputTell(r.in) + (length - take)) || InputRead(r.in, crc, 4) != 4) {
            return Fail(r, DASKO_ERR_CORRUPT, "PNG: the file ends early");
        }
        if (wanted && (take < length || Crc(Crc(0, type, 4), body, take) != Be32(crc))) {
            if ((type[0] & 0x20) == 0) {
                return Fail(r, DASKO_ERR_CORRUPT, "PNG: %.4s: CRC error", type);
            }
            continue; // an ancillary chunk with a bad CRC is dropped
        }
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (length != 13) {
                return Fail(r, DASKO_ERR_CORRUPT, "PNG: invalid IHDR");
            }
            seenHeader = true;
            f.depth = body[8];
            f.colorType = body[9];
            *interlaced = body[12] != 0;
        } else if (std::memcmp(type, "PLTE", 4) == 0) {
            f.colors = take / 3;
            std::memcpy(f.plte, body, f.colors * 3);
        } else if (std::memcmp(type, "tRNS", 4) == 0) {
            if (f.colorType == 3) {
                f.trns = true;
                f.alphas = take < 256 ? take : 256;
                std::memcpy(f.alpha, body, f.alphas);
            } else if (f.colorType == 0 && take >= 2) {
                f.trns = true;
                f.keyGray = uint32_t{body[0]} << 8 | body[1];
            } else if (f.colorType == 2 && take >= 6) {
                f.trns = true;
            }
        } else if (std::memcmp(type, "pHYs", 4) == 0 && take >= 9) {
            SetPngResolution(info, Be32(body), Be32(body + 4), body[8]);
        }
    }
}

DaskoResult PngOpen(Reader& r) {
    DaskoResult res = CheckPngHeader(r);
    if (res != DASKO_OK) {
        return res;
    }
    PngWicState* s = nullptr;
    res = AllocState(r, &s);
    if (res != DASKO_OK) {
        return res;
    }
    DaskoPictureInfo& info = r.info;
    bool interlaced = false;
    s->facts.keyGray = 0x10000;
    res = ReadChunks(r, s->facts, info, &interlaced);
    if (res != DASKO_OK) {
        return res;
    }
    if (!InputSeek(r.in, 0)) {
        return DASKO_ERR_OPEN;
    }
    const uint32_t d = s->facts.depth, t = s->facts.colorType;
    const bool valid = (t == 0 && (d == 1 || d == 2 || d == 4 || d == 8 || d == 16)) ||
                       (t == 3 && (d == 1 || d == 2 || d == 4 || d == 8)) ||
                       ((t == 2 || t == 4 || t == 6) && (d == 8 || d == 16));
    if (!valid) {
        return Fail(r, DASKO_ERR_CORRUPT, "PNG: invalid colour type %u at depth %u", t, d);
    }
    s->mode = ChoosePngRows(s->facts, info);
    res = WicOpen(r, s->wic, "PNG");
    if (res != DASKO_OK) {
        return res;
    }
    // Palette indices must come as the decoder's own indices, never converted colours.
    if (t == 3 && s->wic.layout != WicLayout::Packed) {
        return Fail(r, DASKO_ERR_UNSUPPORTED, "PNG: unexpected frame layout");
    }
    info.width = s->wic.width;
    info.height = s->wic.height;
    SetRowKind(info, static_cast<DaskoRowKind>(info.rowKind));
    const uint64_t decodedBytes = uint64_t{info.width} * PngChannels(s->mode);
    return CheckBudget(r, info.rowBytes, decodedBytes * (interlaced ? info.height : 1));
}

DaskoResult PngRowsRead(Reader& r, uint8_t* buffer, size_t stride, uint32_t rows) {
    PngWicState& s = *State<PngWicState>(r);
    WicRows kind = WicRows::Rgb;
    uint32_t bits = 8;
    if (s.mode == PngRows::Index) {
        kind = WicRows::Value;
        bits = s.facts.depth > 8 ? 8 : s.facts.depth;
    } else if (s.mode == PngRows::GrayAlpha) {
        kind = WicRows::GrayOver;
    }
    return WicNextRows(r, s.wic, "PNG", rows, kind, bits, buffer, stride);
}

void PngClose(Reader& r) {
    if (PngWicState* s = State<PngWicState>(r)) {
        WicClose(s->wic);
    }
}

} // namespace

const FormatOps kPngOps = {DASKO_FORMAT_PNG, PngOpen, PngRowsRead, PngClose};

} // namespace dasko
