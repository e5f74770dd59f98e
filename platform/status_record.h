// status_record.h: the records that the export job hands to the import filter:
// the StatusRecord (status and progress context of one export) and the
// ImportRequest that carries it, with the status callback's form.
//
// Both are fixed-layout records shared with the import filter. On a 32-bit build
// the offsets are the documented ones; on a 64-bit build the pointer fields take
// 8 bytes and the records grow:
//
//   StatusRecord        32-bit  64-bit        ImportRequest   32-bit  64-bit
//     kind                 0       0            kind             0       0
//     statusContext        4       4            importSetup      4       4
//     statusCallback       8       8            exportSetup      8       8
//     driverEntry         12      16            text1           12      16
//     drawingDC           16      24            text2           16      24
//     referenceDC         20      28            requestText     20      32
//     picture[6]          24      32            status          24      40
//     callerValue         48      56            reserved0       28      48
//     reserved            52      60            reserved1       32      52
//     (size)              56      64            (size)          36      56
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32.h"

namespace qv {

// The export's status callback (the support library's VxStatusCallback): the
// status context, then six values; callee-cleans. The sixth value is pointer-sized
// because one message (the follow-up 2, 61 of CallStatus) passes an address in it;
// on a 32-bit build all seven arguments are 32 bits. A nonzero answer to a poll
// (0, 0, 0, p, 0, 0) asks to stop.
using StatusCallback = uint32_t(WINAPI*)(uint32_t context, uint32_t a, uint32_t b, uint32_t c,
                                         uint32_t d, uint32_t e, uintptr_t f);

// A driver's handshake entry (dd_entry, RASTER_dd_entry): code, 4-byte buffer, value.
using DriverHandshake = int32_t(WINAPI*)(int16_t code, void* buffer, uint32_t value);

struct StatusRecord {
    uint16_t kind; // 0
    uint16_t unset;
    uint32_t statusContext;        // from VxStatusBegin
    StatusCallback statusCallback; // may be null
    DriverHandshake driverEntry;   // dd_entry or RASTER_dd_entry
    HDC drawingDC;                 // vector driver: the recording metafile's DC
    HDC referenceDC;               // vector driver: the display information context
    uint32_t picture[6];           // the host's PictureRecord; [0] the memory result
    uint32_t callerValue;          // ExportCB / ExportBMCB caller value, else 0
    uint32_t reserved;
};

struct ImportRequest {
    uint16_t kind; // 0
    uint16_t unset;
    HGLOBAL importSetup; // the import filter's own setup
    HGLOBAL exportSetup; // this module's setup handle
    const char* text1;   // empty string
    const char* text2;   // empty string
    char* requestText;   // 260-byte buffer from VxFillRequestText
    StatusRecord* status;
    uint32_t reserved0;
    uint32_t reserved1;
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(StatusRecord, statusContext) == 4);
static_assert(offsetof(StatusRecord, statusCallback) == 8);
static_assert(offsetof(StatusRecord, driverEntry) == 12);
static_assert(offsetof(StatusRecord, drawingDC) == 16);
static_assert(offsetof(StatusRecord, referenceDC) == 20);
static_assert(offsetof(StatusRecord, picture) == 24);
static_assert(offsetof(StatusRecord, callerValue) == 48);
static_assert(offsetof(StatusRecord, reserved) == 52);
static_assert(sizeof(StatusRecord) == 56);
static_assert(offsetof(ImportRequest, importSetup) == 4);
static_assert(offsetof(ImportRequest, exportSetup) == 8);
static_assert(offsetof(ImportRequest, text1) == 12);
static_assert(offsetof(ImportRequest, text2) == 16);
static_assert(offsetof(ImportRequest, requestText) == 20);
static_assert(offsetof(ImportRequest, status) == 24);
static_assert(offsetof(ImportRequest, reserved0) == 28);
static_assert(offsetof(ImportRequest, reserved1) == 32);
static_assert(sizeof(ImportRequest) == 36);
#else
static_assert(offsetof(StatusRecord, statusContext) == 4);
static_assert(offsetof(StatusRecord, statusCallback) == 8);
static_assert(offsetof(StatusRecord, driverEntry) == 16);
static_assert(offsetof(StatusRecord, drawingDC) == 24);
static_assert(offsetof(StatusRecord, referenceDC) == 28);
static_assert(offsetof(StatusRecord, picture) == 32);
static_assert(offsetof(StatusRecord, callerValue) == 56);
static_assert(offsetof(StatusRecord, reserved) == 60);
static_assert(sizeof(StatusRecord) == 64);
static_assert(offsetof(ImportRequest, importSetup) == 4);
static_assert(offsetof(ImportRequest, exportSetup) == 8);
static_assert(offsetof(ImportRequest, text1) == 16);
static_assert(offsetof(ImportRequest, text2) == 24);
static_assert(offsetof(ImportRequest, requestText) == 32);
static_assert(offsetof(ImportRequest, status) == 40);
static_assert(offsetof(ImportRequest, reserved0) == 48);
static_assert(offsetof(ImportRequest, reserved1) == 52);
static_assert(sizeof(ImportRequest) == 56);
#endif

} // namespace qv
