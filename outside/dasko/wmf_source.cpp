// wmf_source.cpp: reading and checking a Windows Metafile source (wmf_source.h).
// All fields are little-endian; every read is checked against the file's size.
#include "wmf_source.h"

#include "wmf_text_bounds.h"

#include <cstdio>
#include <cstring>

namespace dasko {
namespace {

// Loads a metafile into one locked global block, then walks its records to check their sizes,
// count them and settle the picture's bounds. WmfOpen and WmfOpenMemory differ in how the block is
// filled, but both hand it to Check and both close the source on failure, so the caller ends up
// with a checked source or a cleared one. Check must finish its own walk before DrawingBounds may
// run: that second walk steps by WmfRecordBytes, which tests nothing and relies on the sizes and
// end offset already proved.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr size_t kPlaceableBytes = 22;
constexpr size_t kHeaderBytes = 18;
constexpr uint16_t kSetWindowOrg = 0x020B;
constexpr uint16_t kSetWindowExt = 0x020C;

// Returns 32 bits unsigned so that U32 can shift the upper half by 16; in a signed int a half of
// 0x8000 or more would overflow.
uint32_t U16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8);
}
uint32_t U32(const uint8_t* p) {
    return U16(p) | U16(p + 2) << 16;
}
// The cast through int16_t restores the sign: bytes F6 FF read as 65526 and come out as -10.
int32_t S16(const uint8_t* p) {
    return static_cast<int16_t>(static_cast<uint16_t>(U16(p)));
}

// Check counts object slots with this list and DrawingBounds passes its answer to the text
// tracker. Each record that fills a slot during playback has to be here, or the slot numbers of
// later select and delete records would point at the wrong objects.
bool CreatesObject(uint16_t fn) {
    switch (fn) {
    case 0x00F7: // CREATEPALETTE
    case 0x0142: // DIBCREATEPATTERNBRUSH
    case 0x01F9: // CREATEPATTERNBRUSH
    case 0x02FA: // CREATEPENINDIRECT
    case 0x02FB: // CREATEFONTINDIRECT
    case 0x02FC: // CREATEBRUSHINDIRECT
    case 0x06FF: // CREATEREGION
        return true;
    default:
        return false;
    }
}

// The bounds of the coordinates the common drawing records use (lines, boxes,
// arcs, polygons, bitmap destinations) and of the text they write: the size of a
// file that names no window. Parameters missing from a record read as 0 (never
// past the record). Text counts only when it can be measured.
using Box = BoundsBox;

// Takes coordinates as the records give them, without pen width, clipping or window changes. If
// the text tracker cannot start, shapes still count and only text is left out.
Box DrawingBounds(const WmfSource& wmf) {
    Box box;
    TextTracker text;
    const bool measure = TextTrackerBegin(text, WmfObjectSlots(wmf));
    for (size_t at = wmf.firstRecord; at < wmf.endRecords; at += WmfRecordBytes(wmf, at)) {
        const uint8_t* p = wmf.bytes + at + 6;
        const size_t n = WmfRecordBytes(wmf, at) - 6; // parameter bytes
        // Word i of the parameters, signed. Drawing calls store their arguments last to first,
        // which is why y comes before x in most cases below.
        auto w = [&](size_t i) { return 2 * i + 2 <= n ? S16(p + 2 * i) : 0; };
        const auto fn = static_cast<uint16_t>(U16(wmf.bytes + at + 4));
        if (measure) {
            TextTrackerRecord(text, fn, CreatesObject(fn), p, n, box);
        }
        switch (fn) {
        case 0x0213: // LINETO, MOVETO: y, x
        case 0x0214:
            box.Add(w(1), w(0));
            break;
        case 0x041B: // RECTANGLE, ELLIPSE: bottom, right, top, left
        case 0x0418:
            box.Add(w(3), w(2)), box.Add(w(1), w(0));
            break;
        case 0x061C: // ROUNDRECT: corner height, width, then the box
            box.Add(w(5), w(4)), box.Add(w(3), w(2));
            break;
        // The box is that of the full ellipse, so a short arc can give bounds larger than its
        // visible part.
        case 0x0817: // ARC, PIE, CHORD: two points, then the box
        case 0x081A:
        case 0x0830:
            box.Add(w(7), w(6)), box.Add(w(5), w(4));
            break;
        case 0x0324: // POLYGON, POLYLINE: count, then x, y pairs
        case 0x0325:
            // The count is cast back to unsigned because w returns it signed, and 40000 points
            // would turn negative. Point i ends at byte 4 * i + 6, so a record with 10 parameter
            // bytes yields two points whatever its count says.
            for (size_t i = 0; i < static_cast<uint16_t>(w(0)) && 4 * i + 6 <= n; ++i) {
                box.Add(w(1 + 2 * i), w(2 + 2 * i));
            }
            break;
        // Both corners are added because a mirrored bitmap has a negative size: x 100 with width
        // -40 gives 100 and 60.
        case 0x0F43: // STRETCHDIB: ..., destination height, width, y, x
            box.Add(w(10), w(9)), box.Add(w(10) + w(8), w(9) + w(7));
            break;
        case 0x0B41: // DIBSTRETCHBLT with a bitmap
            box.Add(w(9), w(8)), box.Add(w(9) + w(7), w(8) + w(6));
            break;
        default:
            break;
        }
    }
    TextTrackerEnd(text);
    return box;
}

