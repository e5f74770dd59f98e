/* vornex32.h: the support library libvornex32.so.
 *
 * Streams (files, host write callbacks, growing movable memory blocks), record
 * writers, path splitting, and the status context of an export with the host's
 * settings for it (at the end of this file). Every operation uses the caller-cleans
 * convention except the status callback.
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

#include "platform/win32.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Exported: visible under the stand-in; on Windows vornex32.def lists the exports. */
#if defined(_WIN32)
#define VX_EXPORT
#else
#define VX_EXPORT __attribute__((visibility("default")))
#endif

typedef uint32_t VXSTREAM;

/* Stream open modes */
#define VX_OPEN_READ 0x0000u
#define VX_OPEN_WRITE 0x1001u  /* create or truncate, for writing */
#define VX_OPEN_DELETE 0x0200u /* delete the named file; returns 0 */

/* Seek origins */
#define VX_SEEK_SET 0
#define VX_SEEK_CUR 1
#define VX_SEEK_END 2

/* The host's write callback: receives the StreamTarget's target value and a run of
 * the file's bytes, in file order, all during VxStreamClose. Returns the number of
 * bytes it accepted; anything other than count ends the delivery and makes the
 * close fail. */
typedef int32_t(WINAPI* VxWriteProc)(uintptr_t target, const void* bytes, uint32_t count);

/* StreamTarget: 24 bytes, zero-filled by the caller. On a 32-bit build the six u32
 * `target`, reserved, `growBy`, reserved, `writeProc`, reserved; on a 64-bit build
 * `target` and `writeProc` take the place of their reserved neighbours, so the record
 * keeps its size and the offsets of growBy (8) and writeProc (16).
 *   writeProc set: the stream writes through writeProc, handing it target.
 *   no path, no writeProc: target is the address of a variable (void*) that holds the
 *   locked address of a movable block from GlobalAlloc; the stream grows the block by
 *   growBy bytes (at least) as needed and keeps the variable current. At close the
 *   block is exactly the length of the written file (1 byte, 0, when it is empty). */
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

/* Streams are used from one thread at a time (as everything in the filter).
 * Every operation accepts any handle: 0, stale and made-up handles fail cleanly.
 * Positions and lengths stay below 2^31 (the results are i32); a write that would
 * pass that fails the stream. Paths take both '/' and '\' as folder separators. */

/* path: file to open, or null (or empty) with a target.
 * target: null for a file; for writing, a StreamTarget as above. With writeProc set
 *   the stream goes to the callback even when a path is given (the path is then
 *   only passed along); else a path names a file; else target.target is the
 *   address of the memory block's address variable.
 * mode: VX_OPEN_READ (files only), VX_OPEN_WRITE, or VX_OPEN_DELETE.
 * Returns a stream, or 0 on failure (and always 0 for VX_OPEN_DELETE). Writing a
 * file fails at once when its folder does not exist or cannot be written, or when
 * an existing destination is not a regular file the caller may write. Deleting the
 * destination of an open write stream also discards that stream's output: its
 * close then leaves no file. */
VX_EXPORT VXSTREAM VxStreamOpen(LPCSTR path, const StreamTarget* target, uint32_t mode);
/* Ends the stream and frees its handle. Returns 0 when everything written reached
 * its target: the file replaced the destination (after a flush and a sync), the
 * callback accepted every byte, the memory block is exactly the file's length (at
 * least 1 byte, still locked as the caller had it, its address in the variable).
 * Non-zero for a failed stream, a failed delivery or a bad handle; a file's
 * destination is then left as it was. */
VX_EXPORT int32_t VxStreamClose(VXSTREAM stream);
/* Ends an abandoned output: nothing reaches the target; a file stream removes its
 * temporary file and leaves any existing destination (path, not touched) as it
 * was; a memory block keeps its current size and what was written. Returns 0, or
 * -1 for a bad handle. */
VX_EXPORT int32_t VxStreamAbort(VXSTREAM stream, LPCSTR path);
/* Read streams only. Returns the number of bytes read (less at the end of the file,
 * -1 on error or for a write stream). */
VX_EXPORT int32_t VxStreamRead(VXSTREAM stream, void* buffer, uint32_t count);
/* origin: VX_SEEK_SET, VX_SEEK_CUR or VX_SEEK_END. A position past the end is
 * allowed; a write there fills the gap with zeros. Returns the new position, or -1
 * (the position unchanged) for a negative or too large position or a bad origin. */
VX_EXPORT int32_t VxStreamSeek(VXSTREAM stream, int32_t offset, int32_t origin);
/* Writes at the position, overwriting and extending. Returns the number of bytes
 * written; a short count marks the stream failed, and a failed stream writes
 * nothing more (0). 0 for a bad handle or a read stream. */
VX_EXPORT int32_t VxStreamWrite(VXSTREAM stream, const void* bytes, uint32_t count);
/* Write count 8-, 16- or 32-bit values, little-endian whatever the host's order.
 * Return the number of values written (0 for a bad handle). */
