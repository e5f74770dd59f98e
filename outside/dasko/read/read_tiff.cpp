// read_tiff.cpp: TIFF through libtiff: the first page, strips or tiles, contiguous or
// separate planes.
//
// Decisions:
//  - Our own row path covers unsigned samples of the common layouts: gray (1, 2, 4,
//    8, 16 bits; white-is-zero inverts the ramp) and palette (1 to 8 bits) stay
//    indexed; gray with alpha (8, 16 bits) is composited and indexes the 256-entry
//    ramp; RGB and CMYK (8, 16 bits) give RGB; YCbCr in JPEG is decoded as RGB by
//    the codec. 16-bit samples and colour map entries give their high bytes.
//  - Alpha is the first extra sample when it is marked associated (premultiplied:
//    c + 255 - a) or unassociated (the OverWhite formula); extra samples of no
//    stated meaning are ignored.
//  - Every other layout libtiff can turn into RGBA (old JPEG, subsampled YCbCr, Lab,
//    ...) is decoded whole by it and composited as premultiplied alpha; the rest is
//    an unsupported variant, as is a compression without a configured codec.
//  - Rows stream one strip (or one row of tiles) at a time; the band holds at most
//    that many rows, clipped to the picture's height.
//  - Errors of libtiff are recorded in the reader (first one kept), warnings are
//    silenced; both through handlers of this open, not global ones.
//  - Resolution: XResolution/YResolution (Y defaults to X) in the ResolutionUnit
//    (inch by default, centimetre times 2.54); unit "none" gives no resolution.
#include "convert.h"
#include "reader_internal.h"
#include "tiff_layout.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <tiffio.h>

namespace dasko {
namespace {

struct TiffState {
    TIFF* tif;
    TiffRows mode;
    bool separate;
    bool tiled;
    bool premultiplied;
    bool errorSeen;
    bool whiteIsZero;
    uint16_t bps, spp;
    uint32_t colorSamples; // samples before the extra ones
    uint32_t alphaSample;  // index of the alpha sample, when there is one
    uint32_t blockRows;    // rows of a strip or a tile, clipped to the height
    uint32_t tileWidth, tileRows, tilesAcross;
    uint64_t bandRowBytes; // bytes of one row of one plane in the band
    uint64_t planeBytes;   // blockRows * bandRowBytes
    uint32_t bandFirst, bandCount;
    Block band;
    Block tile;
    Block samples; // one row of 8-bit samples, width * spp
    Block picture; // Whole: width * height ABGR words
};

int TiffErrorHandler(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* r = static_cast<Reader*>(user);
    auto* s = State<TiffState>(*r);
    if (s != nullptr && !s->errorSeen) {
        s->errorSeen = true;
        char text[200];
        std::vsnprintf(text, sizeof text, format, args);
        std::snprintf(r->message, sizeof r->message, "TIFF: %s: %s", module ? module : "", text);
    }
    return 1;
}

int TiffWarningHandler(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

tsize_t TiffRead(thandle_t h, tdata_t buf, tsize_t size) {
    auto* r = static_cast<Reader*>(h);
    return size <= 0 ? 0 : static_cast<tsize_t>(InputRead(r->in, buf, static_cast<size_t>(size)));
}

tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) {
    return -1;
}

toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
    auto* r = static_cast<Reader*>(h);
    uint64_t base = whence == SEEK_CUR ? InputTell(r->in) : whence == SEEK_END ? r->in.size : 0;
    uint64_t target = 0;
    if (!AddSize(base, offset, &target) || !InputSeek(r->in, target)) {
        return static_cast<toff_t>(-1);
    }
    return target;
}

int TiffCloseProc(thandle_t) {
    return 0;
}

toff_t TiffSize(thandle_t h) {
    return static_cast<Reader*>(h)->in.size;
}

int TiffMap(thandle_t, tdata_t*, toff_t*) {
    return 0;
}

void TiffUnmap(thandle_t, tdata_t, toff_t) {}

DaskoResult Corrupt(Reader& r, const char* what) {
    if (r.message[0] == '\0') {
        Fail(r, DASKO_ERR_CORRUPT, "TIFF: %s", what);
    }
    return DASKO_ERR_CORRUPT;
}

void SetResolution(TIFF* tif, DaskoPictureInfo& info) {
    float x = 0, y = 0;
    uint16_t unit = RESUNIT_INCH;
    const bool hasX = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &x) == 1;
    const bool hasY = hasX && TIFFGetField(tif, TIFFTAG_YRESOLUTION, &y) == 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    SetTiffResolution(info, hasX, x, hasY, y, unit);
}

