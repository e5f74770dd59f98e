// resources_read.cpp: the blob decoder of resource_read.h.
//
// Integers are read byte by byte (little-endian, any alignment). Offsets are
// checked in 64-bit arithmetic before any read, and every text must end with a
// NUL inside the blob.
#include <cstring>

#include "resource_format.h"
#include "resource_read.h"

namespace w32::res {
namespace {

namespace fmt = resfmt;

// The bytes promote to int before the shift and the result is at most 0xFFFF, so the cast never
// sees a negative value: bytes 34 12 give 0x1234.
uint32_t Get16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0] | p[1] << 8);
}
// Each byte is widened to uint32_t before its shift; as a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit.
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
// Undoes two's complement by hand: 0xFFFE is 65534, less 65536 gives -2, while 0x7FFF stays 32767.
int16_t GetCoord(const uint8_t* p) {
    uint32_t u = Get16(p);
    return static_cast<int16_t>(u >= 0x8000u ? static_cast<int32_t>(u) - 0x10000
                                             : static_cast<int32_t>(u));
}

// The offset is tested first so that blob.size - offset cannot wrap. With size 100 and offset 90,
// 10 bytes fit and 11 do not. Zero bytes at offset 100 also fit, so an empty table may sit at the
// very end.
bool Fits(const Blob& blob, uint64_t offset, uint64_t bytes) {
    return offset <= blob.size && bytes <= blob.size - offset;
}

// A NUL-terminated text at offset; offset 0 is the empty text.
bool Text(const Blob& blob, uint32_t offset, std::string& out) {
    out.clear();
    if (offset == 0) {
        return true;
    }
    // A non-zero offset into the header can't be a text, so it is refused; out is already empty
    // here.
    if (offset < fmt::kHeaderSize || offset >= blob.size) {
        return false;
    }
    // The search covers just the bytes left in the blob, so an unterminated text fails instead of
    // running into whatever follows it in memory.
    const void* end = std::memchr(blob.data + offset, 0, blob.size - offset);
    if (end == nullptr) {
        return false;
    }
    size_t length = static_cast<size_t>(static_cast<const uint8_t*>(end) - (blob.data + offset));
    out.assign(reinterpret_cast<const char*>(blob.data + offset), length);
    return true;
}

// Folds ASCII letters only, independent of the locale; other bytes must match exactly. The length
// check comes first so that a[i] and b[i] stay in range.
bool SameNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if ((x >= 'a' && x <= 'z' ? x - 32 : x) != (y >= 'a' && y <= 'z' ? y - 32 : y)) {
            return false;
        }
    }
    return true;
}

// Decodes the fixed record at this offset and the control records that follow it directly. out may
// be partly filled when a text turns out bad, so it counts only if the result is true.
bool ReadDialog(const Blob& blob, uint32_t at, DialogTemplate& out) {
    if (!Fits(blob, at, fmt::kDialogSize)) {
        return false;
    }
    const uint8_t* d = blob.data + at;
    uint32_t count = Get16(d + fmt::kDlgControlCount);
    // One check covers the whole control array, so the loop below reads its records unchecked. The
    // count comes from 16 bits and the product is 64 bits wide, so it cannot wrap.
    if (!Fits(blob, uint64_t{at} + fmt::kDialogSize, uint64_t{count} * fmt::kControlSize)) {
        return false;
    }
    out = DialogTemplate();
    if (!Text(blob, Get32(d + fmt::kDlgName), out.name)) {
        return false;
    }
    out.id = static_cast<uint16_t>(Get16(d + fmt::kDlgId));
    out.style = Get32(d + fmt::kDlgStyle);
    out.exStyle = Get32(d + fmt::kDlgExStyle);
    out.x = GetCoord(d + fmt::kDlgX);
    out.y = GetCoord(d + fmt::kDlgX + 2);
    out.cx = GetCoord(d + fmt::kDlgX + 4);
    out.cy = GetCoord(d + fmt::kDlgX + 6);
    uint32_t caption = Get32(d + fmt::kDlgCaption);
    uint32_t font = Get32(d + fmt::kDlgFont);
    // The flags come from the offsets, not the texts: a non-zero offset to an empty string still
    // counts as a caption or font.
    out.hasCaption = caption != 0;
    out.hasFont = font != 0;
    out.pointSize = static_cast<uint16_t>(Get16(d + fmt::kDlgPointSize));
    if (!Text(blob, caption, out.caption) || !Text(blob, font, out.font)) {
        return false;
    }
    out.controls.resize(count); // bounded: count controls fit in the blob
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* c = d + fmt::kDialogSize + fmt::kControlSize * i;
        DialogControlTemplate& control = out.controls[i];
        // One bad control text rejects the whole dialog.
        if (!Text(blob, Get32(c + fmt::kCtlClass), control.className) ||
            !Text(blob, Get32(c + fmt::kCtlText), control.text)) {
            return false;
        }
        control.id = static_cast<uint16_t>(Get16(c + fmt::kCtlId));
        control.style = Get32(c + fmt::kCtlStyle);
        control.exStyle = Get32(c + fmt::kCtlExStyle);
        control.x = GetCoord(c + fmt::kCtlX);
        control.y = GetCoord(c + fmt::kCtlX + 2);
        control.cx = GetCoord(c + fmt::kCtlX + 4);
        control.cy = GetCoord(c + fmt::kCtlX + 6);
    }
    return true;
}

} // namespace

