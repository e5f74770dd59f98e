/* filter_api.h: the filter module's exports as a host sees them: the records a host
 * passes to an export, and a function type for every export, for GetProcAddress.
 *
 * All exports use the callee-cleans convention except QAVGetFilterVersion.
 * Export results are 16-bit statuses (0 success); EscapeSetup returns 0 or -1.
 */
#ifndef QORVU_FILTER_API_H
#define QORVU_FILTER_API_H

#include <stddef.h>
#include <stdint.h>

#include "platform/win32.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ExportFileSpec: only the NUL-terminated output path at offset 12 is read; an empty
 * path asks for the file in a memory block, returned in PictureRecord element 0. */
typedef struct ExportFileSpec {
    uint8_t unused[12];
    char path[MAX_PATH];
} ExportFileSpec;

/* PictureRecord: six values handed on to the import filter and the drivers. Element 5
 * is the picture's resolution in pixels per inch (vector path). Element 0 comes back
 * as the memory block of the finished file when the output path is empty. */
typedef struct PictureRecord {
    uint32_t value[6];
} PictureRecord;

/* The host's write callback: the caller value given to ExportCB/ExportBMCB, then a run
 * of the file's bytes in file order; returns the number of bytes it took. */
typedef int32_t(WINAPI* QvWriteCallback)(uintptr_t callerValue, const void* bytes, uint32_t count);

typedef int16_t(WINAPI* GetFilterInfoProc)(int32_t, int32_t, HGLOBAL* setup, int32_t);
typedef uint32_t(CDECL* QAVGetFilterVersionProc)(void);
typedef HGLOBAL(WINAPI* CreateSetupProc)(HINSTANCE module, LPCSTR profileFile, LPCSTR profileName,
                                         LPCSTR indexSection);
typedef int32_t(WINAPI* DestroySetupProc)(HGLOBAL setup);
/* input: an address for codes 9 to 14 and 18, 19; the value itself for 25 and 81. */
typedef int32_t(WINAPI* EscapeSetupProc)(HGLOBAL setup, int32_t code, int32_t size, intptr_t input,
                                         void* output, int32_t writeProfile);
typedef int16_t(WINAPI* ExportProc)(const ExportFileSpec* file, PictureRecord* picture,
                                    HGLOBAL setup);
typedef int16_t(WINAPI* ExportCallbackProc)(const ExportFileSpec* file, PictureRecord* picture,
                                            HGLOBAL setup, uint32_t callerValue,
                                            QvWriteCallback callback);

/* EscapeSetup codes */
#define QV_ESC_COLOR_FORMAT 9
#define QV_ESC_COMPRESSION 10
#define QV_ESC_X_RESOLUTION 11
#define QV_ESC_Y_RESOLUTION 12
#define QV_ESC_WIDTH 13
#define QV_ESC_HEIGHT 14
#define QV_ESC_GET_RESOLUTION 16
#define QV_ESC_GET_SIZE 17
#define QV_ESC_RESOLUTION_MODE 18
#define QV_ESC_SIZE_MODE 19
#define QV_ESC_SET_VALUE 25
#define QV_ESC_GET_VALUE 26
#define QV_ESC_WRITE_CALLBACK 81

/* Values of escape 9 (color format) and 10 (compression). */
#define QV_FORMAT_BILEVEL 140
#define QV_FORMAT_16 144
#define QV_FORMAT_256 145
#define QV_FORMAT_24 146
#define QV_COMPRESS_NONE 150
#define QV_COMPRESS_RLE 168

#ifdef __cplusplus
}
#endif

#endif /* QORVU_FILTER_API_H */