VX_EXPORT int32_t VxWriteBytes(VXSTREAM stream, const void* values, uint32_t count);
VX_EXPORT int32_t VxWriteWords(VXSTREAM stream, const void* values, uint32_t count);
VX_EXPORT int32_t VxWriteDwords(VXSTREAM stream, const void* values, uint32_t count);
/* format: letters S (16 bits), L (32 bits), C (a byte), read from a naturally aligned
 * record (each field at a multiple of its size) and written packed little-endian;
 * count records of sizeof(record) each, the record size being the format's size
 * rounded up to its largest field. Returns the number of records written, or -1
 * for a null or empty format or one with another letter (which also fails the
 * stream). */
VX_EXPORT int32_t VxWriteStruct(VXSTREAM stream, LPCSTR format, const void* record, uint32_t count);

/* Path splitting; out must hold MAX_PATH characters (also for a file name) and
 * receives at most MAX_PATH - 1 of them and a NUL. Both '/' and '\' separate
 * folders; a leading drive ("C:") belongs to the folder part. A null path gives "". */
/* out = drive and folders of path, with the trailing separator ("" when none). */
VX_EXPORT void VxPathDirectory(LPSTR out, LPCSTR path);
/* out = file name and extension of path. */
VX_EXPORT void VxPathFileName(LPSTR out, LPCSTR path);

/* ---- Status context, setup query, request text, host flag, stop request -------------
 *
 * One export runs inside one status context, from VxStatusBegin to VxStatusEnd. The
 * context keeps the export's title and output path, the first error code reported
 * during the export (the export's result), the stop request and the last percentage.
 * One context exists at a time; its handle is checked by every call, so 0, stale and
 * made-up handles do nothing.
 *
 * While a context is open the first interrupt (SIGINT, Ctrl-C) becomes a stop request
 * and the second ends the process the default way; the interrupt disposition that was
 * in force before VxStatusBegin comes back at VxStatusEnd. A process that ignored
 * interrupts keeps ignoring them. When standard error is a terminal, the context
 * shows one progress line there, redrawn in place and cleared at the end; otherwise
 * (a pipe, a file) it writes nothing.
 *
 * The host side sets what the export reads: the request text (the source picture's
 * path, VxSetRequestText), the host flag (VxSetHostFlag), the import flags
 * (VxSetImportFlags) and a stop request
 * (VxRequestStop); after the export it reads the text of the result code
 * (VxResultText) and the detail text that came with the first error
 * (VxStatusDetail). */

typedef uint32_t VXSTATUS;

/* The status callback's messages (the arguments after the context):
 *   (0, -2, n, m, 0, 0)      announcement: a driver opened; the display starts at 0 %
 *   (0, 0, 0, 0, 0, 0)       poll: nonzero answer = stop
 *   (0, 0, 0, p, 0, 0)       progress, p percent done (clamped to 0..100): nonzero = stop
 *   (2, 61, 0, 0, 0, block)  follow-up after a nonzero answer to a poll or progress
 *                            call: nonzero (1) confirms the stop, which makes the
 *                            export's result 901; block (ten u32) is not read
 *   (1, code, 0, 0, 0, text) report an error: code (a result code, nonzero) becomes the
 *                            export's result when it is the first one; text is 0 or a
 *                            NUL-terminated detail (a decoder's message, a file name),
 *                            kept with the first error (at most 259 characters)
 * Any other message is ignored and answered 0. Once a stop was requested, the result
 * is 901 unless an error was reported before the request; errors reported after it
 * are its consequences and do not replace it. */
#define VX_STATUS_ANNOUNCE ((uint32_t)-2)
#define VX_STATUS_ERROR 1u
#define VX_STATUS_CONFIRM 2u
#define VX_STATUS_CONFIRM_CODE 61u

/* Callee-cleans. f is pointer-sized: the follow-up and the error report pass an
 * address in it (on a 32-bit build all seven arguments are 32 bits). */
typedef uint32_t(WINAPI* VxStatusProc)(VXSTATUS context, uint32_t a, uint32_t b, uint32_t c,
                                       uint32_t d, uint32_t e, uintptr_t f);

/* window: the host's active window (kept, not used); title: the display's title
 * (null: none); path: the output path (null or empty: output to memory or a
 * callback); kind (2), version (0x02000004) and value (the setup's escape value) are
 * kept with the context. Clears an earlier stop request and error detail, installs
 * the interrupt handler and decides whether the display is shown.
 * Returns the context, or 0 while another context is open. */
VX_EXPORT VXSTATUS VxStatusBegin(HWND window, LPCSTR title, LPCSTR path, int32_t kind,
                                 uint32_t version, uint32_t value);
/* Ends the context: clears the progress line, restores the interrupt disposition and
 * returns the export's status: the first error reported (0 when none), 901 for a
 * stop. -1 for a bad handle. */
