// read_webp.cpp: WebP (lossy, lossless, with alpha, animated) through libwebp.
//
// Decisions:
//  - The file is read whole into one block (a memory source is used in place) and
//    decoded whole at open; rows are handed out from the decoded picture.
//  - Pictures without alpha decode to RGB; with alpha to RGBA, composited over white
//    row by row. An animation gives its first frame on the canvas (transparent where
//    the frame does not cover it, so white after compositing).
//  - The file size limit and the budget: webp_layout.h.
#include "convert.h"
#include "reader_internal.h"
#include "webp_layout.h"

#include <cstring>
#include <webp/decode.h>
#include <webp/demux.h>

namespace dasko {
namespace {

struct WebpState {
    Block file;    // the file's bytes, for file sources
    Block picture; // width * height * channels
    uint32_t channels;
};

DaskoResult StatusResult(Reader& r, VP8StatusCode status) {
    switch (status) {
    case VP8_STATUS_OK:
        return DASKO_OK;
    case VP8_STATUS_OUT_OF_MEMORY:
        return Fail(r, DASKO_ERR_NO_MEMORY, "WebP: out of memory");
    case VP8_STATUS_UNSUPPORTED_FEATURE:
        return Fail(r, DASKO_ERR_UNSUPPORTED, "WebP: unsupported feature");
    case VP8_STATUS_NOT_ENOUGH_DATA:
        return Fail(r, DASKO_ERR_CORRUPT, "WebP: the file ends early");
    default:
        return Fail(r, DASKO_ERR_CORRUPT, "WebP: bitstream error %d", static_cast<int>(status));
    }
}

// The first frame of an animation, as RGBA on its canvas.
DaskoResult DecodeAnimation(Reader& r, WebpState& s, const uint8_t* data, size_t size) {
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        return Fail(r, DASKO_ERR_UNSUPPORTED, "WebP: demux library version mismatch");
    }
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    WebPData webpData{data, size};
    WebPAnimDecoder* dec = WebPAnimDecoderNew(&webpData, &options);
    if (dec == nullptr) {
        return Fail(r, DASKO_ERR_CORRUPT, "WebP: cannot read the animation");
    }
    WebPAnimInfo anim{};
    uint8_t* frame = nullptr;
    int timestamp = 0;
    DaskoResult res = DASKO_OK;
    if (!WebPAnimDecoderGetInfo(dec, &anim) || anim.canvas_width != r.info.width ||
        anim.canvas_height != r.info.height) {
        res = Fail(r, DASKO_ERR_CORRUPT, "WebP: inconsistent canvas");
    } else if (!WebPAnimDecoderGetNext(dec, &frame, &timestamp) || frame == nullptr) {
        res = Fail(r, DASKO_ERR_CORRUPT, "WebP: cannot decode the first frame");
    } else {
        std::memcpy(s.picture.data, frame, s.picture.size);
    }
    WebPAnimDecoderDelete(dec);
    return res;
}

DaskoResult WebpOpen(Reader& r) {
    WebpState* s = nullptr;
    DaskoResult res = AllocState(r, &s);
    if (res != DASKO_OK) {
        return res;
    }
    const uint8_t* data = r.in.data;
    size_t size = static_cast<size_t>(r.in.size);
    if (r.in.file != nullptr) {
        res = CheckWebpFileSize(r);
        if (res != DASKO_OK) {
            return res;
        }
        // The file's bytes: bounded by CheckWebpFileSize.
        res = BlockAlloc(s->file, r.in.size);
        if (res != DASKO_OK) {
            return res;
        }
        if (InputRead(r.in, s->file.data, s->file.size) != s->file.size) {
            return Fail(r, DASKO_ERR_CORRUPT, "WebP: the file cannot be read");
        }
        data = s->file.data;
        size = s->file.size;
    }
    WebPBitstreamFeatures features{};
    res = StatusResult(r, WebPGetFeatures(data, size, &features));
    if (res != DASKO_OK) {
        return res;
    }
    res = CheckDimensions(r, static_cast<uint32_t>(features.width),
                          static_cast<uint32_t>(features.height));
    if (res != DASKO_OK) {
        return res;
    }
    DaskoPictureInfo& info = r.info;
    info.width = static_cast<uint32_t>(features.width);
    info.height = static_cast<uint32_t>(features.height);
    SetRowKind(info, DASKO_ROWS_RGB24);
    s->channels = features.has_alpha || features.has_animation ? 4 : 3;
    uint64_t bytes = 0;
    // The decoded picture: bounded by the dimension check, at most 4 bytes a pixel.
    if (!MulSize3(info.width, info.height, s->channels, &bytes)) {
        return DASKO_ERR_TOO_LARGE;
    }
    res = CheckWebpBudget(r, s->file.size, features.has_alpha != 0, features.has_animation != 0);
    if (res != DASKO_OK) {
        return res;
    }
    res = BlockAlloc(s->picture, bytes);
    if (res != DASKO_OK) {
        return res;
    }
    if (features.has_animation) {
        return DecodeAnimation(r, *s, data, size);
    }
    const int stride = static_cast<int>(info.width * s->channels);
    uint8_t* out = s->channels == 4
                       ? WebPDecodeRGBAInto(data, size, s->picture.data, s->picture.size, stride)
                       : WebPDecodeRGBInto(data, size, s->picture.data, s->picture.size, stride);
    if (out == nullptr) {
        return Fail(r, DASKO_ERR_CORRUPT, "WebP: the picture cannot be decoded");
    }
    return DASKO_OK;
}

DaskoResult WebpRows(Reader& r, uint8_t* buffer, size_t stride, uint32_t rows) {
    WebpState& s = *State<WebpState>(r);
    const size_t width = r.info.width, rowBytes = width * s.channels;
    for (uint32_t i = 0; i < rows; ++i) {
        const uint8_t* src = s.picture.data + size_t{r.nextRow + i} * rowBytes;
        if (s.channels == 4) {
            RgbaToRgb(src, buffer + i * stride, width, false);
        } else {
            std::memcpy(buffer + i * stride, src, rowBytes);
        }
    }
    return DASKO_OK;
}

void WebpClose(Reader& r) {
    if (WebpState* s = State<WebpState>(r)) {
        BlockFree(s->file);
        BlockFree(s->picture);
    }
}

} // namespace

const FormatOps kWebpOps = {DASKO_FORMAT_WEBP, WebpOpen, WebpRows, WebpClose};

} // namespace dasko
