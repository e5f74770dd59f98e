// read_gif_windows.cpp: GIF on Windows: the blocks up to the first image read here,
// the image's indices decoded by the Windows Imaging Component (wic_windows.h) and
// placed on the screen of gif_screen.h, as the giflib reader does.
//
// Decisions: as the giflib reader: the screen size, the colour maps and the
// transparent index of a graphic control extension before the first image come from
// the file; a file without any image is corrupt; a zero-sized screen is empty.
#include "gif_screen.h"
#include "reader_internal.h"
#include "wic_windows.h"

#include <cstring>

namespace dasko {
namespace {

constexpr uint32_t kLines = 16; // image lines decoded at a time

struct GifWicState {
    WicSource wic;
    GifScreen screen;
    Block lines;
};

uint32_t Le16(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8;
}

DaskoResult Short(Reader& r) {
    return Fail(r, DASKO_ERR_CORRUPT, "GIF: the file ends early");
}

// Reads a colour table of 2^(size+1) entries.
bool ReadTable(Reader& r, uint32_t flags, uint8_t* table, uint32_t* count) {
    *count = 2u << (flags & 7u);
    return InputRead(r.in, table, size_t{*count} * 3) == size_t{*count} * 3;
}

// Skips data sub-blocks; `first` receives the first one (up to 255 bytes).
bool SkipBlocks(Reader& r, uint8_t* first, uint32_t* firstSize) {
    *firstSize = 0;
    for (bool isFirst = true;; isFirst = false) {
        uint8_t n = 0;
        if (InputRead(r.in, &n, 1) != 1) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        uint8_t block[255];
        if (InputRead(r.in, block, n) != n) {
            return false;
        }
        if (isFirst) {
            std::memcpy(first, block, n);
            *firstSize = n;
        }
    }
}

DaskoResult GifOpen(Reader& r) {
    GifWicState* s = nullptr;
    DaskoResult res = AllocState(r, &s);
    if (res != DASKO_OK) {
        return res;
    }
    uint8_t head[13];
    if (InputRead(r.in, head, sizeof head) != sizeof head) {
        return Short(r);
    }
    DaskoPictureInfo& info = r.info;
    res = CheckDimensions(r, Le16(head + 6), Le16(head + 8));
    if (res != DASKO_OK) {
        return res;
    }
    info.width = Le16(head + 6);
    info.height = Le16(head + 8);
    uint8_t global[256 * 3], local[256 * 3];
    uint32_t globalCount = 0, localCount = 0;
    if ((head[10] & 0x80) != 0 && !ReadTable(r, head[10], global, &globalCount)) {
        return Short(r);
    }
    int transparent = -1;
    uint8_t desc[9];
    for (;;) {
        uint8_t type = 0;
        if (InputRead(r.in, &type, 1) != 1) {
            return Short(r);
        }
        if (type == 0x2C) {
            if (InputRead(r.in, desc, sizeof desc) != sizeof desc) {
                return Short(r);
            }
            break;
        }
        if (type == 0x3B) {
            return Fail(r, DASKO_ERR_CORRUPT, "GIF: the file holds no image");
        }
        if (type != 0x21) {
            return Fail(r, DASKO_ERR_CORRUPT, "GIF: unexpected record");
        }
        uint8_t label = 0, first[255];
        uint32_t firstSize = 0;
        if (InputRead(r.in, &label, 1) != 1 || !SkipBlocks(r, first, &firstSize)) {
            return Short(r);
        }
        if (label == 0xF9 && firstSize >= 4) {
            transparent = (first[0] & 1) != 0 ? first[3] : -1;
        }
    }
    if ((desc[8] & 0x80) != 0 && !ReadTable(r, desc[8], local, &localCount)) {
        return Short(r);
    }
    // The image data's first byte, its code size, as giflib reads it with the
    // descriptor (and refuses above 8 bits).
    uint8_t codeSize = 0;
    if (InputRead(r.in, &codeSize, 1) != 1) {
        return Short(r);
    }
    if (codeSize > 8) {
        return Fail(r, DASKO_ERR_CORRUPT, "GIF: invalid code size %u", codeSize);
    }
    const GifImage image{Le16(desc), Le16(desc + 2), Le16(desc + 4), Le16(desc + 6)};
    const uint8_t* map = localCount > 0 ? local : globalCount > 0 ? global : nullptr;
    res = GifScreenPrepare(r, s->screen, image, map, localCount > 0 ? localCount : globalCount);
    if (res != DASKO_OK) {
        return res;
    }
    uint32_t maxIndex = 0;
    if (image.width > 0 && image.height > 0) {
        if (!InputSeek(r.in, 0)) {
            return DASKO_ERR_OPEN;
        }
        res = WicOpen(r, s->wic, "GIF");
        if (res != DASKO_OK) {
            return res;
        }
        if (s->wic.width != image.width || s->wic.height != image.height ||
            s->wic.layout != WicLayout::Packed) {
            return Fail(r, DASKO_ERR_UNSUPPORTED, "GIF: unexpected frame layout");
        }
        // kLines image lines: at most 65535 pixels each.
        res = BlockAlloc(s->lines, uint64_t{image.width} * kLines);
        for (uint32_t y = 0; res == DASKO_OK && y < image.height; y += kLines) {
            const uint32_t n = image.height - y < kLines ? image.height - y : kLines;
            res =
                WicReadRows(r, s->wic, "GIF", y, n, WicRows::Value, 8, s->lines.data, image.width);
            for (uint32_t i = 0; res == DASKO_OK && i < n; ++i) {
                GifScreenPlace(r, s->screen, y + i, s->lines.data + size_t{i} * image.width,
                               &maxIndex);
            }
        }
        if (res != DASKO_OK) {
            return res;
        }
    }
    GifScreenFinish(r, s->screen, transparent, maxIndex);
    return DASKO_OK;
}

DaskoResult GifRows(Reader& r, uint8_t* buffer, size_t stride, uint32_t rows) {
    GifScreenRows(r, State<GifWicState>(r)->screen, buffer, stride, rows);
    return DASKO_OK;
}

void GifClose(Reader& r) {
    if (GifWicState* s = State<GifWicState>(r)) {
        WicClose(s->wic);
        BlockFree(s->screen.screen);
        BlockFree(s->lines);
    }
}

} // namespace

const FormatOps kGifOps = {DASKO_FORMAT_GIF, GifOpen, GifRows, GifClose};

} // namespace dasko
