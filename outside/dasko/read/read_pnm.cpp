// read_pnm.cpp: our own reader of the portable any-map formats: P1/P4 bitmaps, P2/P5
// gray maps, P3/P6 pixel maps (plain or raw, 8 or 16 bits per sample) and P7
// arbitrary maps (PAM) of depth 1 to 4.
//
// Decisions:
//  - Samples above maxval are clamped to maxval. maxval 255 is used as is, 65535
//    gives the high byte, any other maxval is scaled to 0..255 as
//    (v * 255 + maxval / 2) / maxval.
//  - Bitmaps (P1, P4) keep two indices: 0 white and 1 black, as stored. A PAM of
//    tuple type BLACKANDWHITE (maxval 1) keeps 0 black, 1 white. Every other gray map
//    gives indices into a 256-entry gray ramp.
//  - PAM depth decides the layout: 1 gray, 2 gray and alpha, 3 RGB, 4 RGB and alpha;
//    alpha is composited over white.
//  - Header numbers beyond 2^32 - 1 are corrupt; rows stream from the file.
#include "convert.h"
#include "reader_internal.h"

#include <cstring>

namespace dasko {
namespace {

struct PnmState {
    uint8_t buf[4096]; // read-ahead for the header and the plain formats
    size_t len, pos;
    bool eof;
    uint32_t kind;  // 1..7, the digit after 'P'
    uint32_t depth; // samples per pixel
    uint32_t maxval;
    bool plain;  // P1, P2, P3
    bool bitmap; // P1, P4: one bit a pixel, 1 black
    bool wide;   // two bytes a raw sample
    uint64_t rawRowBytes;
    uint8_t lut[256]; // sample to 8 bits, for maxval <= 255
    Block raw;        // one raw row
    Block samples;    // one row of 8-bit samples (width * depth)
};

int NextByte(Reader& r, PnmState& s) {
    if (s.pos == s.len) {
        if (s.eof) {
            return -1;
        }
        s.len = InputRead(r.in, s.buf, sizeof s.buf);
        s.pos = 0;
        if (s.len == 0) {
            s.eof = true;
            return -1;
        }
    }
    return s.buf[s.pos++];
}

bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Skips white space and comments; returns the first other byte (or -1).
int SkipSpace(Reader& r, PnmState& s) {
    int c = NextByte(r, s);
    while (c != -1) {
        if (c == '#') {
            while (c != -1 && c != '\n' && c != '\r') {
                c = NextByte(r, s);
            }
        } else if (!IsSpace(c)) {
            return c;
        } else {
            c = NextByte(r, s);
        }
    }
    return -1;
}

// A decimal number after optional space and comments. For the header, `last` is set
// to the byte that ended it (which is consumed).
bool ReadNumber(Reader& r, PnmState& s, uint32_t* value, int* last) {
    int c = SkipSpace(r, s);
    if (c < '0' || c > '9') {
        return false;
    }
    uint64_t v = 0;
    while (c >= '0' && c <= '9') {
        v = v * 10 + static_cast<uint64_t>(c - '0');
        if (v > UINT32_MAX) {
            return false;
        }
        c = NextByte(r, s);
    }
    *value = static_cast<uint32_t>(v);
    if (last != nullptr) {
        *last = c;
    }
    return c == -1 || IsSpace(c) || c == '#';
}

// Reads one PAM header line (without its end) into line; false at the end of input.
bool ReadLine(Reader& r, PnmState& s, char* line, size_t size) {
    size_t n = 0;
    int c = NextByte(r, s);
    if (c == -1) {
        return false;
    }
    while (c != -1 && c != '\n') {
        if (n + 1 < size) {
            line[n++] = static_cast<char>(c);
        }
        c = NextByte(r, s);
    }
    line[n] = '\0';
    return true;
}

bool ParseUint(const char* text, uint32_t* value) {
    while (*text == ' ' || *text == '\t') {
        ++text;
    }
    uint64_t v = 0;
    if (*text < '0' || *text > '9') {
        return false;
    }
    for (; *text >= '0' && *text <= '9'; ++text) {
        v = v * 10 + static_cast<uint64_t>(*text - '0');
        if (v > UINT32_MAX) {
            return false;
        }
    }
    *value = static_cast<uint32_t>(v);
    return true;
}

DaskoResult ReadPamHeader(Reader& r, PnmState& s, uint32_t* width, uint32_t* height,
                          char* tupleType, size_t tupleSize) {
    bool haveW = false, haveH = false, haveD = false, haveM = false;
    char line[256];
    // The magic line "P7" has been read up to its white space.
    while (ReadLine(r, s, line, sizeof line)) {
        char* p = line;
        while (*p == ' ' || *p == '\t' || *p == '\r') {
            ++p;
        }
        size_t end = std::strlen(p);
        while (end > 0 && (p[end - 1] == ' ' || p[end - 1] == '\t' || p[end - 1] == '\r')) {
            p[--end] = '\0';
        }
        if (*p == '\0' || *p == '#') {
            continue;
        }
        if (std::strcmp(p, "ENDHDR") == 0) {
            if (!haveW || !haveH || !haveD || !haveM) {
                return Fail(r, DASKO_ERR_CORRUPT, "PAM header lacks a field");
            }
            return DASKO_OK;
        }
        bool ok = true;
        if (std::strncmp(p, "WIDTH", 5) == 0 && (p[5] == ' ' || p[5] == '\t')) {
            ok = haveW = ParseUint(p + 5, width);
        } else if (std::strncmp(p, "HEIGHT", 6) == 0 && (p[6] == ' ' || p[6] == '\t')) {
            ok = haveH = ParseUint(p + 6, height);
        } else if (std::strncmp(p, "DEPTH", 5) == 0 && (p[5] == ' ' || p[5] == '\t')) {
            ok = haveD = ParseUint(p + 5, &s.depth);
        } else if (std::strncmp(p, "MAXVAL", 6) == 0 && (p[6] == ' ' || p[6] == '\t')) {
            ok = haveM = ParseUint(p + 6, &s.maxval);
        } else if (std::strncmp(p, "TUPLTYPE", 8) == 0 && (p[8] == ' ' || p[8] == '\t')) {
            const char* t = p + 9;
            while (*t == ' ' || *t == '\t') {
                ++t;
            }
            std::snprintf(tupleType, tupleSize, "%s", t);
        } else {
            return Fail(r, DASKO_ERR_CORRUPT, "unknown PAM header line");
        }
        if (!ok) {
            return Fail(r, DASKO_ERR_CORRUPT, "malformed PAM header number");
        }
    }
    return Fail(r, DASKO_ERR_CORRUPT, "PAM header ends before ENDHDR");
}

uint8_t ScaleWide(uint32_t v, uint32_t maxval) {
    if (v > maxval) {
        v = maxval;
    }
    if (maxval == 65535) {
        return static_cast<uint8_t>(v >> 8);
    }
    return static_cast<uint8_t>((uint64_t{v} * 255 + maxval / 2) / maxval);
}

DaskoResult PnmOpen(Reader& r) {
    PnmState* s = nullptr;
    DaskoResult res = AllocState(r, &s);
    if (res != DASKO_OK) {
        return res;
    }
    int p = NextByte(r, *s), digit = NextByte(r, *s);
    if (p != 'P' || digit < '1' || digit > '7') {
        return Fail(r, DASKO_ERR_CORRUPT, "not a PNM header");
    }
    s->kind = static_cast<uint32_t>(digit - '0');
    s->plain = s->kind <= 3;
    s->bitmap = s->kind == 1 || s->kind == 4;
    uint32_t width = 0, height = 0;
    char tupleType[64] = "";
    if (s->kind == 7) {
        int c = NextByte(r, *s);
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t') {
            return Fail(r, DASKO_ERR_CORRUPT, "malformed PAM magic");
        }
        if (c != '\n') {
            char rest[64];
            ReadLine(r, *s, rest, sizeof rest);
        }
        res = ReadPamHeader(r, *s, &width, &height, tupleType, sizeof tupleType);
        if (res != DASKO_OK) {
            return res;
        }
    } else {
        int last = 0;
        if (!ReadNumber(r, *s, &width, &last) || !ReadNumber(r, *s, &height, &last)) {
            return Fail(r, DASKO_ERR_CORRUPT, "malformed PNM size");
        }
        s->depth = s->kind == 3 || s->kind == 6 ? 3 : 1;
        s->maxval = 1;
        if (!s->bitmap && !ReadNumber(r, *s, &s->maxval, &last)) {
            return Fail(r, DASKO_ERR_CORRUPT, "malformed PNM maxval");
        }
        if (last == '#') { // a comment right after the last number runs to the line's end
            while (last != -1 && last != '\n' && last != '\r') {
                last = NextByte(r, *s);
            }
        }
    }
    if (s->maxval == 0 || s->maxval > 65535) {
        return Fail(r, DASKO_ERR_CORRUPT, "PNM maxval %u out of range", s->maxval);
    }
    if (s->depth == 0 || s->depth > 4) {
        return Fail(r, DASKO_ERR_UNSUPPORTED, "PAM depth %u", s->depth);
    }
    res = CheckDimensions(r, width, height);
    if (res != DASKO_OK) {
        return res;
    }
    s->wide = s->maxval > 255;
    uint64_t samplesPerRow = 0;
    if (!MulSize(width, s->depth, &samplesPerRow)) {
        return DASKO_ERR_TOO_LARGE;
    }
    s->rawRowBytes = s->bitmap ? (uint64_t{width} + 7) / 8 : samplesPerRow * (s->wide ? 2 : 1);
    for (uint32_t v = 0; v < 256; ++v) {
        uint32_t c = v > s->maxval ? s->maxval : v;
        s->lut[v] = s->maxval == 255 ? static_cast<uint8_t>(c) : ScaleWide(c, s->maxval);
    }