void Say(char (&detail)[MAX_PATH], const char* text) {
    std::snprintf(detail, sizeof detail, "%s", text);
}

// Reads the whole file into a movable block of its size (at most kMaxWmfBytes).
DaskoResult ReadWhole(const char* path, WmfSource& wmf, char (&detail)[MAX_PATH]) {
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) {
        return DASKO_ERR_OPEN;
    }
    DaskoResult res = DASKO_OK;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        size = std::ftell(f);
    }
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        res = DASKO_ERR_OPEN;
    } else if (static_cast<uint64_t>(size) > kMaxWmfBytes) {
        Say(detail, "the metafile is larger than 256 MiB");
        res = DASKO_ERR_TOO_LARGE;
    } else if (size < static_cast<long>(kHeaderBytes)) {
        Say(detail, "the metafile is shorter than its header");
        res = DASKO_ERR_CORRUPT;
    } else {
        wmf.size = static_cast<size_t>(size);
        // The block is stored in wmf before anything else can fail. No failure here frees it;
        // WmfOpen does so through WmfClose.
        wmf.block = GlobalAlloc(GMEM_MOVEABLE, wmf.size);
        auto* data = wmf.block != 0 ? static_cast<uint8_t*>(GlobalLock(wmf.block)) : nullptr;
        if (data == nullptr) {
            res = DASKO_ERR_NO_MEMORY;
        } else if (std::fread(data, 1, wmf.size, f) != wmf.size) {
            res = DASKO_ERR_OPEN;
        }
        wmf.bytes = data;
    }
    std::fclose(f);
    return res;
}

DaskoResult Check(WmfSource& wmf, char (&detail)[MAX_PATH]) {
    const uint8_t* b = wmf.bytes;
    // Both callers have refused files below 18 bytes, so the key and a plain header can be read
    // without a test. Only the placeable form needs the longer 40-byte check.
    if (U32(b) == kPlaceableKey) {
        if (wmf.size < kPlaceableBytes + kHeaderBytes) {
            Say(detail, "the placeable header is cut short");
            return DASKO_ERR_CORRUPT;
        }
        wmf.placeable = 1;
        wmf.metaOffset = kPlaceableBytes;
        wmf.left = S16(b + 6);
        wmf.top = S16(b + 8);
        wmf.right = S16(b + 10);
        wmf.bottom = S16(b + 12);
        wmf.unitsPerInch = U16(b + 14);
    }
    const uint8_t* h = b + wmf.metaOffset;
    const uint32_t type = U16(h), words = U16(h + 2);
    if ((type != 1 && type != 2) || words != 9) {
        Say(detail, "the metafile header is not one");
        return DASKO_ERR_CORRUPT;
    }
    wmf.objects = U16(h + 10);
    wmf.firstRecord = wmf.metaOffset + kHeaderBytes;
    bool org = false, ext = false;
    int32_t ox = 0, oy = 0, ew = 0, eh = 0;
    size_t at = wmf.firstRecord;
    // Fewer than 6 bytes cannot hold a record's size and function, so such a tail ends the walk
    // without an error and stays outside endRecords.
    while (at + 6 <= wmf.size) {
        const uint32_t n = U32(b + at), fn = U16(b + at + 4);
        if (n < 3) {
            Say(detail, "a record has a size below 3 words");
            return DASKO_ERR_CORRUPT;
        }
        // Dividing the remaining bytes avoids doubling n, which could overflow. With 22 bytes
        // left, a record of 11 words passes and one of 12 is refused.
        if (n > (wmf.size - at) / 2) {
            Say(detail, "a record runs past the end of the file");
            return DASKO_ERR_CORRUPT;
        }
        // Leaves before counting or advancing, so endRecords is the offset of this record and it
        // is not among those played.
        if (fn == 0) {
            break;
        }
        // Only the first origin and the first extent count, in either order. The size includes the
        // 3 words of size and function, so 5 words are needed for y and x.
        if (fn == kSetWindowOrg && !org && n >= 5) {
            oy = S16(b + at + 6), ox = S16(b + at + 8), org = true;
        } else if (fn == kSetWindowExt && !ext && n >= 5) {
            eh = S16(b + at + 6), ew = S16(b + at + 8), ext = true;
        }
        if (CreatesObject(static_cast<uint16_t>(fn))) {
            ++wmf.creates;
        }
        ++wmf.records;
        at += size_t{n} * 2;
    }
    wmf.endRecords = at < wmf.size ? at : wmf.size;
    // An origin without an extent is ignored here, and one missing beside an extent counts as (0,
    // 0). Negative extents are kept: origin 0 with height -100 gives bottom -100.
    if (wmf.placeable == 0 && ext) {
        wmf.left = ox, wmf.top = oy, wmf.right = ox + ew, wmf.bottom = oy + eh;
    } else if (wmf.placeable == 0) {
        // Runs only after the walk above, since it needs endRecords and, for the tracker's slot
        // count, the final number of creating records.
        const Box box = DrawingBounds(wmf);
        if (box.l >= box.r || box.t >= box.b) {
            Say(detail, "the metafile names no window and draws nothing with a size");
            return DASKO_ERR_UNSUPPORTED;
        }
        wmf.left = box.l, wmf.top = box.t, wmf.right = box.r, wmf.bottom = box.b;
    }
    // Tests for equality, not order, so bounds that run right to left or bottom to top are
    // accepted.
    if (wmf.left == wmf.right || wmf.top == wmf.bottom) {
        Say(detail, "the metafile's bounds are empty");
        return DASKO_ERR_EMPTY;
    }
    return DASKO_OK;
}

} // namespace