// Picks our own row path (tiff_layout.h), or Whole, or refuses; fills the palette.
DaskoResult ChooseRows(Reader& r, TiffState& s) {
    TIFF* tif = s.tif;
    uint16_t photometric = 0, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
    uint16_t compression = COMPRESSION_NONE, inkset = INKSET_CMYK, extraCount = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &s.bps);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &s.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_INKSET, &inkset);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    if (!TIFFIsCODECConfigured(compression)) {
        return Fail(r, DASKO_ERR_UNSUPPORTED, "TIFF: compression %u is not supported", compression);
    }
    TiffFacts f{s.bps, s.spp,      format, planar,  compression, inkset, false,
                0,     extraCount, 0,      nullptr, nullptr,     nullptr};
    f.hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) == 1;
    f.photometric = photometric;
    if (extraCount > 0 && extraTypes != nullptr) {
        f.firstExtra = extraTypes[0];
    }
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) == 1) {
        f.red = red;
        f.green = green;
        f.blue = blue;
    }
    TiffLayout l{};
    DaskoResult res = ChooseTiffRows(r, f, &l);
    if (res != DASKO_OK) {
        return res;
    }
    if (l.jpegAsRgb && TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) != 1) {
        l.mode = TiffRows::Whole;
    }
    s.mode = l.mode;
    s.separate = l.separate;
    s.premultiplied = l.premultiplied;
    s.whiteIsZero = l.whiteIsZero;
    s.colorSamples = l.colorSamples;
    s.alphaSample = l.alphaSample;
    if (s.mode == TiffRows::Whole) {
        char why[1024] = "";
        if (!TIFFRGBAImageOK(tif, why)) {
            return Fail(r, DASKO_ERR_UNSUPPORTED, "TIFF: %s", why);
        }
    }
    return DASKO_OK;
}

// Sizes and allocates the band (and tile) buffers for streaming.
DaskoResult PrepareBand(Reader& r, TiffState& s) {
    TIFF* tif = s.tif;
    const uint32_t height = r.info.height;
    s.tiled = TIFFIsTiled(tif) != 0;
    if (s.tiled) {
        if (TIFFGetField(tif, TIFFTAG_TILEWIDTH, &s.tileWidth) != 1 ||
            TIFFGetField(tif, TIFFTAG_TILELENGTH, &s.tileRows) != 1 || s.tileWidth == 0 ||
            s.tileRows == 0) {
            return Corrupt(r, "bad tile size");
        }
        DaskoResult res = CheckDimensions(r, s.tileWidth, s.tileRows);
        if (res != DASKO_OK) {
            return res;
        }
        s.tilesAcross =
            static_cast<uint32_t>((uint64_t{r.info.width} + s.tileWidth - 1) / s.tileWidth);
        uint64_t paddedWidth = uint64_t{s.tilesAcross} * s.tileWidth;
        s.blockRows = s.tileRows < height ? s.tileRows : height;
        res = CheckDimensions(r, paddedWidth, s.blockRows);
        if (res != DASKO_OK) {
            return res;
        }
        uint64_t tileRowBytes = TIFFTileRowSize64(tif);
        uint64_t tileBytes = TIFFTileSize64(tif);
        if (tileRowBytes == 0 || tileBytes == 0 ||
            !MulSize(tileRowBytes, s.tilesAcross, &s.bandRowBytes)) {
            return Corrupt(r, "bad tile layout");
        }
        // One tile: its pixel count passed the dimension check.
        res = BlockAlloc(s.tile, tileBytes);
        if (res != DASKO_OK) {
            return res;
        }
    } else {
        uint32_t rps = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rps);
        s.blockRows = rps == 0 || rps > height ? height : rps;
        s.bandRowBytes = TIFFScanlineSize64(tif);
        if (s.bandRowBytes == 0) {
            return Corrupt(r, "bad scanline size");
        }
    }
    // The band: blockRows (<= height) rows of one or spp planes; the row sizes derive
    // from the checked width (padded to whole tiles) and at most 16-bit samples.
    uint64_t bandBytes = 0;
    if (!MulSize(s.bandRowBytes, s.blockRows, &s.planeBytes) ||
        !MulSize(s.planeBytes, s.separate ? s.spp : 1, &bandBytes)) {
        return DASKO_ERR_TOO_LARGE;
    }
    // The band, a tile and a row of samples are the reader's own.
    const uint64_t tileBytes = s.tiled ? uint64_t{TIFFTileSize64(s.tif)} : 0;
    DaskoResult res =
        CheckBudget(r, r.info.rowBytes, bandBytes + tileBytes + uint64_t{r.info.width} * s.spp);
    if (res == DASKO_OK) {
        res = BlockAlloc(s.band, bandBytes);
    }
    if (res == DASKO_OK) {
        // One row of 8-bit samples: width * spp, spp <= 65535.
        res = BlockAlloc(s.samples, uint64_t{r.info.width} * s.spp);
    }
    return res;
}

