// meta_record.cpp: recording metafiles: CreateMetaFileA, CloseMetaFile, the
// record writer, and the object table (SelectObject and DeleteObject on a
// metafile DC).
//
// Records are kept in memory and the file of a disk metafile is written at
// CloseMetaFile (to a temporary name beside it, renamed over it on success).
// The object table works as in Win32: an object selected for the first time is
// created in the lowest free slot (a create record), META_SELECTOBJECT names
// the slot, and DeleteObject records META_DELETEOBJECT and frees the slot. Finding
// an object's slot, the lowest free slot and the recordings that hold an object
// costs constant or logarithmic time, whatever the size of the table.
// Stock objects are created in the table like any other. A metafile is limited
// to 256 MiB of records; beyond it recording fails and CloseMetaFile returns 0.
#include "gdi/meta.h"

#include "gdi/dib.h"
#include "gdi/meta_file.h"
#include "gdi/region.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace w32::gdi {
namespace {

constexpr size_t kMaxRecordBytes = size_t{256} << 20;

// Every live recorder (a few at most: one per open metafile DC). Kept for the life
// of the process, since recorders of DCs left open end when the handle table does.
std::vector<MetaRecorder*>& Recorders() {
    static auto* all = new std::vector<MetaRecorder*>;
    return *all;
}

void Put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

void Put32(std::vector<uint8_t>& v, uint32_t x) {
    Put16(v, x & 0xFFFFu);
    Put16(v, x >> 16);
}

bool Append(MetaRecorder& r, uint16_t fn, std::span<const uint8_t> params) {
    const size_t words = 3 + (params.size() + 1) / 2;
    if (r.failed || r.records.size() + words * 2 > kMaxRecordBytes) {
        r.failed = true;
        return false;
    }
    Put32(r.records, static_cast<uint32_t>(words));
    Put16(r.records, fn);
    r.records.insert(r.records.end(), params.begin(), params.end());
    if (params.size() & 1)
        r.records.push_back(0);
    r.maxRecordWords = std::max(r.maxRecordWords, static_cast<uint32_t>(words));
    return true;
}

int16_t W(int32_t v) {
    return static_cast<int16_t>(v);
}

std::vector<uint8_t> Words(std::initializer_list<int16_t> words) {
    std::vector<uint8_t> v;
    v.reserve(words.size() * 2);
    for (int16_t w : words)
        Put16(v, static_cast<uint16_t>(w));
    return v;
}

std::vector<uint8_t> PenRecord(const Pen& p) {
    std::vector<uint8_t> v;
    Put16(v, p.style);
    Put16(v, static_cast<uint16_t>(W(p.width)));
    Put16(v, 0);
    Put32(v, p.color);
    return v;
}

std::vector<uint8_t> FontRecord(const LOGFONTA& lf) {
    std::vector<uint8_t> v;
    for (LONG x : {lf.lfHeight, lf.lfWidth, lf.lfEscapement, lf.lfOrientation, lf.lfWeight})
        Put16(v, static_cast<uint16_t>(W(x)));
    for (BYTE b : {lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut, lf.lfCharSet, lf.lfOutPrecision,
                   lf.lfClipPrecision, lf.lfQuality, lf.lfPitchAndFamily})
        v.push_back(b);
    char face[LF_FACESIZE] = {};
    std::memcpy(face, lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE - 1));
    v.insert(v.end(), face, face + LF_FACESIZE);
    return v;
}

// The create record of obj; false when the object cannot be recorded.
bool RecordCreate(MetaRecorder& r, HGDIOBJ obj) {
    Object* o = Lookup(obj);
    if (!o)
        return false;
    if (const Pen* p = std::get_if<Pen>(o))
        return Append(r, META_CREATEPENINDIRECT, PenRecord(*p));
    if (const Font* f = std::get_if<Font>(o))
        return Append(r, META_CREATEFONTINDIRECT, FontRecord(f->lf));
    if (const Palette* p = std::get_if<Palette>(o)) {
        std::vector<uint8_t> v;
        Put16(v, 0x300);
        Put16(v, static_cast<uint32_t>(p->entries.size()));
        for (const PALETTEENTRY& e : p->entries)
            v.insert(v.end(), {e.peRed, e.peGreen, e.peBlue, e.peFlags});
        return Append(r, META_CREATEPALETTE, v);
    }
    if (const Brush* b = std::get_if<Brush>(o)) {
        std::vector<uint8_t> v;
        if (b->style == BS_PATTERN || b->style == BS_DIBPATTERN) {
            Put16(v, BS_DIBPATTERN);
            Put16(v, DIB_RGB_COLORS);
            const std::vector<uint8_t> dib = EncodePackedDib(ImageOfBrush(*b));
            v.insert(v.end(), dib.begin(), dib.end());
            return Append(r, META_DIBCREATEPATTERNBRUSH, v);
        }
        Put16(v, b->style);
        Put32(v, b->color);
        Put16(v, static_cast<uint32_t>(b->hatch));
        return Append(r, META_CREATEBRUSHINDIRECT, v);
    }
    if (const Region* g = std::get_if<Region>(o))
        return Append(r, META_CREATEREGION, EncodeRegion(*g));
    return false;
}

} // namespace

