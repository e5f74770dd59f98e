// read_webp_windows.cpp: WebP on Windows through the Windows Imaging Component
// (wic_windows.h), when a WebP decoder is installed; without one the source ends
// with the unknown-format code and a message saying so.
//
// Decisions: as the libwebp reader: the size, alpha and animation flags come from
// the file's own chunks (VP8X, VP8 , VP8L); the file size limit and the memory
// budget are the libwebp reader's (webp_layout.h), so both platforms refuse alike. Rows stream from
// the decoder, alpha composited over white; an animation gives its first frame.
#include "reader_internal.h"
#include "webp_layout.h"
#include "wic_windows.h"

#include <cstring>

namespace dasko {
namespace {

struct WebpWicState {
    WicSource wic;
};

uint32_t Le24(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
}

uint32_t Le32(const uint8_t* p) {
    return Le24(p) | uint32_t{p[3]} << 24;
}

struct WebpFeatures {
    uint32_t width, height;
    bool alpha, animation;
};

// The first chunk after the RIFF header states the picture.
DaskoResult ReadFeatures(Reader& r, WebpFeatures& f) {
    uint8_t head[12 + 8 + 10];
    const size_t got = InputRead(r.in, head, sizeof head);
    if (got < 12 + 8 || std::memcmp(head + 8, "WEBP", 4) != 0) {
        return Fail(r, DASKO_ERR_CORRUPT, "WebP: the file ends early");
    }
    const uint8_t* chunk = head + 12;
    const uint8_t* body = chunk + 8;
    const size_t have = got - 20;
    if (std::memcmp(chunk, "VP8X", 4) == 0 && have >= 10) {
        f.alpha = (body[0] & 0x10) != 0;
        f.animation = (body[0] & 0x02) != 0;
        f.width = Le24(body + 4) + 1;
        f.height = Le24(body + 7) + 1;
        return DASKO_OK;
    }
    if (std::memcmp(chunk, "VP8 ", 4) == 0 && have >= 10 && body[3] == 0x9d && body[4] == 0x01 &&
        body[5] == 0x2a) {
        f.width = (uint32_t{body[6]} | uint32_t{body[7]} << 8) & 0x3fff;
        f.height = (uint32_t{body[8]} | uint32_t{body[9]} << 8) & 0x3fff;
        return DASKO_OK;
    }
    if (std::memcmp(chunk, "VP8L", 4) == 0 && have >= 5 && body[0] == 0x2f) {
        const uint32_t bits = Le32(body + 1);
        f.width = (bits & 0x3fff) + 1;
        f.height = ((bits >> 14) & 0x3fff) + 1;
        f.alpha = ((bits >> 28) & 1) != 0;
        return DASKO_OK;
    }
    return Fail(r, DASKO_ERR_CORRUPT, "WebP: bitstream error");
}

DaskoResult WebpOpen(Reader& r) {
    WebpWicState* s = nullptr;
    DaskoResult res = AllocState(r, &s);
    if (res != DASKO_OK) {
        return res;
    }
    res = CheckWebpFileSize(r);
    if (res != DASKO_OK) {
        return res;
    }
    const uint64_t fileBytes = r.in.file != nullptr ? r.in.size : 0;
    WebpFeatures f{};
    res = ReadFeatures(r, f);
    if (res != DASKO_OK) {
        return res;
    }
    res = CheckDimensions(r, f.width, f.height);
    if (res != DASKO_OK) {
        return res;
    }
    DaskoPictureInfo& info = r.info;
    info.width = f.width;
    info.height = f.height;
    SetRowKind(info, DASKO_ROWS_RGB24);
    res = CheckWebpBudget(r, fileBytes, f.alpha, f.animation);
    if (res != DASKO_OK) {
        return res;
    }
    if (!InputSeek(r.in, 0)) {
        return DASKO_ERR_OPEN;
    }
    res = WicOpen(r, s->wic, "WebP");
    if (res == DASKO_OK && (s->wic.width != f.width || s->wic.height != f.height)) {
        res = Fail(r, DASKO_ERR_CORRUPT, "WebP: inconsistent canvas");
    }
    return res;
}

DaskoResult WebpRows(Reader& r, uint8_t* buffer, size_t stride, uint32_t rows) {
    return WicNextRows(r, State<WebpWicState>(r)->wic, "WebP", rows, WicRows::Rgb, 8, buffer,
                       stride);
}

void WebpClose(Reader& r) {
    if (WebpWicState* s = State<WebpWicState>(r)) {
        WicClose(s->wic);
    }
}

} // namespace

const FormatOps kWebpOps = {DASKO_FORMAT_WEBP, WebpOpen, WebpRows, WebpClose};

} // namespace dasko
