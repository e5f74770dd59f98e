// chain_draw.cpp: the chained driver's drawing commands on the drawing's metafile DC.
//
// kOpChainRecord plays a copy of the forwarded record (its colours translated first)
// with PlayMetaFileRecord and the source's own object table, so objects the source
// creates, selects and deletes by slot work as in a whole playback; the DC records
// what is played. kOpChainBitmap validates the packed DIB against its byte count,
// then StretchDIBits draws it with the source-copy operation. Every size read from a
// command is checked against the command's own length before use.
#include "chain_state.h"

#include <cstring>

#include "base/locked_block.h"
#include "platform/result_codes.h"
#include "w32/w32.h"

namespace dasko::chain {
namespace {

template <typename T>
T Get(const uint8_t* record, size_t offset) {
    T v;
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}

bool Int16(int32_t v) {
    return v >= -32768 && v <= 32767;
}

// The byte count a packed DIB's header implies: header, colour table and rows.
// 0 when the header is not one the bitmap command takes.
uint64_t DibBytes(const BITMAPINFOHEADER& h, uint64_t* tableBytes) {
    if (h.biSize != 40 || h.biWidth < 1 || h.biWidth > 32767 || h.biHeight < 1 ||
        h.biHeight > 32767 || h.biPlanes != 1 || h.biCompression != BI_RGB) {
        return 0;
    }
    const uint32_t bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
        return 0;
    }
    const uint64_t most = bits < 24 ? uint64_t{1} << bits : 0;
    if (h.biClrUsed > most && !(bits == 24 && h.biClrUsed <= 256)) {
        return 0;
    }
    const uint64_t entries = h.biClrUsed != 0 ? h.biClrUsed : most;
    const uint64_t stride = (uint64_t(uint32_t(h.biWidth)) * bits + 31) / 32 * 4;
    *tableBytes = entries * 4;
    return 40 + entries * 4 + stride * uint64_t(uint32_t(h.biHeight));
}

} // namespace

void ChainEnd(ChainSetup& s) {
    if (s.tableBlock != 0) {
        if (auto* slots = static_cast<HGDIOBJ*>(GlobalLock(s.tableBlock))) {
            const uint32_t n = s.objects != 0 ? s.objects : 1;
            for (uint32_t i = 0; i < n; ++i) {
                if (slots[i] != 0) {
                    DeleteObject(slots[i]);
                }
            }
            GlobalUnlock(s.tableBlock);
        }
        GlobalFree(s.tableBlock);
    }
    s.tableBlock = 0;
    s.objects = 0;
    s.begun = 0;
}

int32_t ChainBegin(ChainSetup& s, const uint8_t* record) {
    ChainEnd(s);
    const uint32_t objects = Get<uint32_t>(record, kBeginObjects);
    const uint32_t flags = Get<uint32_t>(record, kBeginFlags);
    int32_t w[4];
    std::memcpy(w, record + kBeginWindow, sizeof w);
    if (objects > kMaxChainObjects) {
        return qv::ERR_CHAIN_COMMAND;
    }
    if ((flags & kBeginFlagWindow) != 0 &&
        (!Int16(w[0]) || !Int16(w[1]) || !Int16(w[2]) || !Int16(w[3]) || w[2] == 0 || w[3] == 0)) {
        return qv::ERR_CHAIN_COMMAND;
    }
    // At most 65535 slots of 4 bytes.
    const size_t slots = objects != 0 ? objects : 1;
    s.tableBlock = GlobalAlloc(GHND, slots * sizeof(HGDIOBJ));
    if (s.tableBlock == 0) {
        return qv::ERR_MEMORY;
    }
    s.objects = objects;
    s.begun = 1;
    if ((flags & kBeginFlagWindow) != 0) {
        SetWindowOrgEx(s.drawingDC, w[0], w[1], nullptr);
        SetWindowExtEx(s.drawingDC, w[2], w[3], nullptr);
    }
    return 0;
}

int32_t ChainRecord(ChainSetup& s, const uint8_t* record) {
    if (s.begun == 0 || s.tableBlock == 0) {
        return qv::ERR_CHAIN_STATE;
    }
    const uint32_t length = Get<uint32_t>(record, 4);
    const uint8_t* rec = record + kRecordPayload;
    if (length < kMinMetaRecordBytes || (length & 1) != 0 ||
        uint64_t{Get<uint32_t>(rec, 0)} * 2 != length) {
        return qv::ERR_CHAIN_COMMAND;
    }
    const uint16_t fn = Get<uint16_t>(rec, 4);
    if (fn == 0) {
        return 0; // end of file
    }
    LockedBlock copy; // the record's own length, bounded by the metafile's size
    if (!copy.Alloc(length)) {
        return qv::ERR_MEMORY;
    }
    std::memcpy(copy.data, rec, length);
    TranslateRecord(s, copy.data, length);
    auto* slots = static_cast<HANDLETABLE*>(GlobalLock(s.tableBlock));
    if (slots == nullptr) {
        return qv::ERR_MEMORY;
    }
    const BOOL played =
        PlayMetaFileRecord(s.drawingDC, slots, reinterpret_cast<const METARECORD*>(copy.data),
                           s.objects != 0 ? s.objects : 1);
    GlobalUnlock(s.tableBlock);
    return played ? 0 : qv::ERR_CHAIN_COMMAND;
}

int32_t ChainBitmap(ChainSetup& s, const uint8_t* record) {
    int32_t r[4];
    std::memcpy(r, record + kBitmapRect, sizeof r);
    const uint32_t bytes = Get<uint32_t>(record, kBitmapBytes);
    const auto* dib = Get<const uint8_t*>(record, kBitmapDib);
    if (dib == nullptr || bytes < 40 || r[2] == 0 || r[3] == 0) {
        return qv::ERR_CHAIN_COMMAND;
    }
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib, sizeof h);
    uint64_t tableBytes = 0;
    const uint64_t need = DibBytes(h, &tableBytes);
    if (need == 0 || need > bytes) {
        return qv::ERR_CHAIN_COMMAND;
    }
    const size_t headBytes = 40 + static_cast<size_t>(tableBytes);
    const bool translate = TranslateMode(s) != 0;
    // The header and table (at most 1064 bytes), or the whole DIB when its 24-bit
    // pixels are translated (bounded by the caller's own block).
    const size_t copyBytes =
        translate && h.biBitCount == 24 ? static_cast<size_t>(need) : headBytes;
    LockedBlock copy;
    if (!copy.Alloc(copyBytes)) {
        return qv::ERR_MEMORY;
    }
    std::memcpy(copy.data, dib, copyBytes);
    TranslateDib(s, copy.data, copyBytes, copyBytes != headBytes);
    if (copyBytes == headBytes) {
        AddDibColors(s, dib, static_cast<size_t>(need)); // the pixels were not copied
    }
    const uint8_t* bits = copyBytes != headBytes ? copy.data + headBytes : dib + headBytes;
    const INT drawn =
        StretchDIBits(s.drawingDC, r[0], r[1], r[2], r[3], 0, 0, h.biWidth, h.biHeight, bits,
                      reinterpret_cast<const BITMAPINFO*>(copy.data), DIB_RGB_COLORS, SRCCOPY);
    return drawn != 0 ? 0 : qv::ERR_CHAIN_COMMAND;
}

} // namespace dasko::chain
