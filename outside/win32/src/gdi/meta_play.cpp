// meta_play.cpp: playing metafiles: PlayMetaFile, EnumMetaFile,
// PlayMetaFileRecord, and the table of record handlers.
//
// Records are walked from the end of the header; a record whose size is below 3
// words or runs past the data ends the walk, as does META_EOF. Every parameter
// is read through a bounded accessor (missing words read as 0), and every count
// taken from a record is checked against the record's size before use, so a
// malformed file can only stop early. Handlers are found by the low byte of the
// function number (unique among the record types); unknown records and escapes
// are skipped.
// The object table grows as records create objects (the lowest free slot, up to
// 65535 slots), whatever the header claims. A DELETEOBJECT of an object the DC
// has selected is deferred to the end of the playback, so that drawing goes on
// with it as it would in Win32. PlayMetaFile saves the DC's state before and
// restores it after, then deletes every object the metafile left in its table.
#include "gdi/meta.h"

#include "gdi/meta_file.h"
#include "gdi/meta_handlers.h"

#include <cstring>

namespace w32::gdi {
namespace {

uint32_t Get16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8);
}
uint32_t Get32(const uint8_t* p) {
    return Get16(p) | Get16(p + 2) << 16;
}

constexpr auto kTable = [] {
    std::array<MetaHandler, 256> t{};
    for (auto& h : t)
        h = PlaySkip;
    for (const MetaHandlerRow& row : kMetaHandlers)
        t[row.fn & 0xFFu] = row.handler;
    return t;
}();

void Cleanup(MetaPlay& play) {
    for (HGDIOBJ h : play.deferred)
        DeleteObject(h);
    play.deferred.clear();
}

// Walks the records of mf; each is handed to visit, which returns false to stop.
template <typename Visit>
void Walk(std::span<const uint8_t> mf, Visit visit) {
    if (mf.size() < kMetaHeaderSize)
        return;
    size_t at = Get16(mf.data() + 2) * size_t{2};
    if (at < kMetaHeaderSize)
        at = kMetaHeaderSize;
    while (at + 6 <= mf.size()) {
        const uint32_t words = Get32(mf.data() + at);
        const uint32_t fn = Get16(mf.data() + at + 4);
        if (words < 3 || words > (mf.size() - at) / 2)
            return;
        if (fn == META_EOF)
            return;
        if (!visit(mf.data() + at, size_t{words} * 2))
            return;
        at += size_t{words} * 2;
    }
}

} // namespace

void PlayRecord(MetaPlay& play, const uint8_t* rec, size_t bytes) {
    MetaRec r;
    r.fn = static_cast<uint16_t>(Get16(rec + 4));
    r.p = {rec + 6, bytes - 6};
    try {
        kTable[r.fn & 0xFFu](play, r);
    } catch (...) {
        // Out of memory in one record: skip it, the playback goes on.
    }
}

BOOL PlayBytes(HDC dc, std::span<const uint8_t> mf) {
    if (!GetDc(dc) || mf.size() < kMetaHeaderSize)
        return FALSE;
    const INT level = SaveDC(dc);
    MetaPlay play;
    play.dc = dc;
    play.table = &play.own;
    play.baseDepth = level > 0 ? static_cast<uint32_t>(level) : 0;
    Walk(mf, [&](const uint8_t* rec, size_t bytes) {
        PlayRecord(play, rec, bytes);
        return true;
    });
    if (level > 0)
        RestoreDC(dc, level);
    for (HGDIOBJ h : play.own)
        if (h)
            DeleteObject(h);
    Cleanup(play);
    return TRUE;
}

} // namespace w32::gdi

using namespace w32::gdi;

extern "C" {

W32_EXPORT BOOL WINAPI PlayMetaFile(HDC dc, HMETAFILE mf) {
    const Metafile* m = Get<Metafile>(mf);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const std::vector<uint8_t> bytes = m->bytes; // the handle may be deleted by a callback
    return PlayBytes(dc, bytes);
}

W32_EXPORT BOOL WINAPI EnumMetaFile(HDC dc, HMETAFILE mf, MFENUMPROC proc, LPARAM data) {
    const Metafile* m = Get<Metafile>(mf);
    if (!m || !proc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const std::vector<uint8_t> bytes = m->bytes;
    if (bytes.size() < kMetaHeaderSize)
        return FALSE;
    // The callback gets a table of the header's object count (at least 1 slot).
    const uint32_t objects = std::max<uint32_t>(Get16(bytes.data() + 10), 1);
    std::vector<HGDIOBJ> table(objects, 0);
    std::vector<uint8_t> copy;
    BOOL result = TRUE;
    const INT level = dc ? SaveDC(dc) : 0;
    Walk(bytes, [&](const uint8_t* rec, size_t n) {
        copy.assign(rec, rec + n);
        if (!proc(dc, reinterpret_cast<HANDLETABLE*>(table.data()),
                  reinterpret_cast<METARECORD*>(copy.data()), static_cast<INT>(objects), data)) {
            result = FALSE;
            return false;
        }
        return true;
    });
    if (level > 0)
        RestoreDC(dc, level);
    for (HGDIOBJ h : table)
        if (h)
            DeleteObject(h);
    return result;
}

W32_EXPORT BOOL WINAPI PlayMetaFileRecord(HDC dc, HANDLETABLE* table, const METARECORD* rec,
                                          UINT objects) {
    if (!GetDc(dc) || !rec || rec->rdSize < 3 || rec->rdSize > (kMaxMetafileBytes / 2)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    MetaPlay play;
    play.dc = dc;
    play.fixed = table ? table->objectHandle : nullptr;
    play.fixedCount = table ? objects : 0;
    PlayRecord(play, reinterpret_cast<const uint8_t*>(rec), size_t{rec->rdSize} * 2);
    Cleanup(play);
    return TRUE;
}

} // extern "C"
