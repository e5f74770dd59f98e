// reader_internal.h: what the format readers share: the reader record, the byte
// source (a file or a block of memory), global-memory blocks, checked size
// arithmetic and the table of format handlers.
//
// A format reader offers three handlers:
//   open   reads the header, checks the dimensions with CheckDimensions before any
//          pixel memory is allocated, fills r->info and allocates what it needs;
//   rows   delivers exactly `rows` further rows (the common layer clips the request
//          to the picture) or fails;
//   close  frees what open allocated; it runs after a failed open too, so every
//          handle it frees must be 0 or valid.
#ifndef DASKO_READ_READER_INTERNAL_H
#define DASKO_READ_READER_INTERNAL_H

#include "reader.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <type_traits>

#include "platform/win32.h"

namespace dasko {

// The bytes of the source: a file read through stdio or a block of memory.
struct Input {
    std::FILE* file;
    const uint8_t* data;
    uint64_t size; // the file's or the block's length in bytes
    uint64_t pos;  // memory sources only
};

// Opens the regular file at path for reading (file_input_*.cpp, one per platform):
// in->file and in->size; DASKO_ERR_OPEN (in left empty) for anything else.
DaskoResult OpenFileInput(const char* path, Input* in);

// Reads up to n bytes; returns how many were read (fewer only at the end or on an
// I/O error).
size_t InputRead(Input& in, void* dst, size_t n);
// Moves to an absolute offset (past the end too: reads there give nothing).
bool InputSeek(Input& in, uint64_t offset);
uint64_t InputTell(Input& in);

// A global memory block, locked from allocation to free.
struct Block {
    HGLOBAL handle;
    uint8_t* data;
    size_t size;
};

// Allocates a zero-filled block of `bytes` (>= 1) bytes; DASKO_ERR_NO_MEMORY when the
// size does not fit or the allocation fails. The block must be empty.
DaskoResult BlockAlloc(Block& block, uint64_t bytes);
// Frees the block (an empty one is ignored) and empties it.
void BlockFree(Block& block);

// Checked 64-bit size arithmetic: false when the result would overflow.
bool MulSize(uint64_t a, uint64_t b, uint64_t* out);
bool MulSize3(uint64_t a, uint64_t b, uint64_t c, uint64_t* out);
bool AddSize(uint64_t a, uint64_t b, uint64_t* out);

struct FormatOps;

// Rows in display order (orient.cpp), set up by DaskoOrient. The format reader keeps
// reading the stored picture described by Reader::info; the common layer delivers
// rows of this geometry.
struct Turn {
    uint32_t orientation;                         // 2..8 while rows are turned, else 0
    uint32_t width, height, rowBytes, pixelBytes; // the displayed picture
    Block picture;                                // orientations 3..8: the displayed picture
    bool read;                                    // picture holds every row
};

struct Reader {
    HGLOBAL self;
    Input in;
    DaskoLimits limits;    // defaults applied
    DaskoPictureInfo info; // filled by the format's open
    const FormatOps* ops;
    Block state;         // the format reader's own record
    uint32_t nextRow;    // the next row to deliver
    DaskoResult failure; // DASKO_OK until a read fails; then sticky
    char message[256];
    Turn turn;
};

// The height and row bytes of the rows the reader delivers.
inline uint32_t DeliveredHeight(const Reader& r) {
    return r.turn.orientation != 0 ? r.turn.height : r.info.height;
}
inline uint32_t DeliveredRowBytes(const Reader& r) {
    return r.turn.orientation != 0 ? r.turn.rowBytes : r.info.rowBytes;
}

// Delivers `rows` display rows from r.nextRow on (orient.cpp); the common layer
// clips the request as for a format's rows handler.
DaskoResult TurnedRows(Reader& r, uint8_t* buffer, size_t stride, uint32_t rows);

struct FormatOps {
    DaskoFormat format;
    DaskoResult (*open)(Reader& r);
    DaskoResult (*rows)(Reader& r, uint8_t* buffer, size_t stride, uint32_t rows);
    void (*close)(Reader& r);
};

// The handlers of each raster format (one file each).
extern const FormatOps kPngOps;
extern const FormatOps kJpegOps;
extern const FormatOps kGifOps;
extern const FormatOps kTiffOps;
extern const FormatOps kWebpOps;
extern const FormatOps kPnmOps;
extern const FormatOps kBmpOps;

// The largest side a limit may allow, whatever the caller asks for.
constexpr uint32_t kMaxSideCap = UINT32_C(1) << 30;

// DASKO_ERR_EMPTY for a zero side, DASKO_ERR_TOO_LARGE beyond the reader's limits.
DaskoResult CheckDimensions(Reader& r, uint64_t width, uint64_t height);

// The memory budget (budget.cpp): the decoded picture (rowBytes, the bytes of a
// delivered row, times info.height) plus ownBytes, the reader's own buffers, against
// limits.maxBytes; DASKO_ERR_BUDGET, with the figures as the detail, when over it.
// Called before the reader allocates anything of the picture's size.
DaskoResult CheckBudget(Reader& r, uint64_t rowBytes, uint64_t ownBytes);
// Whether the decoded picture and ownBytes fit the budget (no detail recorded).
bool FitsBudget(const Reader& r, uint64_t rowBytes, uint64_t height, uint64_t ownBytes);

// Records a detail for DaskoReaderMessage (printf format); returns `result`.
DaskoResult Fail(Reader& r, DaskoResult result, const char* format, ...)
    __attribute__((format(QV_PRINTF_FORMAT, 3, 4)));

// Allocates the format reader's record T (zero-filled) in r.state.
template <typename T>
DaskoResult AllocState(Reader& r, T** out) {
    static_assert(std::is_trivially_default_constructible_v<T>);
    *out = nullptr;
    DaskoResult res = BlockAlloc(r.state, sizeof(T));
    if (res != DASKO_OK) {
        return res;
    }
    *out = new (r.state.data) T;
    return DASKO_OK;
}

template <typename T>
T* State(Reader& r) {
    return reinterpret_cast<T*>(r.state.data);
}

// Fills the info for indexed rows with a gray ramp of 2^bits entries (bits 1..8).
void SetGrayRamp(DaskoPictureInfo& info, uint32_t bits);
// Sets the row kind and rowBytes (width must already be set).
void SetRowKind(DaskoPictureInfo& info, DaskoRowKind kind);

} // namespace dasko

struct DaskoReader : dasko::Reader {};

#endif // DASKO_READ_READER_INTERNAL_H
