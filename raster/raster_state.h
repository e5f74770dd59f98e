// raster_state.h: the raster driver's state record, one per open drawing, and the
// process-wide pointer to the current one.
//
// The record lives in movable, zero-filled global memory from DD_OPEN to DD_CLOSE
// and stays locked while it is current. Fields are in the documented order with
// natural alignment; offsets on a 32-bit / 64-bit build (the pointer `reply` and
// `status` fields grow):
//   outStream 0, imageHandle 4, imageOpen 8, rowCursor 12, palette 16,
//   lastError 784, errorLogCapacity 788, errorCount 792, errorOverflow 796,
//   errorLog 800, extent 888, area 936, state 984, replyUsed 988, replySize 992,
//   replyHandle 996, reply 1000 / 1000, outputPath 1004 / 1008,
//   imageWidth 1264 / 1268, imageHeight 1268 / 1272, imageBitCount 1272 / 1276,
//   status 1276 / 1280, colorTranslation 1280 / 1288, resolution 1284 / 1292;
//   size 1288 / 1296.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/status_record.h"
#include "platform/win32.h"
#include "vornex32/vornex32.h"

namespace qv {

// One logged error; also the 8-byte form of an OP_GET_ERRORS reply entry.
struct ErrorEntry {
    uint32_t context; // always 0 in this driver
    int16_t code;
    uint16_t zero;
};
static_assert(sizeof(ErrorEntry) == 8);

inline constexpr uint32_t kRasterErrorSlots = 11; // slot 0 and up to ten log slots

struct RasterState {
    VXSTREAM outStream;       // from VxStreamOpen; 0 before OP_OPEN_OUTPUT
    HGLOBAL imageHandle;      // pixels of the open image or of a single band
    uint32_t imageOpen;       // 1 between IMAGE_BEGIN and IMAGE_END
    int32_t rowCursor;        // next destination row of the image buffer
    uint8_t palette[768];     // 256 entries red, green, blue
    int16_t lastError;        // result of the running command
    int32_t errorLogCapacity; // log slots after slot 0
    int32_t errorCount;       // entries in the log
    int32_t errorOverflow;    // errors that found no free slot
    ErrorEntry errorLog[kRasterErrorSlots];
    double extent[6];          // x0, y0, z0, x1, y1, z1
    double area[6];            // second pair of points
    int32_t state;             // the state bit: 0, 1, 2, 4, 8, 16
    uint32_t replyUsed;        // bytes appended to the reply buffer since DD_OPEN
    uint32_t replySize;        // size of the reply buffer
    HGLOBAL replyHandle;       // the reply buffer
    uint8_t* reply;            // the locked reply buffer
    char outputPath[MAX_PATH]; // empty when the export has no file name
    uint32_t imageWidth;       // geometry of the open image
    uint32_t imageHeight;
    uint32_t imageBitCount;
    StatusRecord* status;      // the export's StatusRecord; may be null
    uint32_t colorTranslation; // 0 normal .. 4 inverse gray scale
    uint32_t resolution;       // source units per inch, 0 when none
};

static_assert(offsetof(RasterState, palette) == 16);
static_assert(offsetof(RasterState, lastError) == 784);
static_assert(offsetof(RasterState, errorLog) == 800);
static_assert(offsetof(RasterState, extent) == 888);
static_assert(offsetof(RasterState, state) == 984);
static_assert(offsetof(RasterState, reply) == 1000);
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(RasterState, outputPath) == 1004);
static_assert(offsetof(RasterState, status) == 1276);
static_assert(offsetof(RasterState, resolution) == 1284);
static_assert(sizeof(RasterState) == 1288);
#else
static_assert(offsetof(RasterState, outputPath) == 1008);
static_assert(offsetof(RasterState, status) == 1280);
static_assert(offsetof(RasterState, resolution) == 1292);
static_assert(sizeof(RasterState) == 1296);
#endif

// The current RasterState (locked) and its handle; null / 0 outside a drawing.
inline HGLOBAL g_rasterStateHandle = 0;
inline RasterState* g_rasterState = nullptr;

} // namespace qv
