// meta.h: Windows Metafile records: function numbers, the recorder behind a
// metafile DC (meta_record.cpp) and the player (meta_play.cpp).
#pragma once

#include "gdi/internal.h"

#include <functional>
#include <initializer_list>
#include <queue>
#include <span>
#include <string>
#include <unordered_map>

namespace w32::gdi {

// Record function numbers (the low byte is the function, the high byte the
// number of parameter words of the classic record layout).
enum MetaFn : uint16_t {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_REALIZEPALETTE = 0x0035,
    META_SETPALENTRIES = 0x0037,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETROP2 = 0x0104,
    META_SETRELABS = 0x0105,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETSTRETCHBLTMODE = 0x0107,
    META_SETTEXTCHAREXTRA = 0x0108,
    META_RESTOREDC = 0x0127,
    META_INVERTREGION = 0x012A,
    META_PAINTREGION = 0x012B,
    META_SELECTCLIPREGION = 0x012C,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_RESIZEPALETTE = 0x0139,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_SETLAYOUT = 0x0149,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETTEXTJUSTIFICATION = 0x020A,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F,
    META_OFFSETVIEWPORTORG = 0x0211,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_OFFSETCLIPRGN = 0x0220,
    META_FILLREGION = 0x0228,
    META_SETMAPPERFLAGS = 0x0231,
    META_SELECTPALETTE = 0x0234,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_SCALEVIEWPORTEXT = 0x0412,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_FLOODFILL = 0x0419,
    META_FRAMEREGION = 0x0429,
    META_ANIMATEPALETTE = 0x0436,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_EXTFLOODFILL = 0x0548,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_ESCAPE = 0x0626,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_BITBLT = 0x0922,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_STRETCHBLT = 0x0B23,
    META_DIBSTRETCHBLT = 0x0B41,
    META_SETDIBTODEV = 0x0D33,
    META_STRETCHDIB = 0x0F43,
    META_CREATEPALETTE = 0x00F7,
};

// The recording state of a metafile DC. Every live recorder is registered, so that
// DeleteObject finds the recordings holding an object without visiting other DCs;
// each slot of the table adds one to its object's count (CountMetaUse), and the
// recorder takes its counts back when it ends.
struct MetaRecorder {
    std::vector<uint8_t> records;                 // every record so far, without the header
    std::vector<HGDIOBJ> table;                   // the metafile's object table; 0 = free slot
    std::unordered_map<HGDIOBJ, uint32_t> slotOf; // the slot of each object in table
    // The free slots below table.size(), lowest first.
    std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<>> freeSlots;
    uint32_t maxRecordWords = 0; // the largest record, in 16-bit words
    std::string path;            // disk metafile: the file written at close
    bool failed = false;         // a record could not be stored

    MetaRecorder();
    ~MetaRecorder();
    MetaRecorder(const MetaRecorder&) = delete;
    MetaRecorder& operator=(const MetaRecorder&) = delete;
};

// Appends one record with 16-bit parameter words, in file order.
bool MetaRecord(Dc& dc, uint16_t fn, std::initializer_list<int16_t> words);
// Appends one record whose parameters are the given bytes (padded to a word).
bool MetaRecordBytes(Dc& dc, uint16_t fn, std::span<const uint8_t> bytes);
// SelectObject on a metafile DC: creates the object's record when the table does
// not hold it yet, then records META_SELECTOBJECT.
bool MetaSelect(HDC h, Dc& dc, HGDIOBJ obj);
// The object's slot in the recording's table, recording its creation when it is
// not there yet; -1 when it cannot be recorded.
int MetaSlot(MetaRecorder& r, HGDIOBJ obj);
// DeleteObject: every recording metafile that holds obj records META_DELETEOBJECT.
void MetaForget(HGDIOBJ obj);

// Plays a metafile's records (after the header) into dc. Records are checked
// against the data's end; returns FALSE when the data is not a metafile.
BOOL PlayBytes(HDC dc, std::span<const uint8_t> mf);

} // namespace w32::gdi
