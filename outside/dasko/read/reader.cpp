// reader.cpp: the readers' C interface: open (file or memory), rows, close, the
// result texts. It sniffs the format, picks the format's handlers from a table,
// clips row requests to the picture and keeps the first failure sticky. No
// exception leaves these functions.
#include "reader_internal.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace dasko {
namespace {

// The raster formats' handlers; WMF and unknown sources have none.
constexpr std::array<const FormatOps*, 7> kFormats = {&kPngOps,  &kJpegOps, &kGifOps, &kTiffOps,
                                                      &kWebpOps, &kPnmOps,  &kBmpOps};

// Linear search of the table. A null result is what makes OpenInput report the unknown-format
// code.
const FormatOps* FindOps(DaskoFormat format) {
    for (const FormatOps* ops : kFormats) {
        if (ops->format == format) {
            return ops;
        }
    }
    return nullptr;
}

// Starts from the defaults and lets a non-zero field of the caller replace each one, so a caller
// can fill in one limit and leave the others at 0.
DaskoLimits EffectiveLimits(const DaskoLimits* limits) {
    DaskoLimits l{DASKO_DEFAULT_MAX_PIXELS, DASKO_DEFAULT_MAX_SIDE, 0, 0, DASKO_DEFAULT_MAX_BYTES};
    if (limits != nullptr) {
        // Zero has its own meaning for these two (no scaling), so they are copied without the test
        // the other fields get.
        l.minWidth = limits->minWidth;
        l.minHeight = limits->minHeight;
        if (limits->maxBytes != 0) {
            l.maxBytes = limits->maxBytes;
        }
        if (limits->maxPixels != 0) {
            l.maxPixels = limits->maxPixels;
        }
        if (limits->maxSide != 0) {
            l.maxSide = limits->maxSide;
        }
    }
    // The cap binds an explicit request too: a maxSide of 0xFFFFFFFF becomes 1 << 30. At that
    // width an RGB24 row is 3221225472 bytes, which still fits the 32-bit rowBytes.
    if (l.maxSide > kMaxSideCap) {
        l.maxSide = kMaxSideCap;
    }
    return l;
}

// Serves both a failed open and DaskoClose, so it must cope with a reader that is only partly set
// up.
void FreeReader(Reader* r) {
    if (r == nullptr) {
        return;
    }
    // The close handler goes first because it finds its handles in r->state, which is freed next.
    // ops is null when no format matched.
    if (r->ops != nullptr) {
        r->ops->close(*r);
    }
    BlockFree(r->state);
    BlockFree(r->turn.picture);
    if (r->in.file != nullptr) {
        std::fclose(r->in.file);
    }
    // The reader lives inside the block being released, so its handle is copied out before the
    // unlock; r must not be touched after that.
    HGLOBAL self = r->self;
    GlobalUnlock(self);
    GlobalFree(self);
}

// Sniffs the source, runs the format's open; frees the reader on failure.
DaskoResult OpenInput(const Input& in, const DaskoLimits* limits, DaskoReader** reader,
                      DaskoPictureInfo* info) {
    // GHND gives movable, zero-filled memory. Only self, in and limits are set below; ops, state,
    // nextRow, failure and message are expected to start at zero.
    HGLOBAL h = GlobalAlloc(GHND, sizeof(DaskoReader));
    void* p = h != 0 ? GlobalLock(h) : nullptr;
    if (p == nullptr) {
        if (h != 0) {
            GlobalFree(h);
        }
        // The open file already belongs to this function, and with no reader to hand it to
        // FreeReader, it is closed here.
        if (in.file != nullptr) {
            std::fclose(in.file);
        }
        return DASKO_ERR_NO_MEMORY;
    }
    auto* r = new (p) DaskoReader;
    r->self = h;
    r->in = in;
    r->limits = EffectiveLimits(limits);

    uint8_t head[16] = {};
    size_t got = InputRead(r->in, head, sizeof head);
    // got is passed rather than 16, so the zero padding after a short source does not count as its
    // content.
    DaskoFormat format = DaskoSniff(head, got);
    DaskoResult res = DASKO_OK;
    if (format == DASKO_FORMAT_WMF) {
        // Tested before the table lookup, which has no metafile entry and would turn this into the
        // unknown-format code.
        res = DASKO_ERR_METAFILE;
    } else if ((r->ops = FindOps(format)) == nullptr) {
        res = DASKO_ERR_UNKNOWN_FORMAT;
    } else if (!InputSeek(r->in, 0)) {
        // Sniffing consumed up to 16 bytes, and the format's open expects to read from the start.
        res = DASKO_ERR_OPEN;
    } else {
        r->info.format = format;
        res = r->ops->open(*r);
    }
    if (res != DASKO_OK) {
        // The message can be longer than detail: one of 200 characters is cut to 159 plus the
        // terminator. The copy must precede FreeReader, since the message is part of the reader's
        // block.
        size_t n = std::min(std::strlen(r->message), sizeof info->detail - 1);
        std::memcpy(info->detail, r->message, n);
        info->detail[n] = '\0';
        FreeReader(r);
        return res;
    }
    *info = r->info;
    *reader = r;
    return DASKO_OK;
}

} // namespace
} // namespace dasko

