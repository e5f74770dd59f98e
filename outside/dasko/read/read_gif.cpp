// read_gif.cpp: GIF through giflib: the first image, composited onto the logical
// screen.
//
// Decisions:
//  - The first image is decoded whole at open (GIF rows may come interlaced) into a
//    screen-sized block of indices; the screen outside the image is white, and so is
//    the transparent index of the image's graphic control extension.
//  - The palette is the image's local colour map, else the global one, else a
//    256-entry gray ramp. It grows (gray entries i, i, i) to cover the largest index
//    used.
//  - The white of the uncovered screen is the transparent entry when there is one,
//    else an appended white entry, else an existing pure white entry; when none is
//    possible the rows are delivered as RGB.
//  - Images reaching beyond the screen are clipped to it. A file without any image is
//    corrupt; a zero-sized screen is empty.
#include "reader_internal.h"

#include <algorithm>
#include <cstring>
#include <gif_lib.h>

namespace dasko {
namespace {

struct GifState {
    GifFileType* gif;
    Block screen;    // width * height indices
    Block line;      // one image line
    uint32_t colors; // palette entries before any padding
    bool rgb;        // rows expanded through the palette
    uint8_t palette[256 * 3];
};

int GifRead(GifFileType* gif, GifByteType* buf, int length) {
    auto* r = static_cast<Reader*>(gif->UserData);
    return length <= 0 ? 0 : static_cast<int>(InputRead(r->in, buf, static_cast<size_t>(length)));
}

DaskoResult GifFailure(Reader& r, int code) {
    DaskoResult res = code == D_GIF_ERR_NOT_ENOUGH_MEM ? DASKO_ERR_NO_MEMORY : DASKO_ERR_CORRUPT;
    const char* text = GifErrorString(code);
    return Fail(r, res, "GIF: %s", text != nullptr ? text : "unknown error");
}

uint32_t BitsFor(uint32_t entries) {
    return entries <= 2 ? 1 : entries <= 4 ? 2 : entries <= 16 ? 4 : 8;
}

// Skips to the first image descriptor, noting the transparent index of a graphic
// control extension on the way.
DaskoResult FindImage(Reader& r, GifFileType* gif, int* transparent) {
    *transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            return GifFailure(r, gif->Error);
        }
        if (type == IMAGE_DESC_RECORD_TYPE) {
            return DGifGetImageDesc(gif) == GIF_ERROR ? GifFailure(r, gif->Error) : DASKO_OK;
        }
        if (type == TERMINATE_RECORD_TYPE) {
            return Fail(r, DASKO_ERR_CORRUPT, "GIF: the file holds no image");
        }
        if (type != EXTENSION_RECORD_TYPE) {
            return Fail(r, DASKO_ERR_CORRUPT, "GIF: unexpected record");
        }
        int code = 0;
        GifByteType* ext = nullptr;
        if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) {
            return GifFailure(r, gif->Error);
        }
        if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4) {
            GraphicsControlBlock gcb{};
            DGifExtensionToGCB(ext[0], ext + 1, &gcb);
            *transparent = gcb.TransparentColor;
        }
        while (ext != nullptr) {
            if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) {
                return GifFailure(r, gif->Error);
            }
        }
    }
}

// Decodes the image's lines into the screen, clipped; returns the largest index.
DaskoResult DecodeImage(Reader& r, GifState& s, uint32_t* maxIndex) {
    GifFileType* gif = s.gif;
    const GifImageDesc& d = gif->Image;
    const auto w = static_cast<uint32_t>(d.Width), h = static_cast<uint32_t>(d.Height);
    const int64_t left = d.Left, top = d.Top;
    *maxIndex = 0;
    if (w == 0 || h == 0) {
        return DASKO_OK;
    }
    // One line: at most 65535 pixels.
    DaskoResult res = BlockAlloc(s.line, w);
    if (res != DASKO_OK) {
        return res;
    }
    static constexpr uint32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    uint32_t pass = 0, row = 0;
    for (uint32_t i = 0; i < h; ++i) {
        if (d.Interlace) {
            while (row >= h) {
                ++pass;
                row = kStart[pass];
            }
        } else {
            row = i;
        }
        if (DGifGetLine(gif, s.line.data, static_cast<int>(w)) == GIF_ERROR) {
            return GifFailure(r, gif->Error);
        }
        for (uint32_t x = 0; x < w; ++x) {
            if (s.line.data[x] > *maxIndex) {
                *maxIndex = s.line.data[x];
            }
        }
        const int64_t y = top + row;
        if (y < r.info.height && left < r.info.width) {
            const int64_t n = std::min<int64_t>(w, r.info.width - left);
            std::memcpy(s.screen.data + static_cast<size_t>(y) * r.info.width +
                            static_cast<size_t>(left),
                        s.line.data, static_cast<size_t>(n));
        }
        if (d.Interlace) {
            row += kStep[pass];
        }
    }
    return DASKO_OK;
}

bool Inside(const GifImageDesc& d, int64_t x, int64_t y) {
    return x >= d.Left && y >= d.Top && x < int64_t{d.Left} + d.Width &&
           y < int64_t{d.Top} + d.Height;
}

// Sets the screen pixels that the image does not cover to `background`.
void FillUncovered(const DaskoPictureInfo& info, const GifImageDesc& d, uint8_t* screen,
                   uint8_t background) {
    for (uint32_t y = 0; y < info.height; ++y) {
        uint8_t* row = screen + size_t{y} * info.width;
        for (uint32_t x = 0; x < info.width; ++x) {
            if (!Inside(d, x, y)) {
                row[x] = background;
            }
        }
    }
}

