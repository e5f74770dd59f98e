// wmf_source.h: a Windows Metafile source, read whole and checked before any driver
// hears of it: the optional placeable header, the standard header and every record's
// size. The import filter's vector path forwards its records one by one; the raster
// path plays it into a bitmap.
//
// Checks, each refusing the file (WmfOpen's result):
//   - the file is larger than kMaxWmfBytes, or cannot be read: corrupt / open;
//   - a placeable header that is cut short, or a standard header that is not one
//     (type 1 or 2, header size 9 words): corrupt;
//   - a record of fewer than 3 words (a size of 0 too), or one that runs past the end
//     of the file: corrupt (nothing of the file is drawn);
//   - bounds of zero width or height: empty. The bounds are the placeable header's,
//     else the first window origin and extent records', else (no extent record) the
//     box of the coordinates the drawing records use and of the text they write
//     (wmf_text_bounds.h); a file with none of them: unsupported (the picture has
//     no size).
// The records end at the end-of-file record or at the end of the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "reader.h"
#include "w32/w32.h"

namespace dasko {

inline constexpr uint64_t kMaxWmfBytes = uint64_t{256} << 20; // as the GDI's own metafiles

struct WmfSource {
    HGLOBAL block;                    // the whole file (owned; WmfClose frees it)
    const uint8_t* bytes;             // its locked address
    size_t size;                      // bytes of the file
    size_t metaOffset;                // the standard header: 22 with the placeable header, else 0
    size_t firstRecord;               // offset of the first record
    size_t endRecords;                // offset just past the last record played
    uint32_t records;                 // records before the end (end-of-file record not counted)
    uint32_t objects;                 // the header's object count
    uint32_t creates;                 // records that create an object (a bound on the slots used)
    uint32_t placeable;               // 1 with the placeable header
    uint32_t unitsPerInch;            // the placeable header's units per inch, 0 = none
    int32_t left, top, right, bottom; // the bounds, logical units
};

// path: the source file (in); wmf: the source (out, cleared first); detail: what went
// wrong (out, "" when nothing more). Returns DASKO_OK or a reader failure code.
DaskoResult WmfOpen(const char* path, WmfSource& wmf, char (&detail)[MAX_PATH]);

// As WmfOpen, for a file held in memory (copied into the source's own block).
DaskoResult WmfOpenMemory(const uint8_t* data, size_t size, WmfSource& wmf,
                          char (&detail)[MAX_PATH]);

// Frees the file's block; a cleared source is ignored.
void WmfClose(WmfSource& wmf);

// Slots for the source's object table: the header's count, or the number of records
// that create objects when that is larger (a header that undercounts must not lose
// objects a direct playback keeps), at most 65535.
uint32_t WmfObjectSlots(const WmfSource& wmf);

// The record at `offset` (between firstRecord and endRecords): its bytes.
uint32_t WmfRecordBytes(const WmfSource& wmf, size_t offset);

} // namespace dasko