// Overwrites wmf without freeing it, so a source that is still open must be closed first. An
// unopenable file or failed allocation leaves detail empty; the result code alone tells what
// happened.
DaskoResult WmfOpen(const char* path, WmfSource& wmf, char (&detail)[MAX_PATH]) {
    wmf = WmfSource{};
    detail[0] = '\0';
    if (path == nullptr) {
        return DASKO_ERR_ARGUMENT;
    }
    DaskoResult res = ReadWhole(path, wmf, detail);
    if (res == DASKO_OK) {
        res = Check(wmf, detail);
    }
    if (res != DASKO_OK) {
        WmfClose(wmf);
    }
    return res;
}

// The caller may release data once this returns, because wmf.bytes points into the copy. Null data
// with size 0 is reported as a file shorter than its header, not as a bad argument.
DaskoResult WmfOpenMemory(const uint8_t* data, size_t size, WmfSource& wmf,
                          char (&detail)[MAX_PATH]) {
    wmf = WmfSource{};
    detail[0] = '\0';
    if (data == nullptr && size != 0) {
        return DASKO_ERR_ARGUMENT;
    }
    DaskoResult res = DASKO_OK;
    if (uint64_t{size} > kMaxWmfBytes) {
        Say(detail, "the metafile is larger than 256 MiB");
        res = DASKO_ERR_TOO_LARGE;
    } else if (size < kHeaderBytes) {
        Say(detail, "the metafile is shorter than its header");
        res = DASKO_ERR_CORRUPT;
    } else {
        wmf.size = size;
        wmf.block = GlobalAlloc(GMEM_MOVEABLE, size);
        auto* copy = wmf.block != 0 ? static_cast<uint8_t*>(GlobalLock(wmf.block)) : nullptr;
        if (copy == nullptr) {
            res = DASKO_ERR_NO_MEMORY;
        } else {
            std::memcpy(copy, data, size);
            wmf.bytes = copy;
            res = Check(wmf, detail);
        }
    }
    if (res != DASKO_OK) {
        WmfClose(wmf);
    }
    return res;
}

// Pointers taken from wmf.bytes die here. Clearing the struct makes a second call harmless.
void WmfClose(WmfSource& wmf) {
    if (wmf.block != 0) {
        GlobalUnlock(wmf.block);
        GlobalFree(wmf.block);
    }
    wmf = WmfSource{};
}

// Creating records are counted without regard to deletes, so the result can exceed the slots in
// use at once: a header count of 2 with 5 creating records gives 5.
uint32_t WmfObjectSlots(const WmfSource& wmf) {
    const uint32_t n = wmf.creates > wmf.objects ? wmf.creates : wmf.objects;
    return n < 65535 ? n : 65535;
}

// The offset must be the start of a record Check has passed. Doubling cannot overflow then, as the
// file is at most 256 MiB.
uint32_t WmfRecordBytes(const WmfSource& wmf, size_t offset) {
    return U32(wmf.bytes + offset) * 2;
}

} // namespace dasko
