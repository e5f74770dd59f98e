// read_tiff_windows.cpp: TIFF on Windows: the first directory's tags read here
// (tiff_ifd.h), the first page's pixels decoded by the Windows Imaging Component
// (wic_windows.h).
//
// Decisions: as the libtiff reader (tiff_layout.h): the same rows, palette,
// resolution and memory budget (a strip or a row of tiles, a tile and a row of
// samples; a Whole picture's RGBA words). Where the libtiff reader composites the
// RGBA that libtiff makes of an unusual layout, WIC's own conversion of the page is
// composited. Which compressions decode is WIC's matter here: a compression it does
// not read ends as a corrupt file rather than an unsupported variant. BigTIFF files
// are an unsupported variant.
#include "reader_internal.h"
#include "tiff_ifd.h"
#include "tiff_layout.h"
#include "wic_windows.h"

#include <cstring>

namespace dasko {
namespace {

struct TiffWicState {
    WicSource wic;
    Ifd ifd;
    TiffLayout layout;
    uint32_t bps;
    uint16_t colormap[3 * 256];
};

uint32_t Tag(Input& in, const Ifd& ifd, uint16_t tag, uint32_t fallback) {
    double v = 0;
    return IfdFirst(in, ifd, tag, &v) && v >= 0 && v <= 4294967295.0 ? static_cast<uint32_t>(v)
                                                                     : fallback;
}

// The budget of the libtiff reader's band: a strip or a row of tiles of every plane,
// a tile, a row of samples; a Whole picture's RGBA words.
DaskoResult CheckTiffBudget(Reader& r, TiffWicState& s, const TiffFacts& f) {
    const DaskoPictureInfo& info = r.info;
    const uint64_t width = info.width, height = info.height;
    if (s.layout.mode == TiffRows::Whole) {
        return CheckBudget(r, info.rowBytes, width * height * 4);
    }
    const uint64_t planeSamples = s.layout.separate ? 1 : f.spp;
    const uint64_t planes = s.layout.separate ? f.spp : 1;
    const uint32_t tileWidth = Tag(r.in, s.ifd, 322, 0), tileRows = Tag(r.in, s.ifd, 323, 0);
    uint64_t bandRowBytes = 0, blockRows = 0, tileBytes = 0;
    if (IfdFind(s.ifd, 322) != nullptr) {
        if (tileWidth == 0 || tileRows == 0) {
            return Fail(r, DASKO_ERR_CORRUPT, "TIFF: bad tile size");
        }
        DaskoResult res = CheckDimensions(r, tileWidth, tileRows);
        if (res != DASKO_OK) {
            return res;
        }
        const uint64_t across = (width + tileWidth - 1) / tileWidth;
        const uint64_t tileRowBytes = (uint64_t{tileWidth} * f.bps * planeSamples + 7) / 8;
        blockRows = tileRows < height ? tileRows : height;
        bandRowBytes = tileRowBytes * across;
        tileBytes = tileRowBytes * tileRows;
    } else {
        const uint32_t rps = Tag(r.in, s.ifd, 278, 0);
        blockRows = rps == 0 || rps > height ? height : rps;
        const uint64_t samples = s.layout.jpegAsRgb ? 3 : planeSamples;
        bandRowBytes = (width * f.bps * samples + 7) / 8;
    }
    return CheckBudget(r, info.rowBytes,
                       bandRowBytes * blockRows * planes + tileBytes + width * f.spp);
}

DaskoResult TiffOpen(Reader& r) {
    TiffWicState* s = nullptr;
    DaskoResult res = AllocState(r, &s);
    if (res != DASKO_OK) {
        return res;
    }
    switch (ReadFirstIfd(r.in, 0, &s->ifd, false)) {
    case IfdRead::Ok:
        break;
    case IfdRead::BigTiff:
        return Fail(r, DASKO_ERR_UNSUPPORTED, "TIFF: BigTIFF files are not supported");
    default:
        return Fail(r, DASKO_ERR_CORRUPT, "TIFF: cannot read the first directory");
    }
    Input& in = r.in;
    const Ifd& ifd = s->ifd;
    const uint32_t width = Tag(in, ifd, 256, 0), height = Tag(in, ifd, 257, 0);
    res = CheckDimensions(r, width, height);
    if (res != DASKO_OK) {
        return res;
    }
    DaskoPictureInfo& info = r.info;
    info.width = width;
    info.height = height;
    TiffFacts f{};
    f.bps = Tag(in, ifd, 258, 1);
    f.compression = Tag(in, ifd, 259, 1);
    f.hasPhotometric = IfdFind(ifd, 262) != nullptr;
    f.photometric = Tag(in, ifd, 262, 0);
    f.spp = Tag(in, ifd, 277, 1);
    f.planar = Tag(in, ifd, 284, 1);
    f.inkset = Tag(in, ifd, 332, 1);
    f.format = Tag(in, ifd, 339, 1);
    if (const IfdEntry* extra = IfdFind(ifd, 338)) {
        double v = 0;
        f.extraCount = extra->count;
        f.firstExtra = IfdNumber(in, ifd, *extra, 0, &v) ? static_cast<uint32_t>(v) : 0;
    }
    s->bps = f.bps;
    const IfdEntry* map = IfdFind(ifd, 320);
    if (map != nullptr && f.bps >= 1 && f.bps <= 8 && map->count >= 3u << f.bps) {
        const uint32_t n = 1u << f.bps;
        bool whole = true;
        for (uint32_t i = 0; i < 3 * n && whole; ++i) {
            double v = 0;
            whole = IfdNumber(in, ifd, *map, i, &v);
            s->colormap[i] = static_cast<uint16_t>(v);
        }
        if (whole) {
            f.red = s->colormap;
            f.green = s->colormap + n;
            f.blue = s->colormap + 2 * n;
        }
    }
    res = ChooseTiffRows(r, f, &s->layout);
    if (res != DASKO_OK) {
        return res;
    }
    // libtiff's own RGBA conversion, which the Linux reader uses for these, reads
    // these sample sizes only.
    if (s->layout.mode == TiffRows::Whole && f.bps != 1 && f.bps != 2 && f.bps != 4 && f.bps != 8 &&
        f.bps != 16) {
        return Fail(r, DASKO_ERR_UNSUPPORTED, "TIFF: %u-bit samples are not supported", f.bps);
    }
    double x = 0, y = 0;
    const bool hasX = IfdFirst(in, ifd, 282, &x);
    const bool hasY = hasX && IfdFirst(in, ifd, 283, &y);
    SetTiffResolution(info, hasX, static_cast<float>(x), hasY, static_cast<float>(y),
                      Tag(in, ifd, 296, 2));
    res = CheckTiffBudget(r, *s, f);
    if (res != DASKO_OK) {
        return res;
    }
    if (!InputSeek(in, 0)) {
        return DASKO_ERR_OPEN;
    }
    res = WicOpen(r, s->wic, "TIFF");
    // Palette indices must come as the decoder's own indices, never converted colours.
    const bool palette = s->layout.mode == TiffRows::Index && f.red != nullptr &&
                         f.hasPhotometric && f.photometric == 3;
    if (res == DASKO_OK && (s->wic.width != width || s->wic.height != height ||
                            (palette && s->wic.layout != WicLayout::Packed))) {
        res = Fail(r, DASKO_ERR_UNSUPPORTED, "TIFF: unexpected frame layout");
    }
    return res;
}

DaskoResult TiffRowsRead(Reader& r, uint8_t* buffer, size_t stride, uint32_t rows) {
    TiffWicState& s = *State<TiffWicState>(r);
    WicRows kind = WicRows::Rgb;
    uint32_t bits = 8;
    if (s.layout.mode == TiffRows::Index) {
        kind = WicRows::Value;
        bits = s.bps > 8 ? 8 : s.bps;
    } else if (s.layout.mode == TiffRows::GrayAlpha) {
        kind = WicRows::GrayOver;
    }
    DaskoResult res = WicNextRows(r, s.wic, "TIFF", rows, kind, bits, buffer, stride);
    if (res == DASKO_OK && kind == WicRows::Value && s.layout.whiteIsZero) {
        // WIC hands back white-is-zero gray as a visual gray; the rows are the stored
        // samples, which index the inverted ramp.
        const auto top = static_cast<uint8_t>((1u << bits) - 1u);
        for (uint32_t y = 0; y < rows; ++y) {
            uint8_t* row = buffer + y * stride;
            for (uint32_t x = 0; x < r.info.width; ++x) {
                row[x] = static_cast<uint8_t>(top - row[x]);
            }
        }
    }
    return res;
}

void TiffCloseReader(Reader& r) {
    if (TiffWicState* s = State<TiffWicState>(r)) {
        WicClose(s->wic);
    }
}

} // namespace

const FormatOps kTiffOps = {DASKO_FORMAT_TIFF, TiffOpen, TiffRowsRead, TiffCloseReader};

} // namespace dasko