bool MetaRecordBytes(Dc& dc, uint16_t fn, std::span<const uint8_t> bytes) {
    return dc.rec && Append(*dc.rec, fn, bytes);
}

bool MetaRecord(Dc& dc, uint16_t fn, std::initializer_list<int16_t> words) {
    return MetaRecordBytes(dc, fn, Words(words));
}

MetaRecorder::MetaRecorder() {
    Recorders().push_back(this);
}

MetaRecorder::~MetaRecorder() {
    std::vector<MetaRecorder*>& all = Recorders();
    all.erase(std::find(all.begin(), all.end(), this));
    for (HGDIOBJ h : table)
        if (h)
            CountMetaUse(h, -1);
}

// The slot of obj in the table, creating it when needed; -1 when it cannot be.
int MetaSlot(MetaRecorder& r, HGDIOBJ obj) {
    if (auto it = r.slotOf.find(obj); it != r.slotOf.end())
        return static_cast<int>(it->second);
    const size_t slot = r.freeSlots.empty() ? r.table.size() : r.freeSlots.top();
    if (slot >= 0xFFFF || !RecordCreate(r, obj))
        return -1;
    if (slot == r.table.size())
        r.table.push_back(0);
    else
        r.freeSlots.pop();
    r.table[slot] = obj;
    r.slotOf[obj] = static_cast<uint32_t>(slot);
    CountMetaUse(obj, 1);
    return static_cast<int>(slot);
}

bool MetaSelect(HDC, Dc& dc, HGDIOBJ obj) {
    const int slot = MetaSlot(*dc.rec, obj);
    if (slot < 0)
        return false;
    const uint16_t fn = KindOf(obj) == Kind::Palette ? META_SELECTPALETTE : META_SELECTOBJECT;
    return MetaRecord(dc, fn, {W(slot)});
}

void MetaForget(HGDIOBJ obj) {
    if (MetaUses(obj) == 0)
        return;
    for (MetaRecorder* r : Recorders()) {
        const auto it = r->slotOf.find(obj);
        if (it == r->slotOf.end())
            continue;
        const uint32_t slot = it->second;
        Append(*r, META_DELETEOBJECT, Words({W(static_cast<int32_t>(slot))}));
        r->table[slot] = 0;
        r->slotOf.erase(it);
        r->freeSlots.push(slot);
        CountMetaUse(obj, -1);
    }
}

} // namespace w32::gdi

using namespace w32::gdi;

extern "C" {

W32_EXPORT HDC WINAPI CreateMetaFileA(LPCSTR path) {
    if (path && std::strlen(path) >= MAX_PATH) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (path) {
        // The file must be creatable now, as in Win32; it is written at close.
        std::FILE* f = std::fopen(path, "ab");
        if (!f) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        std::fclose(f);
    }
    w32::DeviceConfig cfg = w32::Display();
    if (!cfg.present)
        cfg = w32::DeviceConfig{true, 1024, 768, 96, 96, 24, 1, "DISPLAY"};
    const HDC h = NewDc(Device::Metafile, cfg, false);
    if (!h)
        return 0;
    Dc* dc = Get<Dc>(h);
    dc->rec = std::make_shared<MetaRecorder>();
    if (path)
        dc->rec->path = path;
    return h;
}

W32_EXPORT HMETAFILE WINAPI CloseMetaFile(HDC h) {
    Dc* dc = GetDc(h);
    if (!dc || !dc->rec) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const std::shared_ptr<MetaRecorder> rec = dc->rec;
    Remove(h);
    if (rec->failed || !Append(*rec, META_EOF, {})) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    Metafile mf;
    mf.bytes = BuildMetafile(rec->path.empty() ? 1 : 2, rec->records,
                             static_cast<uint32_t>(rec->table.size()), rec->maxRecordWords);
    if (!rec->path.empty() && !WriteWholeFile(rec->path, mf.bytes)) {
        SetLastError(ERROR_DISK_FULL);
        return 0;
    }
    return Insert(std::move(mf));
}

} // extern "C"
