/* reader.h: the import filter's picture readers. They turn a source file (or a block
 * of memory) into rows for a driver: PNG, JPEG, GIF, TIFF and WebP through the
 * system's libraries, PNM/PAM and BMP through our own parsers. Windows Metafiles are only
 * recognised here; the metafile path reads them.
 *
 * Use: DaskoSniff* to learn the format, DaskoOpen* for the picture's description,
 * DaskoReadRows repeatedly for the rows (top row first, as many as asked for each
 * call), DaskoClose. One reader at a time per thread; a reader keeps no state
 * outside its own block, so nothing survives DaskoClose.
 *
 * Rows come in one of two kinds:
 *   DASKO_ROWS_INDEX8  one byte per pixel, an index into the palette (palette and
 *                      grayscale sources; 1-, 2- and 4-bit indices are widened). A
 *                      gray source's palette is a ramp of 2, 4, 16 or 256 entries as
 *                      its bit depth says; every index the file can hold has an entry.
 *   DASKO_ROWS_RGB24   three bytes per pixel: red, green, blue.
 * Alpha is composited over white per 8-bit channel as (c*a + 255*(255-a) + 127)/255;
 * an indexed source with transparency composites its palette entries and stays
 * indexed. A 16-bit sample becomes its high byte (PNM maxvals other than 255 and
 * 65535 are scaled to 0..255 with rounding). CMYK becomes RGB as
 * R = ((255-C)*(255-K) + 127)/255 (likewise G from M, B from Y), after undoing the
 * inversion that Adobe-marked JPEG files store. Indices beyond a file's palette get
 * the gray entry (i, i, i) so that every index has a colour. Animated GIF, animated WebP and
 * multi-page TIFF give their first frame or page, composited onto the canvas over
 * white.
 *
 * Memory: the reader's own state, rows and whole pictures are global memory blocks
 * (GlobalAlloc of libw32), so a failed allocation is DASKO_ERR_NO_MEMORY. Sizes are
 * refused by the header's dimensions before anything is allocated for the pixels.
 */
#ifndef DASKO_READ_READER_H
#define DASKO_READ_READER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum DaskoFormat {
    DASKO_FORMAT_UNKNOWN = 0,
    DASKO_FORMAT_PNG = 1,
    DASKO_FORMAT_JPEG = 2,
    DASKO_FORMAT_GIF = 3,
    DASKO_FORMAT_TIFF = 4,
    DASKO_FORMAT_WEBP = 5,
    DASKO_FORMAT_PNM = 6,
    DASKO_FORMAT_WMF = 7,
    DASKO_FORMAT_BMP = 8
} DaskoFormat;

typedef enum DaskoResult {
    DASKO_OK = 0,
    DASKO_ERR_OPEN = 1,           /* the file cannot be opened (missing, a directory, unreadable) */
    DASKO_ERR_UNKNOWN_FORMAT = 2, /* the first bytes name no format we know */
    DASKO_ERR_CORRUPT = 3,        /* corrupt or truncated data */
    DASKO_ERR_UNSUPPORTED = 4,    /* a variant of a known format that we do not read */
    DASKO_ERR_EMPTY = 5,          /* a picture of zero width or height */
    DASKO_ERR_TOO_LARGE = 6,      /* the picture's dimensions exceed the reader's limits */
    DASKO_ERR_NO_MEMORY = 7,      /* an allocation failed */
    DASKO_ERR_METAFILE = 8,       /* a Windows Metafile: not a raster picture */
    DASKO_ERR_ARGUMENT = 9,       /* a null pointer or a reader in the wrong state */
    DASKO_ERR_PAST_END = 10,      /* every row has already been delivered */
    DASKO_ERR_BUDGET = 11         /* decoding would need more memory than limits.maxBytes */
} DaskoResult;
#define DASKO_RESULT_COUNT 12

typedef enum DaskoRowKind { DASKO_ROWS_INDEX8 = 1, DASKO_ROWS_RGB24 = 2 } DaskoRowKind;

/* Size limits, checked against the header before any pixel memory is allocated.
 * A field of 0 takes its default.
 * maxBytes is the memory budget: the decoded picture (rowBytes * height, as a
 * driver holds it) and the reader's own buffers (a whole interlaced picture, a TIFF
 * strip, a progressive JPEG's coefficients) together. A JPEG over the budget is
 * decoded with the decoder's own scaling (1/2, 1/4 or 1/8) when a scaled picture
 * fits it and stays at least minWidth x minHeight (the largest output the caller
 * can make of it; 0 x 0 allows no scaling); otherwise, and for every other format,
 * DASKO_ERR_BUDGET. A picture within the budget is never scaled. */
typedef struct DaskoLimits {
    uint64_t maxPixels; /* width * height; default DASKO_DEFAULT_MAX_PIXELS */
    uint32_t maxSide;   /* width and height each; default DASKO_DEFAULT_MAX_SIDE */
    uint32_t minWidth;  /* scaling bound (see above); 0: no scaling */
    uint32_t minHeight;
    uint64_t maxBytes; /* default DASKO_DEFAULT_MAX_BYTES */
} DaskoLimits;
#define DASKO_DEFAULT_MAX_PIXELS (UINT64_C(1) << 28)
#define DASKO_DEFAULT_MAX_SIDE UINT32_C(1000000)
#define DASKO_DEFAULT_MAX_BYTES (UINT64_C(1) << 30)

