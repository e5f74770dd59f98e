// read_png.cpp: PNG through libpng.
//
// Decisions:
//  - Palette images stay indexed, widened to a byte a pixel; the palette is padded
//    with gray entries (i, i, i) to 2^depth entries so that every index the file can
//    hold has one, and
//    tRNS alphas are composited into the entries over white.
//  - Gray images stay indexed over a ramp of 2^depth entries (16-bit: 256, the high
//    byte); a tRNS gray value turns its ramp entry white. For 16-bit gray the tRNS
//    value is matched on all 16 bits first (expanded to alpha), then composited.
//  - Gray with alpha is composited and indexes the 256-entry ramp; RGB with tRNS or
//    alpha is composited to RGB. Gamma and colour chunks are not applied.
//  - Non-interlaced images stream row by row; interlaced ones are decoded whole into
//    one block (bounded by the dimension check) and handed out from there.
//  - libpng errors longjmp back into this file only; the width and height limits of
//    libpng are lifted so that our own limits decide. Ancillary chunks other than
//    tRNS and pHYs are skipped without being read (none of them changes the rows).
#include "convert.h"
#include "png_layout.h"
#include "reader_internal.h"

#include <csetjmp>
#include <cstring>
#include <png.h>

namespace dasko {
namespace {

struct PngState {
    png_structp png;
    png_infop pngInfo;
    PngRows mode;
    uint32_t channels;   // of a decoded row
    size_t decodedBytes; // width * channels
    bool interlaced;
    int passes;
    Block row;     // one decoded row when it needs converting
    Block picture; // interlaced images, whole
};

void PngError(png_structp png, png_const_charp message) {
    auto* r = static_cast<Reader*>(png_get_error_ptr(png));
    std::snprintf(r->message, sizeof r->message, "PNG: %s", message);
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep data, size_t length) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (InputRead(r->in, data, length) != length) {
        png_error(png, "the file ends early");
    }
}

DaskoResult ErrorResult(const Reader& r) {
    return std::strstr(r.message, "memory") != nullptr ? DASKO_ERR_NO_MEMORY : DASKO_ERR_CORRUPT;
}

void ConvertRow(const PngState& s, const uint8_t* src, uint8_t* dst, size_t width) {
    switch (s.mode) {
    case PngRows::Index:
        std::memcpy(dst, src, width);
        break;
    case PngRows::GrayAlpha:
        GrayAlphaToGray(src, dst, width, false);
        break;
    case PngRows::Rgb:
        std::memcpy(dst, src, width * 3);
        break;
    case PngRows::Rgba:
        RgbaToRgb(src, dst, width, false);
        break;
    }
}

// The facts of the header chunks, the rows they give, and the transforms for them.
void ChooseRows(png_structp png, png_infop pi, PngState& s, DaskoPictureInfo& info) {
    PngFacts f{};
    f.colorType = static_cast<uint32_t>(png_get_color_type(png, pi));
    f.depth = static_cast<uint32_t>(png_get_bit_depth(png, pi));
    f.trns = png_get_valid(png, pi, PNG_INFO_tRNS) != 0;
    png_colorp plte = nullptr;
    int count = 0;
    if (png_get_PLTE(png, pi, &plte, &count) != 0) {
        f.colors = count < 0 ? 0 : count > 256 ? 256 : static_cast<uint32_t>(count);
        for (uint32_t i = 0; i < f.colors; ++i) {
            f.plte[3 * i] = plte[i].red;
            f.plte[3 * i + 1] = plte[i].green;
            f.plte[3 * i + 2] = plte[i].blue;
        }
    }
    png_bytep alpha = nullptr;
    int alphas = 0;
    png_color_16p key = nullptr;
    f.keyGray = 0x10000;
    if (f.trns && png_get_tRNS(png, pi, &alpha, &alphas, &key) != 0) {
        f.alphas = alpha == nullptr || alphas < 0 ? 0
                   : alphas > 256                 ? 256
                                                  : static_cast<uint32_t>(alphas);
        if (f.alphas > 0) {
            std::memcpy(f.alpha, alpha, f.alphas);
        }
        if (key != nullptr) {
            f.keyGray = key->gray;
        }
    }
    s.mode = ChoosePngRows(f, info);
    if (f.depth == 16) {
        png_set_strip_16(png);
    }
    if (f.depth < 8) {
        png_set_packing(png);
    }
    if (f.trns && (s.mode == PngRows::GrayAlpha || s.mode == PngRows::Rgba)) {
        png_set_tRNS_to_alpha(png);
    }
    s.channels = PngChannels(s.mode);
}

DaskoResult PngOpen(Reader& r) {
    DaskoResult res = CheckPngHeader(r);
    if (res != DASKO_OK) {
        return res;
    }
    PngState* s = nullptr;
    res = AllocState(r, &s);
    if (res != DASKO_OK) {
        return res;
    }
    s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &r, PngError, PngWarning);
    if (s->png == nullptr) {
        return DASKO_ERR_NO_MEMORY;
    }
    s->pngInfo = png_create_info_struct(s->png);
    if (s->pngInfo == nullptr) {
        return DASKO_ERR_NO_MEMORY;
    }
    if (setjmp(png_jmpbuf(s->png))) {
        return ErrorResult(r);
    }
    png_set_read_fn(s->png, &r, PngRead);
    png_set_user_limits(s->png, 0x7fffffff, 0x7fffffff);
    // Ancillary chunks that we do not use are skipped unread: libpng would otherwise
    // allocate the length a chunk claims (up to 2 GiB) before finding the file short.
    static constexpr png_byte kSkipped[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0"
                                           "pCAL\0sCAL\0sBIT\0sPLT\0sRGB\0sTER\0tEXt\0tIME\0zTXt";
    png_set_keep_unknown_chunks(s->png, PNG_HANDLE_CHUNK_NEVER, kSkipped, sizeof kSkipped / 5);
    png_set_chunk_malloc_max(s->png, size_t{8} << 20);
    png_read_info(s->png, s->pngInfo);
    DaskoPictureInfo& info = r.info;
    info.width = png_get_image_width(s->png, s->pngInfo);
    info.height = png_get_image_height(s->png, s->pngInfo);
    res = CheckDimensions(r, info.width, info.height);
    if (res != DASKO_OK) {
        return res;
    }
    ChooseRows(s->png, s->pngInfo, *s, info);
    s->interlaced = png_get_interlace_type(s->png, s->pngInfo) != PNG_INTERLACE_NONE;
    s->passes = png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->pngInfo);
    s->decodedBytes = size_t{info.width} * s->channels;
    if (png_get_rowbytes(s->png, s->pngInfo) != s->decodedBytes) {
        return Fail(r, DASKO_ERR_UNSUPPORTED, "PNG: unexpected row layout");
    }
    png_uint_32 xppm = 0, yppm = 0;
    int unit = 0;
    if (png_get_pHYs(s->png, s->pngInfo, &xppm, &yppm, &unit) != 0) {
        SetPngResolution(info, xppm, yppm, static_cast<uint32_t>(unit));
    }
    // Interlaced pictures are decoded whole; others hold one decoded row.
    res = CheckBudget(r, info.rowBytes,
                      uint64_t{s->decodedBytes} * (s->interlaced ? info.height : 1));
    if (res != DASKO_OK) {
        return res;
    }
    // One decoded row: width <= side limit, at most 4 bytes a pixel.
    bool direct = s->mode == PngRows::Index || s->mode == PngRows::Rgb;
    if (!direct && !s->interlaced) {
        return BlockAlloc(s->row, s->decodedBytes);
    }
    return DASKO_OK;
}