DaskoResult TiffOpen(Reader& r) {
    TiffState* s = nullptr;
    DaskoResult res = AllocState(r, &s);
    if (res != DASKO_OK) {
        return res;
    }
    TIFFOpenOptions* opts = TIFFOpenOptionsAlloc();
    if (opts == nullptr) {
        return DASKO_ERR_NO_MEMORY;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(opts, TiffErrorHandler, &r);
    TIFFOpenOptionsSetWarningHandlerExtR(opts, TiffWarningHandler, &r);
    TIFFOpenOptionsSetMaxSingleMemAlloc(opts, tmsize_t{1} << 30);
    s->tif = TIFFClientOpenExt("source", "rm", &r, TiffRead, TiffWrite, TiffSeek, TiffCloseProc,
                               TiffSize, TiffMap, TiffUnmap, opts);
    TIFFOpenOptionsFree(opts);
    if (s->tif == nullptr) {
        return Corrupt(r, "cannot read the first directory");
    }
    uint32_t width = 0, height = 0;
    TIFFGetField(s->tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(s->tif, TIFFTAG_IMAGELENGTH, &height);
    res = CheckDimensions(r, width, height);
    if (res != DASKO_OK) {
        return res;
    }
    r.info.width = width;
    r.info.height = height;
    res = ChooseRows(r, *s);
    if (res != DASKO_OK) {
        return res;
    }
    SetResolution(s->tif, r.info);
    if (s->mode != TiffRows::Whole) {
        return PrepareBand(r, *s);
    }
    // The whole picture as RGBA words: bounded by the dimension check.
    uint64_t bytes = 0;
    if (!MulSize3(width, height, 4, &bytes)) {
        return DASKO_ERR_TOO_LARGE;
    }
    res = CheckBudget(r, r.info.rowBytes, bytes);
    if (res != DASKO_OK) {
        return res;
    }
    res = BlockAlloc(s->picture, bytes);
    if (res != DASKO_OK) {
        return res;
    }
    if (TIFFReadRGBAImageOriented(s->tif, width, height,
                                  reinterpret_cast<uint32_t*>(s->picture.data), ORIENTATION_TOPLEFT,
                                  0) != 1) {
        return Corrupt(r, "cannot decode the picture");
    }
    return DASKO_OK;
}

// Reads the strip or row of tiles holding row y into the band.
DaskoResult LoadBand(Reader& r, TiffState& s, uint32_t y) {
    const uint32_t planes = s.separate ? s.spp : 1;
    s.bandFirst = y / s.blockRows * s.blockRows;
    s.bandCount = std::min(s.blockRows, r.info.height - s.bandFirst);
    const uint64_t need = uint64_t{s.bandCount} * s.bandRowBytes;
    for (uint32_t p = 0; p < planes; ++p) {
        uint8_t* plane = s.band.data + p * s.planeBytes;
        if (!s.tiled) {
            uint32_t strip = TIFFComputeStrip(s.tif, s.bandFirst, static_cast<uint16_t>(p));
            tmsize_t got = TIFFReadEncodedStrip(s.tif, strip, plane, static_cast<tmsize_t>(need));
            if (got < 0 || static_cast<uint64_t>(got) < need) {
                return Corrupt(r, "a strip cannot be decoded");
            }
            continue;
        }
        const uint64_t tileRowBytes = s.bandRowBytes / s.tilesAcross;
        for (uint32_t t = 0; t < s.tilesAcross; ++t) {
            tmsize_t got = TIFFReadTile(s.tif, s.tile.data, t * s.tileWidth, s.bandFirst, 0,
                                        static_cast<uint16_t>(p));
            if (got < 0 || static_cast<uint64_t>(got) < tileRowBytes * s.bandCount) {
                return Corrupt(r, "a tile cannot be decoded");
            }
            for (uint32_t row = 0; row < s.bandCount; ++row) {
                std::memcpy(plane + row * s.bandRowBytes + t * tileRowBytes,
                            s.tile.data + row * tileRowBytes, static_cast<size_t>(tileRowBytes));
            }
        }
    }
    return DASKO_OK;
}

// `count` samples of s.bps bits from src into out[i * step], as 8-bit values (16-bit:
// the high byte of the native-order value libtiff hands back).
void Extract(const TiffState& s, const uint8_t* src, size_t count, uint8_t* out, size_t step) {
    if (s.bps == 16) {
        for (size_t i = 0; i < count; ++i) {
            uint16_t v = 0;
            std::memcpy(&v, src + 2 * i, 2);
            out[i * step] = static_cast<uint8_t>(v >> 8);
        }
    } else if (s.bps == 8) {
        for (size_t i = 0; i < count; ++i) {
            out[i * step] = src[i];
        }
    } else {
        const uint32_t perByte = 8u / s.bps, mask = (1u << s.bps) - 1u;
        for (size_t i = 0; i < count; ++i) {
            uint32_t shift = 8u - s.bps * static_cast<uint32_t>(i % perByte + 1);
            out[i * step] = static_cast<uint8_t>((src[i / perByte] >> shift) & mask);
        }
    }
}

void ConvertRow(const Reader& r, const TiffState& s, uint8_t* dst) {
    const size_t width = r.info.width, spp = s.spp;
    const uint8_t* px = s.samples.data;
    switch (s.mode) {
    case TiffRows::Index:
        for (size_t x = 0; x < width; ++x) {
            dst[x] = px[x * spp];
        }
        break;
    case TiffRows::GrayAlpha:
        for (size_t x = 0; x < width; ++x) {
            // The composited gray is its own index in the 256-entry ramp.
            uint8_t g = s.whiteIsZero ? static_cast<uint8_t>(255 - px[x * spp]) : px[x * spp];
            uint8_t a = px[x * spp + s.alphaSample];
            dst[x] = s.premultiplied ? PremultipliedOverWhite(g, a) : OverWhite(g, a);
        }
        break;
    case TiffRows::Rgb:
        for (size_t x = 0; x < width; ++x) {
            std::memcpy(dst + 3 * x, px + x * spp, 3);
        }
        break;
    case TiffRows::Rgba:
        for (size_t x = 0; x < width; ++x) {
            const uint8_t* p = px + x * spp;
            uint8_t a = p[s.alphaSample];
            for (int c = 0; c < 3; ++c) {
                dst[3 * x + c] =
                    s.premultiplied ? PremultipliedOverWhite(p[c], a) : OverWhite(p[c], a);
            }
        }
        break;
    case TiffRows::Cmyk:
        for (size_t x = 0; x < width; ++x) {
            const uint8_t* p = px + x * spp;
            dst[3 * x] = InkToColor(p[0], p[3]);
            dst[3 * x + 1] = InkToColor(p[1], p[3]);
            dst[3 * x + 2] = InkToColor(p[2], p[3]);
        }
        break;
    case TiffRows::Whole:
        break;
    }
}

DaskoResult TiffRowsRead(Reader& r, uint8_t* buffer, size_t stride, uint32_t rows) {
    TiffState& s = *State<TiffState>(r);
    const size_t width = r.info.width;
    for (uint32_t i = 0; i < rows; ++i) {
        const uint32_t y = r.nextRow + i;
        uint8_t* dst = buffer + i * stride;
        if (s.mode == TiffRows::Whole) {
            const uint8_t* src = s.picture.data + size_t{y} * width * 4;
            for (size_t x = 0; x < width; ++x) {
                uint32_t v = 0;
                std::memcpy(&v, src + 4 * x, 4);
                uint8_t a = static_cast<uint8_t>(TIFFGetA(v));
                dst[3 * x] = PremultipliedOverWhite(static_cast<uint8_t>(TIFFGetR(v)), a);
                dst[3 * x + 1] = PremultipliedOverWhite(static_cast<uint8_t>(TIFFGetG(v)), a);
                dst[3 * x + 2] = PremultipliedOverWhite(static_cast<uint8_t>(TIFFGetB(v)), a);
            }
            continue;
        }
        if (s.bandCount == 0 || y < s.bandFirst || y >= s.bandFirst + s.bandCount) {
            DaskoResult res = LoadBand(r, s, y);
            if (res != DASKO_OK) {
                return res;
            }
        }
        const size_t offset = size_t{y - s.bandFirst} * s.bandRowBytes;
        if (s.separate) {
            for (uint32_t p = 0; p < s.spp; ++p) {
                Extract(s, s.band.data + p * s.planeBytes + offset, width, s.samples.data + p,
                        s.spp);
            }
        } else {
            Extract(s, s.band.data + offset, width * s.spp, s.samples.data, 1);
        }
        ConvertRow(r, s, dst);
    }
    return DASKO_OK;
}

void TiffCloseReader(Reader& r) {
    TiffState* s = State<TiffState>(r);
    if (s == nullptr) {
        return;
    }
    if (s->tif != nullptr) {
        TIFFClose(s->tif);
        s->tif = nullptr;
    }
    BlockFree(s->band);
    BlockFree(s->tile);
    BlockFree(s->samples);
    BlockFree(s->picture);
}

} // namespace

const FormatOps kTiffOps = {DASKO_FORMAT_TIFF, TiffOpen, TiffRowsRead, TiffCloseReader};

} // namespace dasko
