// read_jpeg_windows.cpp: JPEG on Windows: the markers up to the first scan read
// here, the pixels decoded by the Windows Imaging Component (wic_windows.h).
//
// Decisions: as the libjpeg reader: gray files index a 256-entry ramp, everything
// else is RGB, CMYK and YCCK through InkToColor; the JFIF density, else the EXIF block's resolution
// (jpeg_layout.h, exif.h); the EXIF orientation is passed on; a progressive or multi-scan file's
// coefficients count against the memory budget with the decoded picture.
// WIC hands back CMYK as ink amounts: it undoes the inversion of Adobe-marked files
// itself (libjpeg leaves that to the reader), so no marker decides anything here.
// Unlike libjpeg, WIC offers no scaled decode: a picture over the budget is refused
// with DASKO_ERR_BUDGET even where the caller would accept a smaller one.
#include "exif.h"
#include "jpeg_layout.h"
#include "reader_internal.h"
#include "wic_windows.h"

#include <cstring>

namespace dasko {
namespace {

struct JpegWicState {
    WicSource wic;
    bool cmyk; // its own row in the budget, as libjpeg's reader needs one
};

// What the markers before the first scan state.
struct JpegMarkers {
    uint32_t width, height, components;
    bool frame, progressive, jfif, exif;
    uint32_t unit, xDensity, yDensity;
    uint32_t scanComponents;
    JpegComponent comps[4];
    ExifFacts exifFacts;
};

uint32_t Be16(const uint8_t* p) {
    return uint32_t{p[0]} << 8 | p[1];
}

DaskoResult Short(Reader& r) {
    return Fail(r, DASKO_ERR_CORRUPT, "JPEG: the file ends before the first scan");
}

// Reads the markers from SOI to the first SOS.
DaskoResult ReadMarkers(Reader& r, JpegMarkers& m, Block& segment) {
    uint8_t soi[2];
    if (InputRead(r.in, soi, 2) != 2 || soi[0] != 0xFF || soi[1] != 0xD8) {
        return Fail(r, DASKO_ERR_CORRUPT, "JPEG: no start of image");
    }
    for (;;) {
        uint8_t b = 0;
        if (InputRead(r.in, &b, 1) != 1) {
            return Short(r);
        }
        if (b != 0xFF) {
            continue; // stray bytes between markers are skipped, as libjpeg does
        }
        uint8_t marker = 0xFF;
        while (marker == 0xFF) {
            if (InputRead(r.in, &marker, 1) != 1) {
                return Short(r);
            }
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            continue; // no length
        }
        if (marker == 0xD9) {
            return Fail(r, DASKO_ERR_CORRUPT, "JPEG: no image before the end of the file");
        }
        uint8_t len[2];
        if (InputRead(r.in, len, 2) != 2) {
            return Short(r);
        }
        const uint32_t length = Be16(len);
        if (length < 2) {
            return Fail(r, DASKO_ERR_CORRUPT, "JPEG: invalid marker length");
        }
        const uint32_t body = length - 2;
        if (InputRead(r.in, segment.data, body) != body) {
            return Short(r);
        }
        const uint8_t* p = segment.data;
        const bool sof = (marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 &&
                         marker != 0xCC;
        if (marker == 0xE0 && body >= 12 && std::memcmp(p, "JFIF\0", 5) == 0) {
            m.jfif = true;
            m.unit = p[7];
            m.xDensity = Be16(p + 8);
            m.yDensity = Be16(p + 10);
        } else if (marker == 0xE1 && !m.exif && body >= 6 && std::memcmp(p, "Exif\0\0", 6) == 0) {
            m.exif = true;
            ReadExif(p, body, &m.exifFacts);
        } else if (sof) {
            if (m.frame) {
                return Fail(r, DASKO_ERR_CORRUPT, "JPEG: two frames");
            }
            if (body < 6 || body < 6 + 3u * p[5] || p[5] == 0) {
                return Fail(r, DASKO_ERR_CORRUPT, "JPEG: invalid frame header");
            }
            m.frame = true;
            m.progressive = (marker & 0x03) == 0x02;
            m.height = Be16(p + 1);
            m.width = Be16(p + 3);
            m.components = p[5];
            for (uint32_t i = 0; i < m.components && i < 4; ++i) {
                m.comps[i] = {uint32_t{p[6 + 3 * i + 1]} >> 4, p[6 + 3 * i + 1] & 15u};
            }
        } else if (marker == 0xDA) {
            if (!m.frame || body < 1) {
                return Fail(r, DASKO_ERR_CORRUPT, "JPEG: a scan before the frame header");
            }
            m.scanComponents = p[0];
            return DASKO_OK;
        }
    }
}

DaskoResult JpegOpen(Reader& r) {
    JpegWicState* s = nullptr;
    DaskoResult res = AllocState(r, &s);
    if (res != DASKO_OK) {
        return res;
    }
    JpegMarkers m{};
    {
        Block segment{};
        res = BlockAlloc(segment, 65536);
        if (res == DASKO_OK) {
            res = ReadMarkers(r, m, segment);
        }
        BlockFree(segment);
    }
    if (res != DASKO_OK) {
        return res;
    }
    res = CheckDimensions(r, m.width, m.height);
    if (res != DASKO_OK) {
        return res;
    }
    if (m.components != 1 && m.components != 3 && m.components != 4) {
        return Fail(r, DASKO_ERR_CORRUPT, "JPEG: %u components", m.components);
    }
    DaskoPictureInfo& info = r.info;
    info.width = m.width;
    info.height = m.height;
    if (m.components == 1) {
        SetGrayRamp(info, 8);
    } else {
        s->cmyk = m.components == 4;
        SetRowKind(info, DASKO_ROWS_RGB24);
    }
    if (m.jfif) {
        SetJfifResolution(info, m.unit, m.xDensity, m.yDensity);
    }
    if (m.exif) {
        ApplyExifFacts(m.exifFacts, info);
    }
    const bool multiScan = m.progressive || m.scanComponents < m.components;
    const uint64_t coefficients =
        multiScan ? JpegCoefficientBytes(m.width, m.height, m.comps, m.components) : 0;
    res = CheckBudget(r, info.rowBytes, coefficients + (s->cmyk ? uint64_t{m.width} * 4 : 0));
    if (res != DASKO_OK) {
        return res;
    }
    if (!InputSeek(r.in, 0)) {
        return DASKO_ERR_OPEN;
    }
    res = WicOpen(r, s->wic, "JPEG");
    if (res != DASKO_OK) {
        return res;
    }
    if (s->wic.width != info.width || s->wic.height != info.height) {
        return Fail(r, DASKO_ERR_UNSUPPORTED, "JPEG: unexpected output layout");
    }
    return DASKO_OK;
}

DaskoResult JpegRows(Reader& r, uint8_t* buffer, size_t stride, uint32_t rows) {
    JpegWicState& s = *State<JpegWicState>(r);
    const WicRows kind = r.info.rowKind == DASKO_ROWS_INDEX8 ? WicRows::GrayOver : WicRows::Rgb;
    return WicNextRows(r, s.wic, "JPEG", rows, kind, 8, buffer, stride);
}

void JpegClose(Reader& r) {
    if (JpegWicState* s = State<JpegWicState>(r)) {
        WicClose(s->wic);
    }
}

} // namespace

const FormatOps kJpegOps = {DASKO_FORMAT_JPEG, JpegOpen, JpegRows, JpegClose};

} // namespace dasko