// Decodes an interlaced image whole into s.picture.
DaskoResult DecodeWhole(Reader& r, PngState& s) {
    uint64_t bytes = 0;
    // Bounded by the pixel limit times at most 4 channels.
    if (!MulSize(s.decodedBytes, r.info.height, &bytes)) {
        return DASKO_ERR_TOO_LARGE;
    }
    DaskoResult res = BlockAlloc(s.picture, bytes);
    if (res != DASKO_OK) {
        return res;
    }
    if (setjmp(png_jmpbuf(s.png))) {
        return ErrorResult(r);
    }
    for (int pass = 0; pass < s.passes; ++pass) {
        for (uint32_t y = 0; y < r.info.height; ++y) {
            png_read_row(s.png, s.picture.data + size_t{y} * s.decodedBytes, nullptr);
        }
    }
    return DASKO_OK;
}

DaskoResult PngRowsRead(Reader& r, uint8_t* buffer, size_t stride, uint32_t rows) {
    PngState& s = *State<PngState>(r);
    const size_t width = r.info.width;
    if (s.interlaced) {
        if (s.picture.handle == 0) {
            DaskoResult res = DecodeWhole(r, s);
            if (res != DASKO_OK) {
                return res;
            }
        }
        for (uint32_t y = 0; y < rows; ++y) {
            const uint8_t* src = s.picture.data + size_t{r.nextRow + y} * s.decodedBytes;
            ConvertRow(s, src, buffer + y * stride, width);
        }
        return DASKO_OK;
    }
    if (setjmp(png_jmpbuf(s.png))) {
        return ErrorResult(r);
    }
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* dst = buffer + y * stride;
        if (s.row.handle == 0) {
            png_read_row(s.png, dst, nullptr);
        } else {
            png_read_row(s.png, s.row.data, nullptr);
            ConvertRow(s, s.row.data, dst, width);
        }
    }
    return DASKO_OK;
}

void PngClose(Reader& r) {
    PngState* s = State<PngState>(r);
    if (s == nullptr) {
        return;
    }
    if (s->png != nullptr) {
        png_destroy_read_struct(&s->png, s->pngInfo != nullptr ? &s->pngInfo : nullptr, nullptr);
    }
    BlockFree(s->row);
    BlockFree(s->picture);
}

} // namespace

const FormatOps kPngOps = {DASKO_FORMAT_PNG, PngOpen, PngRowsRead, PngClose};

} // namespace dasko