// The Blob only points into data, so data must outlive it and every view taken from it. out stays
// empty unless all checks pass.
bool OpenBlob(const uint8_t* data, size_t size, Blob& out) {
    out = Blob();
    // The size test must precede the header reads. A header longer than kHeaderSize is accepted, a
    // shorter one is not.
    if (data == nullptr || size < fmt::kHeaderSize || Get32(data + fmt::kHdrMagic) != fmt::kMagic ||
        Get16(data + fmt::kHdrVersion) != fmt::kFormatVersion ||
        Get16(data + fmt::kHdrHeaderSize) < fmt::kHeaderSize) {
        return false;
    }
    Blob b;
    b.data = data;
    // From here on the blob's own size is the bound, not the caller's: a blob stating 200 bytes in
    // a 256-byte buffer is read only up to 200.
    b.size = Get32(data + fmt::kHdrBlobSize);
    if (b.size < fmt::kHeaderSize || b.size > size) {
        return false;
    }
    b.stringCount = Get32(data + fmt::kHdrStringCount);
    b.strings = Get32(data + fmt::kHdrStrings);
    b.dialogCount = Get32(data + fmt::kHdrDialogCount);
    b.dialogs = Get32(data + fmt::kHdrDialogs);
    b.version = Get32(data + fmt::kHdrVersionBlock);
    b.versionSize = Get32(data + fmt::kHdrVersionSize);
    // FindString, FindDialog and VersionBlock rely on these checks and index the tables without
    // repeating them. What the entries point to is not checked here, so each lookup does that
    // itself. A version offset of 0 means no version block.
    if (!Fits(b, b.strings, uint64_t{b.stringCount} * fmt::kStringEntrySize) ||
        !Fits(b, b.dialogs, uint64_t{b.dialogCount} * 4) ||
        (b.version != 0 && (b.version < fmt::kHeaderSize || !Fits(b, b.version, b.versionSize)))) {
        return false;
    }
    out = b;
    return true;
}

// The view points into the blob and its length comes from the table, so callers must not expect a
// NUL after it.
bool FindString(const Blob& blob, uint16_t id, std::string_view& text) {
    text = std::string_view();
    uint32_t lo = 0;
    uint32_t hi = blob.stringCount;
    while (lo < hi) { // the table is sorted by id
        // Searches the half-open range [lo, hi). For id 9 among 3, 7, 9: mid is 1, 7 is too small,
        // lo becomes 2, and mid 2 matches.
        uint32_t mid = lo + (hi - lo) / 2;
        const uint8_t* e = blob.data + blob.strings + mid * fmt::kStringEntrySize;
        uint32_t entryId = Get16(e);
        if (entryId < id) {
            lo = mid + 1;
        } else if (entryId > id) {
            // hi is exclusive, so mid - 1 would drop an entry not yet compared.
            hi = mid;
        } else {
            uint32_t length = Get16(e + 2);
            uint32_t offset = Get32(e + 4);
            if (length == 0 || offset < fmt::kHeaderSize || !Fits(blob, offset, length)) {
                return false;
            }
            text = std::string_view(reinterpret_cast<const char*>(blob.data + offset), length);
            return true;
        }
    }
    return false;
}

// A non-null name selects by name and ignores id; a null name selects by id, and then only among
// dialogs that have no name. The first match decides, even if ReadDialog then rejects it.
bool FindDialog(const Blob& blob, const char* name, uint16_t id, DialogTemplate& out) {
    out = DialogTemplate();
    for (uint32_t i = 0; i < blob.dialogCount; ++i) {
        uint32_t at = Get32(blob.data + blob.dialogs + 4 * i);
        if (!Fits(blob, at, fmt::kDialogSize)) {
            // An unreadable entry is skipped, so it does not hide the dialogs after it.
            continue;
        }
        std::string dialogName;
        if (!Text(blob, Get32(blob.data + at + fmt::kDlgName), dialogName)) {
            continue;
        }
        bool match = name != nullptr
                         ? !dialogName.empty() && SameNoCase(dialogName, name)
                         : dialogName.empty() && Get16(blob.data + at + fmt::kDlgId) == id;
        if (match) {
            return ReadDialog(blob, at, out);
        }
    }
    return false;
}

// OpenBlob has already bounded the block. The pointer leads into the blob, so a caller that
// outlives the module's mapping must copy the bytes first.
bool VersionBlock(const Blob& blob, const uint8_t*& data, size_t& size) {
    data = nullptr;
    size = 0;
    if (blob.version == 0 || blob.versionSize == 0) {
        return false;
    }
    data = blob.data + blob.version;
    size = blob.versionSize;
    return true;
}

} // namespace w32::res