    DaskoPictureInfo& info = r.info;
    info.width = width;
    info.height = height;
    bool blackWhitePam = s->kind == 7 && s->depth == 1 && s->maxval == 1 &&
                         std::strcmp(tupleType, "BLACKANDWHITE") == 0;
    if (blackWhitePam) { // the samples are the indices
        s->lut[1] = 1;
    }
    if (s->bitmap) {
        SetGrayRamp(info, 1);
        std::memset(info.palette, 0, 6);
        std::memset(info.palette, 255, 3); // 0 white, 1 black
    } else if (blackWhitePam) {
        SetGrayRamp(info, 1);
    } else if (s->depth <= 2) {
        SetGrayRamp(info, 8);
    } else {
        SetRowKind(info, DASKO_ROWS_RGB24);
    }
    // Row buffers: bounded by the dimension check (width <= side limit, depth <= 4).
    res = CheckBudget(r, info.rowBytes, uint64_t{s->plain ? 1 : s->rawRowBytes} + samplesPerRow);
    if (res == DASKO_OK) {
        res = BlockAlloc(s->raw, s->plain ? 1 : s->rawRowBytes);
    }
    if (res == DASKO_OK) {
        res = BlockAlloc(s->samples, samplesPerRow);
    }
    return res;
}

// Reads one row of samples (8-bit, scaled) into s.samples.
DaskoResult ReadSampleRow(Reader& r, PnmState& s) {
    const size_t width = r.info.width;
    const size_t count = width * s.depth;
    uint8_t* out = s.samples.data;
    if (s.plain) {
        for (size_t i = 0; i < count; ++i) {
            uint32_t v = 0;
            if (s.bitmap) {
                int c = SkipSpace(r, s);
                if (c != '0' && c != '1') {
                    return Fail(r, DASKO_ERR_CORRUPT,
                                "plain bitmap data ends early or is malformed");
                }
                v = static_cast<uint32_t>(c - '0');
            } else if (!ReadNumber(r, s, &v, nullptr)) {
                return Fail(r, DASKO_ERR_CORRUPT, "plain PNM data ends early or is malformed");
            }
            out[i] = s.bitmap   ? static_cast<uint8_t>(v)
                     : v <= 255 ? s.lut[v]
                                : ScaleWide(v, s.maxval);
        }
        return DASKO_OK;
    }
    // Raw rows: the read-ahead buffer first, then the file.
    uint8_t* raw = s.raw.data;
    size_t need = static_cast<size_t>(s.rawRowBytes);
    size_t have = s.len - s.pos < need ? s.len - s.pos : need;
    std::memcpy(raw, s.buf + s.pos, have);
    s.pos += have;
    if (have < need && InputRead(r.in, raw + have, need - have) != need - have) {
        return Fail(r, DASKO_ERR_CORRUPT, "PNM data ends early");
    }
    if (s.bitmap) {
        UnpackSamples(raw, out, width, 1);
    } else if (s.wide) {
        for (size_t i = 0; i < count; ++i) {
            out[i] = ScaleWide(uint32_t{raw[2 * i]} << 8 | raw[2 * i + 1], s.maxval);
        }
    } else {
        for (size_t i = 0; i < count; ++i) {
            out[i] = s.lut[raw[i]];
        }
    }
    return DASKO_OK;
}

DaskoResult PnmRows(Reader& r, uint8_t* buffer, size_t stride, uint32_t rows) {
    PnmState& s = *State<PnmState>(r);
    const size_t width = r.info.width;
    for (uint32_t y = 0; y < rows; ++y) {
        DaskoResult res = ReadSampleRow(r, s);
        if (res != DASKO_OK) {
            return res;
        }
        uint8_t* dst = buffer + y * stride;
        switch (s.depth) {
        case 1:
        case 3:
            std::memcpy(dst, s.samples.data, width * s.depth);
            break;
        case 2:
            GrayAlphaToGray(s.samples.data, dst, width, false);
            break;
        default:
            RgbaToRgb(s.samples.data, dst, width, false);
            break;
        }
    }
    return DASKO_OK;
}

void PnmClose(Reader& r) {
    if (PnmState* s = State<PnmState>(r)) {
        BlockFree(s->raw);
        BlockFree(s->samples);
    }
}

} // namespace

const FormatOps kPnmOps = {DASKO_FORMAT_PNM, PnmOpen, PnmRows, PnmClose};

} // namespace dasko