using namespace dasko;

extern "C" DaskoResult DaskoSniffFile(const char* path, DaskoFormat* format) {
    if (format == nullptr) {
        return DASKO_ERR_ARGUMENT;
    }
    *format = DASKO_FORMAT_UNKNOWN;
    if (path == nullptr) {
        return DASKO_ERR_ARGUMENT;
    }
    Input in{};
    DaskoResult res = OpenFileInput(path, &in);
    if (res != DASKO_OK) {
        return res;
    }
    uint8_t head[16] = {};
    size_t got = InputRead(in, head, sizeof head);
    std::fclose(in.file);
    *format = DaskoSniff(head, got);
    // A metafile counts as success here, whereas opening one fails with DASKO_ERR_METAFILE.
    return *format == DASKO_FORMAT_UNKNOWN ? DASKO_ERR_UNKNOWN_FORMAT : DASKO_OK;
}

extern "C" DaskoResult DaskoOpenFile(const char* path, const DaskoLimits* limits,
                                     DaskoReader** reader, DaskoPictureInfo* info) {
    if (reader == nullptr || info == nullptr) {
        return DASKO_ERR_ARGUMENT;
    }
    *reader = nullptr;
    // On failure OpenInput writes only the detail, so the other fields keep the zeros set here.
    std::memset(info, 0, sizeof *info);
    if (path == nullptr) {
        return DASKO_ERR_ARGUMENT;
    }
    try {
        Input in{};
        DaskoResult res = OpenFileInput(path, &in);
        return res != DASKO_OK ? res : OpenInput(in, limits, reader, info);
    } catch (...) {
        return DASKO_ERR_NO_MEMORY;
    }
}

extern "C" DaskoResult DaskoOpenMemory(const void* data, size_t size, const DaskoLimits* limits,
                                       DaskoReader** reader, DaskoPictureInfo* info) {
    if (reader == nullptr || info == nullptr) {
        return DASKO_ERR_ARGUMENT;
    }
    *reader = nullptr;
    std::memset(info, 0, sizeof *info);
    if (data == nullptr && size != 0) {
        return DASKO_ERR_ARGUMENT;
    }
    try {
        Input in{};
        // The caller's bytes are borrowed, not copied. in.file stays null, which marks a memory
        // source and keeps FreeReader from closing anything.
        in.data = static_cast<const uint8_t*>(data);
        in.size = size;
        return OpenInput(in, limits, reader, info);
    } catch (...) {
        return DASKO_ERR_NO_MEMORY;
    }
}

