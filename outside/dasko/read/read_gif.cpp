// read_gif.cpp: GIF through giflib: the first image, composited onto the logical
// screen.
//
// Decisions: the first image is decoded whole at open (GIF rows may come
// interlaced) into the screen of gif_screen.h, which holds the decisions shared with
// the Windows reader. A file without any image is corrupt; a zero-sized screen is
// empty.
#include "gif_screen.h"
#include "reader_internal.h"

#include <algorithm>
#include <cstring>
#include <gif_lib.h>

namespace dasko {
namespace {

// What GifOpen builds up and GifRows reads from; GifClose releases the decoder and both blocks,
// the screen's and the line's.
struct GifState {
    GifFileType* gif;
    GifScreen screen;
    Block line; // one image line
};

// giflib's input callback. DGifOpen was given the Reader as user data, so it comes back here; a
// short count is passed on as it is, and giflib turns it into a read error.
int GifRead(GifFileType* gif, GifByteType* buf, int length) {
    auto* r = static_cast<Reader*>(gif->UserData);
    return length <= 0 ? 0 : static_cast<int>(InputRead(r->in, buf, static_cast<size_t>(length)));
}

// Only giflib's out-of-memory code becomes a memory error; every other code, a failed read
// included, counts as corrupt data.
DaskoResult GifFailure(Reader& r, int code) {
    DaskoResult res = code == D_GIF_ERR_NOT_ENOUGH_MEM ? DASKO_ERR_NO_MEMORY : DASKO_ERR_CORRUPT;
    const char* text = GifErrorString(code);
    return Fail(r, res, "GIF: %s", text != nullptr ? text : "unknown error");
}

// Skips to the first image descriptor, noting the transparent index of a graphic
// control extension on the way.
DaskoResult FindImage(Reader& r, GifFileType* gif, int* transparent) {
    *transparent = NO_TRANSPARENT_COLOR;
    // Leaves only by a return. Each matching graphic control extension overwrites the index, so
    // the last one before the image counts.
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
            return GifFailure(r, gif->Error);
        }
        // Reading the descriptor fills gif->Image, with any local colour map, and leaves the
        // decoder at the first line, ready for DecodeImage.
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
        // giflib hands over a sub-block with its length in front: ext[0] counts the bytes, the
        // data starts at ext + 1.
        if (code == GRAPHICS_EXT_FUNC_CODE && ext != nullptr && ext[0] >= 4) {
            GraphicsControlBlock gcb{};
            DGifExtensionToGCB(ext[0], ext + 1, &gcb);
            *transparent = gcb.TransparentColor;
        }
        // The remaining sub-blocks must be read up to the terminator (null), or the next record
        // type would be taken from extension data.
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
    *maxIndex = 0;
    // An image without pixels is no error: no line is read and the largest index stays 0.
    if (w == 0 || h == 0) {
        return DASKO_OK;
    }
    // One line: at most 65535 pixels.
    DaskoResult res = BlockAlloc(s.line, w);
    if (res != DASKO_OK) {
        return res;
    }
    // First row and step of the four interlace passes. With h = 10 the lines land on rows 0, 8,
    // then 4, then 2, 6, then 1, 3, 5, 7, 9.
    static constexpr uint32_t kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    uint32_t pass = 0, row = 0;
    for (uint32_t i = 0; i < h; ++i) {
        if (d.Interlace) {
            // A loop, since a low image can leave a pass empty: with h = 3, row 8 moves on to 4
            // (pass 1), still outside, then to 2 (pass 2). The passes cover h rows in total, so
            // pass stays below 4.
            while (row >= h) {
                ++pass;
                row = kStart[pass];
            }
        } else {
            row = i;
        }
        // Lines come in file order, interlaced or not; row only decides where a line is placed.
        if (DGifGetLine(gif, s.line.data, static_cast<int>(w)) == GIF_ERROR) {
            return GifFailure(r, gif->Error);
        }
        GifScreenPlace(r, s.screen, row, s.line.data, maxIndex);
        if (d.Interlace) {
            row += kStep[pass];
        }
    }
    return DASKO_OK;
}

DaskoResult GifOpen(Reader& r) {
    GifState* s = nullptr;
    DaskoResult res = AllocState(r, &s);
    if (res != DASKO_OK) {
        return res;
    }
    int error = 0;
    // This already reads the signature, the screen descriptor and the global colour map. It keeps
    // &r for later reads, and as a failure leaves no decoder to ask, the code comes through error.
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
    // The image's own colour map takes precedence over the screen's.
    const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : s->gif->SColorMap;
    uint8_t colors[256 * 3];
    uint32_t count = 0;
    if (map != nullptr && map->Colors != nullptr) {
        // The clamp keeps the copy inside the 256 entries of colors.
        count = static_cast<uint32_t>(std::clamp(map->ColorCount, 0, 256));
        for (uint32_t i = 0; i < count; ++i) {
            colors[3 * i] = map->Colors[i].Red;
            colors[3 * i + 1] = map->Colors[i].Green;
            colors[3 * i + 2] = map->Colors[i].Blue;
        }
    }
    const GifImage image{d.Left, d.Top, static_cast<uint32_t>(d.Width),
                         static_cast<uint32_t>(d.Height)};
    res = GifScreenPrepare(r, s->screen, image, count > 0 ? colors : nullptr, count);
    if (res != DASKO_OK) {
        return res;
    }
    uint32_t maxIndex = 0;
    res = DecodeImage(r, *s, &maxIndex);
    if (res != DASKO_OK) {
        return res;
    }
    // Must follow DecodeImage, as maxIndex is final only after the last line.
    GifScreenFinish(r, s->screen, transparent, maxIndex);
    return DASKO_OK;
}

// Serves rows from the finished screen; giflib is not called again, so no decoding error can arise
// here.
DaskoResult GifRows(Reader& r, uint8_t* buffer, size_t stride, uint32_t rows) {
    GifScreenRows(r, State<GifState>(r)->screen, buffer, stride, rows);
    return DASKO_OK;
}

// Copes with an open that stopped early: the state or the decoder may be null.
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
    BlockFree(s->screen.screen);
    BlockFree(s->line);
}

} // namespace

const FormatOps kGifOps = {DASKO_FORMAT_GIF, GifOpen, GifRows, GifClose};

} // namespace dasko
