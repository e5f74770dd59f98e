// driver_entry.h: the drivers' entry points: the two handshake entries, the vector
// driver's 32-bit entry dd_entry32 and the raster driver's 32-bit entry, with the
// vector opcode table and the vector open and close they route to.
//
// dd_entry, RASTER_dd_entry and dd_entry32 are exports of the module (C linkage,
// WINAPI); the raster 32-bit entry is reached only through RASTER_dd_entry.
#pragma once

#include <cstdint>

#include "platform/driver_protocol.h"

extern "C" {

// code: DD_GETVERSION copies the 4-byte version 0x02000004 into buffer; DD_GETENTRY
// copies the address of dd_entry32 (pointer-sized); any other code does nothing.
// value: ignored. Always 0.
W32_EXPORT int32_t WINAPI dd_entry(int16_t code, void* buffer, uint32_t value);
// As dd_entry, handing out the raster 32-bit entry.
W32_EXPORT int32_t WINAPI RASTER_dd_entry(int16_t code, void* buffer, uint32_t value);
// The vector driver's 32-bit entry (DriverEntry form).
W32_EXPORT int32_t WINAPI dd_entry32(uint32_t handle, uint32_t message, void* parameter,
                                     uint32_t extra);

} // extern "C"

namespace qv {

// The raster driver's 32-bit entry (DriverEntry form): DD_OPEN, DD_CLOSE,
// DD_GETVERSION (4), DD_COMMAND (the command's lastError, sign-extended); 1 and any
// other message: 0.
int32_t WINAPI RasterEntry32(uint32_t handle, uint32_t message, void* parameter, uint32_t extra);

// The vector opcode table: OP_SET_EXTENT, OP_SET_COLOR, OP_SET_UNITS (mask 0x84,
// not tested by the lookup).
inline constexpr uint32_t kVectorOpcodeRows = 3;
extern const OpcodeRow kVectorOpcodes[kVectorOpcodeRows];

// opcode: in. The handler of the first row with that opcode; null when none.
CommandHandler FindVectorHandler(uint32_t opcode);

// The chained driver's 32-bit entry while a vector drawing has one; null otherwise.
// dd_entry32 forwards DD_OPEN and DD_COMMAND to it.
extern DriverEntry g_vectorChain;

// The vector open and close behind dd_entry32 (vector_open.cpp, vector_close.cpp;
// see vector_driver.h).
//   VectorOpen: record in/out; 0; ERR_SETUP (22) when its setup cannot be locked or
//     the color format is unknown; ERR_MEMORY (300) when no chained driver could be
//     started; ERR_OPEN_MEMORY (21) or ERR_STREAM (303) for the output.
//   VectorClose: 0 or the first failure of the drawing (vector_close.cpp).
int32_t VectorOpen(DriverOpenRecord* record);
int32_t VectorClose();

} // namespace qv