extern "C" DaskoResult DaskoReadRows(DaskoReader* reader, uint8_t* buffer, size_t stride,
                                     uint32_t rows, uint32_t* delivered) {
    if (delivered != nullptr) {
        *delivered = 0;
    }
    // The stride is held against the delivered geometry: a 100 x 40 RGB picture turned by 90
    // degrees needs 120 bytes a row, not 300. Argument errors are not stored in failure, so the
    // caller may try again.
    if (reader == nullptr || buffer == nullptr || rows == 0 ||
        stride < DeliveredRowBytes(*reader)) {
        return DASKO_ERR_ARGUMENT;
    }
    if (reader->failure != DASKO_OK) {
        return reader->failure;
    }
    uint32_t left = DeliveredHeight(*reader) - reader->nextRow;
    if (left == 0) {
        return DASKO_ERR_PAST_END;
    }
    // With 100 rows, nextRow 96 and 16 wanted, left is 4 and 4 are delivered; the following call
    // gets DASKO_ERR_PAST_END.
    uint32_t n = rows < left ? rows : left;
    DaskoResult res = DASKO_ERR_NO_MEMORY;
    try {
        res = reader->turn.orientation != 0 ? TurnedRows(*reader, buffer, stride, n)
                                            : reader->ops->rows(*reader, buffer, stride, n);
    } catch (...) {
        res = DASKO_ERR_NO_MEMORY;
    }
    if (res != DASKO_OK) {
        reader->failure = res;
        return res;
    }
    // Advanced only after success, because the rows handlers use nextRow as the first row of the
    // request.
    reader->nextRow += n;
    if (delivered != nullptr) {
        *delivered = n;
    }
    return DASKO_OK;
}

extern "C" const char* DaskoReaderMessage(const DaskoReader* reader) {
    // Points into the reader's own block, so it dies with DaskoClose. A failed open leaves no
    // reader; its text is in info->detail.
    return reader == nullptr ? "" : reader->message;
}

extern "C" void DaskoClose(DaskoReader* reader) {
    try {
        FreeReader(reader);
    } catch (...) {
    }
}

extern "C" const char* DaskoResultText(DaskoResult result) {
    switch (result) {
    case DASKO_OK:
        return "the picture was read";
    case DASKO_ERR_OPEN:
        return "the source file cannot be opened (missing, not a regular file, or unreadable)";
    case DASKO_ERR_UNKNOWN_FORMAT:
        return "the source file is in an unknown format";
    case DASKO_ERR_CORRUPT:
        return "the source picture is corrupt or truncated";
    case DASKO_ERR_UNSUPPORTED:
        return "the source picture uses a variant of its format that cannot be read";
    case DASKO_ERR_EMPTY:
        return "the source picture has zero width or height";
    case DASKO_ERR_TOO_LARGE:
        return "the source picture is too large";
    case DASKO_ERR_NO_MEMORY:
        return "not enough memory to read the source picture";
    case DASKO_ERR_METAFILE:
        return "the source is a Windows Metafile, not a raster picture";
    case DASKO_ERR_ARGUMENT:
        return "the picture reader was called with an invalid argument";
    case DASKO_ERR_PAST_END:
        return "every row of the source picture has already been read";
    case DASKO_ERR_BUDGET:
        return "decoding the source picture needs more memory than the limit allows";
    }
    // Reached by values outside the enumeration, which a C caller can pass.
    return "unknown picture reader result";
}

extern "C" const char* DaskoFormatName(DaskoFormat format) {
    switch (format) {
    case DASKO_FORMAT_PNG:
        return "PNG";
    case DASKO_FORMAT_JPEG:
        return "JPEG";
    case DASKO_FORMAT_GIF:
        return "GIF";
    case DASKO_FORMAT_TIFF:
        return "TIFF";
    case DASKO_FORMAT_WEBP:
        return "WebP";
    case DASKO_FORMAT_PNM:
        return "PNM";
    case DASKO_FORMAT_WMF:
        return "Windows Metafile";
    case DASKO_FORMAT_BMP:
        return "BMP";
    case DASKO_FORMAT_UNKNOWN:
        break;
    }
    return "unknown";
}
