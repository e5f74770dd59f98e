/* vornex32.h: the support library libvornex32.so.
 *
 * Streams (files, host write callbacks, growing movable memory blocks), record
 * writers and path splitting. Every operation uses the caller-cleans convention.
 * A stream is a 32-bit handle, 0 meaning none.
 *
 * Streams on files write to a temporary file beside the destination and rename it
 * over the destination only when VxStreamClose succeeds, so a failed or abandoned
 * export never destroys an existing file nor leaves a partial one. A stream on a host
 * write callback spools its output until close and delivers it in file order, so
 * that a seek back and a patch of an earlier byte work. Any failed write marks the
 * stream failed; VxStreamClose then reports the failure.
 */
#ifndef VORNEX32_VORNEX32_H
#define VORNEX32_VORNEX32_H

#include "w32/w32.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VX_EXPORT __attribute__((visibility("default")))

typedef uint32_t VXSTREAM;

/* Stream open modes */
#define VX_OPEN_READ 0x0000u
#define VX_OPEN_WRITE 0x1001u /* create or truncate, for writing */
#define VX_OPEN_DELETE 0x0200u /* delete the named file; returns 0 */

/* Seek origins */
#define VX_SEEK_SET 0
#define VX_SEEK_CUR 1
#define VX_SEEK_END 2

/* The host's write callback: receives the StreamTarget's target value and a run of
 * the file's bytes, in file order. Returns the number of bytes it accepted; anything
 * other than count marks the stream failed. */
typedef int32_t(WINAPI* VxWriteProc)(uintptr_t target, const void* bytes, uint32_t count);

/* StreamTarget: 24 bytes, zero-filled by the caller. On a 32-bit build the six u32
 * `target`, reserved, `growBy`, reserved, `writeProc`, reserved; on a 64-bit build
 * `target` and `writeProc` take the place of their reserved neighbours, so the record
 * keeps its size and the offsets of growBy (8) and writeProc (16).
 *   writeProc set: the stream writes through writeProc, handing it target.
 *   no path, no writeProc: target is the address of a variable (void*) that holds the
 *   locked address of a movable block from GlobalAlloc; the stream grows the block by
 *   growBy bytes (at least) as needed and keeps the variable current. At close the
 *   block is exactly the length of the written file. */
typedef struct StreamTarget {
#if UINTPTR_MAX == 0xFFFFFFFFu
    uintptr_t target;
    uint32_t reserved0;
    uint32_t growBy;
    uint32_t reserved1;
    VxWriteProc writeProc;
    uint32_t reserved2;
#else
    uintptr_t target;
    uint32_t growBy;
    uint32_t reserved1;
    VxWriteProc writeProc;
#endif
} StreamTarget;

#ifdef __cplusplus
static_assert(sizeof(StreamTarget) == 24, "StreamTarget is 24 bytes");
static_assert(offsetof(StreamTarget, growBy) == 8, "growBy at 8");
static_assert(offsetof(StreamTarget, writeProc) == 16, "writeProc at 16");
#endif

/* path: file to open, or null with a target. target: null for a file. mode: above.
 * Returns a stream, or 0 on failure (and always 0 for VX_OPEN_DELETE). */
VX_EXPORT VXSTREAM VxStreamOpen(LPCSTR path, const StreamTarget* target, uint32_t mode);
/* Returns 0 when the stream was closed and everything written reached its target. */
VX_EXPORT int32_t VxStreamClose(VXSTREAM stream);
/* Ends an abandoned output: nothing reaches the target; a file stream removes its
 * temporary file and leaves any existing destination (path) as it was. Returns 0. */
VX_EXPORT int32_t VxStreamAbort(VXSTREAM stream, LPCSTR path);
/* Returns the number of bytes read (less at the end of the file, -1 on error). */
VX_EXPORT int32_t VxStreamRead(VXSTREAM stream, void* buffer, uint32_t count);
/* Returns the new position, or -1 on error. */
VX_EXPORT int32_t VxStreamSeek(VXSTREAM stream, int32_t offset, int32_t origin);
/* Returns the number of bytes written; a short count marks the stream failed. */
VX_EXPORT int32_t VxStreamWrite(VXSTREAM stream, const void* bytes, uint32_t count);
/* Write count 8-, 16- or 32-bit values, little-endian. Return the number of values. */
VX_EXPORT int32_t VxWriteBytes(VXSTREAM stream, const void* values, uint32_t count);
VX_EXPORT int32_t VxWriteWords(VXSTREAM stream, const void* values, uint32_t count);
VX_EXPORT int32_t VxWriteDwords(VXSTREAM stream, const void* values, uint32_t count);
/* format: letters S (16 bits), L (32 bits), C (a byte), read from a naturally aligned
 * record and written packed little-endian; count records of sizeof(record) each, the
 * record size being the aligned size of the format. Returns the number of records
 * written, or -1 for a format with another letter. */
VX_EXPORT int32_t VxWriteStruct(VXSTREAM stream, LPCSTR format, const void* record,
                                uint32_t count);

/* Path splitting; out has MAX_PATH characters and receives at most MAX_PATH - 1 of
 * them and a NUL. Both '/' and '\' separate folders. */
/* out = drive and folders of path, with the trailing separator ("" when none). */
VX_EXPORT void VxPathDirectory(LPSTR out, LPCSTR path);
/* out = file name and extension of path. */
VX_EXPORT void VxPathFileName(LPSTR out, LPCSTR path);

#ifdef __cplusplus
}
#endif

#endif /* VORNEX32_VORNEX32_H */
