// record_writers.cpp: VxWriteBytes, VxWriteWords, VxWriteDwords, VxWriteStruct:
// values and fixed-layout records written little-endian, whatever the host's order.
//
// VxWriteStruct reads each record as the C compiler lays it out: every field at a
// multiple of its own size (C 1, S 2, L 4 bytes) and the record's size rounded up
// to its largest field, so that count records of an array are read one after
// another. It writes the fields packed, without the padding. Values are packed
// into a small buffer and written in chunks; a stream that fails stops the run, and
// the result counts the values or records that were written whole.
#include <cstring>

#include "stream.h"

namespace vx {
namespace {

constexpr size_t kChunkBytes = 4096;
constexpr size_t kMaxFields = 256; // longest format accepted: a record of 1 KiB at most

void PutLe(unsigned char* out, uint32_t value, size_t width) {
    for (size_t i = 0; i < width; ++i) {
        out[i] = static_cast<unsigned char>(value >> (8 * i));
    }
}

// The value of width bytes at in, in the host's order.
uint32_t GetHost(const unsigned char* in, size_t width) {
    if (width == 1) {
        return in[0];
    }
    if (width == 2) {
        uint16_t v;
        std::memcpy(&v, in, sizeof v);
        return v;
    }
    uint32_t v;
    std::memcpy(&v, in, sizeof v);
    return v;
}

// Writes out[0..used) and empties it; false when the stream took less.
bool Flush(Stream& s, unsigned char* out, size_t* used) {
    uint32_t n = static_cast<uint32_t>(*used); // at most kChunkBytes
    *used = 0;
    return n == 0 || WriteBytes(s, out, n) == n;
}

int32_t WriteValues(VXSTREAM stream, const void* values, uint32_t count, size_t width) {
    Stream* s = FindWritable(stream);
    if (s == nullptr || count == 0) {
        return 0;
    }
    if (values == nullptr) {
        s->failed = true;
        return 0;
    }
    const auto* in = static_cast<const unsigned char*>(values);
    unsigned char out[kChunkBytes];
    size_t used = 0;
    int64_t written = 0;
    for (uint32_t i = 0; i < count; ++i) {
        PutLe(out + used, GetHost(in + size_t{i} * width, width), width);
        used += width;
        if (used == kChunkBytes || i + 1 == count) {
            size_t inChunk = used / width;
            if (!Flush(*s, out, &used)) {
                break;
            }
            written += static_cast<int64_t>(inChunk);
        }
    }
    return ToI32(written); // bytes are bounded by kMaxStreamBytes, values even more
}

struct Layout {
    size_t widths[kMaxFields];
    size_t offsets[kMaxFields];
    size_t fields = 0;
    size_t recordBytes = 0; // as read: aligned
    size_t packedBytes = 0; // as written
};

// False for an empty format, an unknown letter or one too many fields.
bool ParseLayout(const char* format, Layout& l) {
    size_t offset = 0;
    size_t largest = 1;
    for (const char* p = format; *p != '\0'; ++p) {
        size_t width = *p == 'C' ? 1 : *p == 'S' ? 2 : *p == 'L' ? 4 : 0;
        if (width == 0 || l.fields == kMaxFields) {
            return false;
        }
        offset = (offset + width - 1) / width * width;
        l.widths[l.fields] = width;
        l.offsets[l.fields] = offset;
        ++l.fields;
        offset += width;
        l.packedBytes += width;
        largest = width > largest ? width : largest;
    }
    l.recordBytes = (offset + largest - 1) / largest * largest;
    return l.fields > 0;
}

int32_t WriteStruct(VXSTREAM stream, const char* format, const void* record, uint32_t count) {
    Layout l;
    Stream* s = FindWritable(stream);
    if (format == nullptr || !ParseLayout(format, l)) {
        if (s != nullptr) {
            s->failed = true;
        }
        return -1;
    }
    if (s == nullptr || count == 0) {
        return 0;
    }
    if (record == nullptr) {
        s->failed = true;
        return 0;
    }
    const auto* in = static_cast<const unsigned char*>(record);
    unsigned char out[kChunkBytes]; // a packed record is at most 4 * kMaxFields bytes
    static_assert(4 * kMaxFields <= kChunkBytes, "one record fits the chunk");
    size_t used = 0;
    size_t pending = 0;
    int64_t written = 0;
    for (uint32_t r = 0; r < count; ++r) {
        if (used + l.packedBytes > kChunkBytes) {
            if (!Flush(*s, out, &used)) {
                return ToI32(written);
            }
            written += static_cast<int64_t>(pending);
            pending = 0;
        }
        const unsigned char* rec = in + size_t{r} * l.recordBytes;
        for (size_t f = 0; f < l.fields; ++f) {
            PutLe(out + used, GetHost(rec + l.offsets[f], l.widths[f]), l.widths[f]);
            used += l.widths[f];
        }
        ++pending;
    }
    if (Flush(*s, out, &used)) {
        written += static_cast<int64_t>(pending);
    }
    return ToI32(written);
}

} // namespace
} // namespace vx

extern "C" {

VX_EXPORT int32_t VxWriteBytes(VXSTREAM stream, const void* values, uint32_t count) {
    return vx::WriteValues(stream, values, count, 1);
}

VX_EXPORT int32_t VxWriteWords(VXSTREAM stream, const void* values, uint32_t count) {
    return vx::WriteValues(stream, values, count, 2);
}

VX_EXPORT int32_t VxWriteDwords(VXSTREAM stream, const void* values, uint32_t count) {
    return vx::WriteValues(stream, values, count, 4);
}

VX_EXPORT int32_t VxWriteStruct(VXSTREAM stream, LPCSTR format, const void* record,
                                uint32_t count) {
    return vx::WriteStruct(stream, format, record, count);
}

} // extern "C"
