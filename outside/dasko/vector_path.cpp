// vector_path.cpp: the vector driver's command sequence for one picture:
//   OP_SET_EXTENT, OP_SET_UNITS, then the chained driver's commands: begin (the
//   picture's window and object count), the drawing (one record command per
//   metafile record, or one bitmap command), end.
//
// Decisions:
//  - The window sent with the begin command is the bounds, so a placeable file whose
//    records set no window still fills the picture; the records' own window records
//    then take over, as in a direct playback.
//  - Units are always sent (mode 0 when there are none), so that the units of an
//    earlier export never stay in force.
//  - A raster source is read whole into one bottom-up DIB (24 bits, or 8 bits with its
//    palette), held in a block of our own and passed by address.
//  - A failure, or a stop asked for through the progress poll, requests a stop: the
//    vector driver's close then writes nothing. Progress runs 0 to 50 percent while
//    the drawing is sent; playing and writing report the rest.
#include "vector_path.h"

#include "base/locked_block.h"
#include "import.h"
#include "raster_path.h"

#include <cstring>

#include "gdi/chain_driver.h"
#include "vornex32/vornex32.h"
#include "w32/gdi.h"

namespace dasko {
namespace {

int32_t SendExtent(DriverLink& link, double x0, double y0, double x1, double y1) {
    uint8_t rec[64] = {};
    const double corner[6] = {x0, y0, 0.0, x1, y1, 0.0};
    std::memcpy(rec + 16, corner, sizeof corner);
    return SendCommand(link, rec, qv::OP_SET_EXTENT);
}

// ppi 0: no units.
int32_t SendUnits(DriverLink& link, uint32_t ppi) {
    uint8_t rec[32] = {};
    if (ppi != 0) {
        Put(rec, 16, int16_t{1});
        Put(rec, 24, 25.4 / static_cast<double>(ppi));
    }
    return SendCommand(link, rec, qv::OP_SET_UNITS);
}

int32_t SendBegin(DriverLink& link, uint32_t objects, int32_t left, int32_t top, int32_t width,
                  int32_t height) {
    uint8_t rec[chain::kBeginRecordBytes] = {};
    Put(rec, chain::kBeginObjects, objects);
    Put(rec, chain::kBeginFlags, chain::kBeginFlagWindow);
    const int32_t window[4] = {left, top, width, height};
    std::memcpy(rec + chain::kBeginWindow, window, sizeof window);
    return SendCommand(link, rec, chain::kOpChainBegin);
}

int32_t SendEnd(DriverLink& link) {
    uint8_t rec[chain::kEndRecordBytes] = {};
    return SendCommand(link, rec, chain::kOpChainEnd);
}

// A failure with the drawing open: report, stop (the close then writes nothing).
int32_t Abandon(DriverLink& link, int32_t code, const char* detail) {
    if (code != 0) {
        Report(link, code, detail);
    }
    VxRequestStop();
    return code;
}

uint32_t Percent(uint64_t done, uint64_t total) {
    return total == 0 ? 50 : static_cast<uint32_t>(done * 50 / total);
}

} // namespace

int32_t SendVectorMetafile(DriverLink& link, const WmfSource& wmf, const char* source) {
    char detail[MAX_PATH];
    // Room for the largest record: at most the file's size.
    size_t largest = 0;
    for (size_t at = wmf.firstRecord; at < wmf.endRecords; at += WmfRecordBytes(wmf, at)) {
        largest = WmfRecordBytes(wmf, at) > largest ? WmfRecordBytes(wmf, at) : largest;
    }
    LockedBlock command;
    if (!command.Alloc(chain::kRecordPayload + largest)) {
        JoinDetail(detail, source, "no memory for the metafile's records");
        return Abandon(link, kErrNoMemory, detail);
    }
    int32_t r = 0;
    if ((r = SendExtent(link, wmf.left, wmf.top, wmf.right, wmf.bottom)) != 0 ||
        (r = SendUnits(link, wmf.unitsPerInch)) != 0 ||
        (r = SendBegin(link, WmfObjectSlots(wmf), wmf.left, wmf.top, wmf.right - wmf.left,
                       wmf.bottom - wmf.top)) != 0) {
        return Abandon(link, r, source);
    }
    uint32_t sent = 0;
    for (size_t at = wmf.firstRecord; at < wmf.endRecords;) {
        const uint32_t bytes = WmfRecordBytes(wmf, at);
        std::memcpy(command.data + chain::kRecordPayload, wmf.bytes + at, bytes);
        if ((r = SendCommand(link, command.data, chain::kOpChainRecord, bytes)) != 0) {
            return Abandon(link, r, source);
        }
        at += bytes;
        if ((++sent & 0x3FF) == 0 && ProgressSaysStop(link, Percent(sent, wmf.records))) {
            return Abandon(link, 0, nullptr);
        }
    }
    if ((r = SendEnd(link)) != 0) {
        return Abandon(link, r, source);
    }
    return ProgressSaysStop(link, 50) ? Abandon(link, 0, nullptr) : 0;
}

int32_t SendVectorBitmap(DriverLink& link, DaskoReader* reader, const DaskoPictureInfo& info,
                         const char* source) {
    char detail[MAX_PATH];
    if (info.width > kMaxVectorSide || info.height > kMaxVectorSide ||
        uint64_t{info.width} * info.height > kMaxVectorPixels) {
        JoinDetail(detail, source,
                   "too large for the vector path (32767 pixels a side, 64 Mpixels)");
        return Abandon(link, kErrSourceFirst + DASKO_ERR_TOO_LARGE, detail);
    }
    const bool indexed = info.rowKind == DASKO_ROWS_INDEX8;
    const uint32_t bits = indexed ? 8 : 24;
    const uint32_t entries = indexed ? info.paletteSize : 0;
    const uint64_t stride = RowBytes(info.width, bits);
    const uint64_t head = 40 + uint64_t{entries} * 4;
    // Bounded by kMaxVectorPixels: at most 192 MiB of rows.
    const uint64_t total = head + stride * info.height;
    LockedBlock dib;
    if (!dib.Alloc(total)) {
        JoinDetail(detail, source, "no memory for the picture");
        return Abandon(link, kErrNoMemory, detail);
    }
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = static_cast<LONG>(info.width);
    h.biHeight = static_cast<LONG>(info.height);
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    h.biClrUsed = entries;
    std::memcpy(dib.data, &h, sizeof h);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* c = info.palette + 3 * i;
        const uint8_t quad[4] = {c[2], c[1], c[0], 0};
        std::memcpy(dib.data + 40 + 4 * i, quad, 4);
    }
    // Rows arrive top first; the DIB holds them bottom-up.
    uint8_t* rows = dib.data + head;
    for (uint32_t y = 0; y < info.height; ++y) {
        uint8_t* row = rows + stride * (info.height - 1 - y);
        uint32_t got = 0;
        DaskoResult res = DaskoReadRows(reader, row, static_cast<size_t>(stride), 1, &got);
        if (res == DASKO_OK && got != 1) {
            res = DASKO_ERR_CORRUPT;
        }
        if (res != DASKO_OK) {
            JoinDetail(detail, source, DaskoReaderMessage(reader));
            return Abandon(link, kErrSourceFirst + res, detail);
        }
        if (!indexed) {
            for (uint32_t x = 0; x < info.width; ++x) {
                uint8_t* p = row + 3 * size_t{x};
                const uint8_t red = p[0];
                p[0] = p[2];
                p[2] = red;
            }
        }
        if ((y & 0xFF) == 0xFF && ProgressSaysStop(link, Percent(y, info.height))) {
            return Abandon(link, 0, nullptr);
        }
    }

    const int32_t w = static_cast<int32_t>(info.width), hgt = static_cast<int32_t>(info.height);
    double ppi = info.hasResolution != 0 ? info.xDpi + 0.5 : 0.0;
    const uint32_t units = ppi >= 1.0 && ppi < 65536.0 ? static_cast<uint32_t>(ppi) : 0;
    int32_t r = 0;
    uint8_t rec[chain::kBitmapRecordBytes] = {};
    const int32_t rect[4] = {0, 0, w, hgt};
    std::memcpy(rec + chain::kBitmapRect, rect, sizeof rect);
    Put(rec, chain::kBitmapBytes, static_cast<uint32_t>(total));
    Put(rec, chain::kBitmapDib, static_cast<const uint8_t*>(dib.data));
    if ((r = SendExtent(link, 0, 0, w, hgt)) != 0 || (r = SendUnits(link, units)) != 0 ||
        (r = SendBegin(link, 0, 0, 0, w, hgt)) != 0 ||
        (r = SendCommand(link, rec, chain::kOpChainBitmap)) != 0 || (r = SendEnd(link)) != 0) {
        return Abandon(link, r, source);
    }
    return ProgressSaysStop(link, 50) ? Abandon(link, 0, nullptr) : 0;
}

} // namespace dasko