VX_EXPORT int32_t VxStatusEnd(VXSTATUS context);
/* The status callback (see the messages above); its address goes into the
 * StatusRecord. A bad context is answered 0. */
VX_EXPORT uint32_t WINAPI VxStatusCallback(VXSTATUS context, uint32_t a, uint32_t b, uint32_t c,
                                           uint32_t d, uint32_t e, uintptr_t f);

/* EscapeSetup's form: setup, escape code, input size, input (an address or a value),
 * output area, write-to-profile flag; callee-cleans; 0 or -1. */
typedef int32_t(WINAPI* VxEscapeSetupProc)(HGLOBAL setup, int32_t code, int32_t size, LPVOID input,
                                           LPVOID output, int32_t flag);
/* Calls EscapeSetup of the module that allocated the setup block (W32GlobalOwner of
 * libw32) with the six arguments and returns its result. -1 when the handle is not
 * a live block, its owner is unknown or exports no EscapeSetup. */
VX_EXPORT int32_t VxSetupQuery(HGLOBAL setup, int32_t code, int32_t size, LPVOID input,
                               LPVOID output, int32_t flag);

/* buffer: MAX_PATH characters. Receives the request text that the host set (at most
 * MAX_PATH - 1 characters and a NUL); "" when none was set. A null buffer is ignored. */
VX_EXPORT void VxFillRequestText(LPSTR buffer);
/* The host flag (0 or 1), 0 until the host sets it. */
VX_EXPORT BOOL VxHostFlag(void);
/* The import flags (VX_IMPORT_* bits) that the host set, 0 until it sets them. The
 * import filter reads them once per import. */
VX_EXPORT uint32_t VxImportFlags(void);
/* Nonzero once a stop was requested in the current (or the last) status context:
 * by an interrupt or by VxRequestStop. The import filter asks it between rows. */
VX_EXPORT BOOL VxCancelRequested(void);

/* Host side. text: the source picture's path, or null for none. A text of MAX_PATH
 * characters or more is refused (a shortened path would name another file): the
 * request text is then empty and the result FALSE. TRUE when the text was stored. */
VX_EXPORT BOOL VxSetRequestText(LPCSTR text);
/* flag: nonzero for yes. */
VX_EXPORT void VxSetHostFlag(BOOL flag);
/* What the import filter does with the source beyond reading it; bits:
 *   VX_IMPORT_KEEP_ORIENTATION  rows in the order the file stores them: a picture's
 *                               EXIF orientation is not applied
 * Other bits are kept and mean nothing yet. They stay until the host sets others. */
#define VX_IMPORT_KEEP_ORIENTATION 0x1u
VX_EXPORT void VxSetImportFlags(uint32_t flags);
/* Asks the running export to stop, as the first interrupt does. Async-signal-safe and
 * callable from any thread. */
VX_EXPORT void VxRequestStop(void);
/* on: FALSE keeps the status context quiet even on a terminal (for --quiet); the
 * default is TRUE. Read at VxStatusBegin. */
VX_EXPORT void VxSetProgressDisplay(BOOL on);
/* The memory budget of the exports that follow (--memory-limit): the most bytes a
 * source picture's decoding may take, the decoded picture and the reader's own
 * buffers together. bytes: 0 restores the default, VX_DEFAULT_MEMORY_LIMIT (1 GiB).
 * The import filter reads it with VxMemoryLimit before it opens the source. */
#define VX_DEFAULT_MEMORY_LIMIT (UINT64_C(1) << 30)
VX_EXPORT void VxSetMemoryLimit(uint64_t bytes);
VX_EXPORT uint64_t VxMemoryLimit(void);
/* The message text of a result code (a static English text); a code without one
 * gives "unknown result code N", valid until the next such call on the thread. */
VX_EXPORT LPCSTR VxResultText(int32_t code);
/* out: MAX_PATH characters. Receives the detail text reported with the first error of
 * the current or last status context ("" when there was none). */
VX_EXPORT void VxStatusDetail(LPSTR out);

/* ---- Dialog utilities (callee-cleans) --------------------------------------------- */

/* Centres dialog on parent's window (0: on the screen) and keeps it inside the screen;
 * its size is unchanged. FALSE when the dialog's rectangle cannot be had or set. */
VX_EXPORT BOOL WINAPI VxPlaceDialog(HWND parent, HWND dialog);
/* Shows the message text of code (VxResultText) in a modal message box owned by the
 * active window, with style (MB_* buttons and icon) and the file name of instance's
 * module as caption (the stand-in's default caption when instance is 0). The two
 * reserved values are not used (callers pass 0). Returns MessageBoxA's answer, 0
 * when the box cannot be shown. */
VX_EXPORT INT WINAPI VxErrorBox(HINSTANCE instance, INT code, uint32_t reserved1,
                                uint32_t reserved2, UINT style);

#ifdef __cplusplus
}
#endif

#endif /* VORNEX32_VORNEX32_H */