DaskoResult GifOpen(Reader& r) {
    GifState* s = nullptr;
    DaskoResult res = AllocState(r, &s);
    if (res != DASKO_OK) {
        return res;
    }
    int error = 0;
    s->gif = DGifOpen(&r, GifRead, &error);
    if (s->gif == nullptr) {
        return GifFailure(r, error);
    }
    DaskoPictureInfo& info = r.info;
    res = CheckDimensions(r, static_cast<uint32_t>(s->gif->SWidth),
                          static_cast<uint32_t>(s->gif->SHeight));
    if (res != DASKO_OK) {
        return res;
    }
    info.width = static_cast<uint32_t>(s->gif->SWidth);
    info.height = static_cast<uint32_t>(s->gif->SHeight);
    int transparent = NO_TRANSPARENT_COLOR;
    res = FindImage(r, s->gif, &transparent);
    if (res != DASKO_OK) {
        return res;
    }
    const GifImageDesc& d = s->gif->Image;
    // An image far larger than the screen would be decoded only to be clipped: refuse
    // it by the same limits.
    if (d.Width > 0 && d.Height > 0) {
        res = CheckDimensions(r, static_cast<uint32_t>(d.Width), static_cast<uint32_t>(d.Height));
        if (res != DASKO_OK) {
            return res;
        }
    }
    const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : s->gif->SColorMap;
    for (uint32_t i = 0; i < 256; ++i) {
        std::memset(s->palette + 3 * i, static_cast<int>(i), 3);
    }
    if (map != nullptr && map->Colors != nullptr) {
        s->colors = static_cast<uint32_t>(std::min(map->ColorCount, 256));
        for (uint32_t i = 0; i < s->colors; ++i) {
            s->palette[3 * i] = map->Colors[i].Red;
            s->palette[3 * i + 1] = map->Colors[i].Green;
            s->palette[3 * i + 2] = map->Colors[i].Blue;
        }
    } else {
        s->colors = 256;
    }
    const bool covers = d.Left == 0 && d.Top == 0 && static_cast<uint32_t>(d.Width) >= info.width &&
                        static_cast<uint32_t>(d.Height) >= info.height;
    // The screen: bounded by the dimension check, one byte a pixel. Rows are indices,
    // or RGB when an image that does not cover the screen leaves no white index.
    res =
        CheckBudget(r, uint64_t{info.width} * (covers ? 1 : 3), uint64_t{info.width} * info.height);
    if (res != DASKO_OK) {
        return res;
    }
    res = BlockAlloc(s->screen, uint64_t{info.width} * info.height);
    if (res != DASKO_OK) {
        return res;
    }
    uint32_t maxIndex = 0;
    res = DecodeImage(r, *s, &maxIndex);
    if (res != DASKO_OK) {
        return res;
    }
    const bool hasTransparent = transparent >= 0 && transparent < 256;
    uint32_t entries = std::max(s->colors, maxIndex + 1);
    if (hasTransparent) {
        entries = std::max(entries, static_cast<uint32_t>(transparent) + 1);
        std::memset(s->palette + 3 * transparent, 255, 3);
    }
    if (!covers) {
        int background = hasTransparent ? transparent : -1;
        if (background < 0 && entries < 256) {
            background = static_cast<int>(entries++);
            std::memset(s->palette + 3 * background, 255, 3);
        }
        for (uint32_t i = 0; i < 256 && background < 0; ++i) {
            const uint8_t* c = s->palette + 3 * i;
            if (c[0] == 255 && c[1] == 255 && c[2] == 255) {
                background = static_cast<int>(i);
            }
        }
        s->rgb = background < 0; // no index can be white: rows expand to RGB
        if (!s->rgb) {
            FillUncovered(r.info, d, s->screen.data, static_cast<uint8_t>(background));
        }
    }
    std::memcpy(info.palette, s->palette, sizeof info.palette);
    if (s->rgb) {
        SetRowKind(info, DASKO_ROWS_RGB24);
    } else {
        SetRowKind(info, DASKO_ROWS_INDEX8);
        info.paletteSize = std::max(entries, 2u);
        info.sourceBits = BitsFor(info.paletteSize);
    }
    return DASKO_OK;
}

DaskoResult GifRows(Reader& r, uint8_t* buffer, size_t stride, uint32_t rows) {
    GifState& s = *State<GifState>(r);
    const size_t width = r.info.width;
    for (uint32_t i = 0; i < rows; ++i) {
        const uint32_t y = r.nextRow + i;
        const uint8_t* src = s.screen.data + size_t{y} * width;
        uint8_t* dst = buffer + i * stride;
        if (!s.rgb) {
            std::memcpy(dst, src, width);
            continue;
        }
        for (size_t x = 0; x < width; ++x, dst += 3) {
            if (!Inside(s.gif->Image, static_cast<int64_t>(x), y)) {
                std::memset(dst, 255, 3);
            } else {
                std::memcpy(dst, s.palette + 3 * src[x], 3);
            }
        }
    }
    return DASKO_OK;
}

void GifClose(Reader& r) {
    GifState* s = State<GifState>(r);
    if (s == nullptr) {
        return;
    }
    if (s->gif != nullptr) {
        int error = 0;
        DGifCloseFile(s->gif, &error);
        s->gif = nullptr;
    }
    BlockFree(s->screen);
    BlockFree(s->line);
}

} // namespace

const FormatOps kGifOps = {DASKO_FORMAT_GIF, GifOpen, GifRows, GifClose};

} // namespace dasko