typedef struct DaskoPictureInfo {
    uint32_t format;          /* DaskoFormat */
    uint32_t width;           /* pixels, >= 1 */
    uint32_t height;          /* pixels, >= 1 */
    uint32_t rowKind;         /* DaskoRowKind */
    uint32_t rowBytes;        /* bytes of one delivered row: width or width * 3 */
    uint32_t paletteSize;     /* INDEX8: 2..256 entries; RGB24: 0 */
    uint32_t sourceBits;      /* INDEX8: bits per index in the file (1, 2, 4 or 8) */
    uint32_t hasResolution;   /* 1 when xDpi and yDpi hold the file's resolution */
    double xDpi;              /* pixels per inch across, > 0 when hasResolution */
    double yDpi;              /* pixels per inch down, > 0 when hasResolution */
    uint32_t orientation;     /* EXIF orientation 1..8 the file states (JPEG); 0 when none,
                                 or a value outside 1..8. Rows come as stored until
                                 DaskoOrient */
    uint8_t palette[256 * 3]; /* red, green, blue; entries from paletteSize on: no meaning */
    char detail[160];         /* after a failed open: what went wrong, "" when nothing more */
} DaskoPictureInfo;

typedef struct DaskoReader DaskoReader;

/* The format named by a file's first bytes.
 *   head: the first bytes of the file (may be null when size is 0)
 *   size: how many bytes head holds; 16 are enough for every format
 * Returns DASKO_FORMAT_UNKNOWN when nothing matches. */
DaskoFormat DaskoSniff(const uint8_t* head, size_t size);

/* Reads the first bytes of a file and sniffs them.
 *   path: the file (in)
 *   format: the format found (out; DASKO_FORMAT_UNKNOWN on any failure)
 * Returns DASKO_OK, DASKO_ERR_OPEN, DASKO_ERR_UNKNOWN_FORMAT or DASKO_ERR_ARGUMENT. */
DaskoResult DaskoSniffFile(const char* path, DaskoFormat* format);

/* Opens a picture file and reads its header.
 *   path: the file (in)
 *   limits: size limits (in; null for the defaults)
 *   reader: the new reader (out; null on failure)
 *   info: the picture's description (out; on failure cleared but for its detail)
 * On failure nothing stays allocated. */
DaskoResult DaskoOpenFile(const char* path, const DaskoLimits* limits, DaskoReader** reader,
                          DaskoPictureInfo* info);

/* As DaskoOpenFile, for a picture held in memory; the bytes must stay valid and
 * unchanged until DaskoClose.
 *   data, size: the file's bytes (in; data may be null only when size is 0) */
DaskoResult DaskoOpenMemory(const void* data, size_t size, const DaskoLimits* limits,
                            DaskoReader** reader, DaskoPictureInfo* info);

/* Delivers the next rows, top row first.
 *   reader: an open reader (in/out)
 *   buffer: where row i of this call starts at buffer + i * stride (out)
 *   stride: bytes from one row to the next, >= info.rowBytes
 *   rows: how many rows are wanted, >= 1; fewer are delivered at the picture's end
 *   delivered: how many rows were written (out; may be null)
 * After an error the reader keeps failing with the same code. Asking past the
 * last row gives DASKO_ERR_PAST_END. */
DaskoResult DaskoReadRows(DaskoReader* reader, uint8_t* buffer, size_t stride, uint32_t rows,
                          uint32_t* delivered);

/* From now on the rows come in display order: turned and mirrored as the picture's
 * orientation says (2..8; 0 and 1 leave the reader as it is).
 *   reader: an open reader from which no rows have been read yet (in/out)
 *   info: its description (in/out): becomes the displayed picture's (width and
 *         height, rowBytes, xDpi and yDpi swapped for 5..8) with orientation 1
 * Orientation 2 mirrors each row as it streams. The others read the whole picture
 * at the first DaskoReadRows into one block of the picture's size (width * height *
 * pixel bytes, which the open's size limits bound); a failed allocation is then
 * that call's DASKO_ERR_NO_MEMORY. That block counts against the memory budget with
 * the picture: DASKO_ERR_BUDGET when both do not fit limits.maxBytes. DASKO_ERR_ARGUMENT
 * when rows have been read. */
DaskoResult DaskoOrient(DaskoReader* reader, DaskoPictureInfo* info);

/* The detail of the reader's last failure (the library's message when there is
 * one), or "" when none; valid until the next call on the reader. */
const char* DaskoReaderMessage(const DaskoReader* reader);

/* Frees a reader and everything it holds; a null reader is ignored. */
void DaskoClose(DaskoReader* reader);

/* A message text for every result code (unknown codes give a text too). */
const char* DaskoResultText(DaskoResult result);

/* The format's short name ("PNG", ..., "unknown"). */
const char* DaskoFormatName(DaskoFormat format);

#ifdef __cplusplus
}
#endif

#endif /* DASKO_READ_READER_H */
