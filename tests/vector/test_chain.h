// test_chain.h: a chained driver for the vector driver's tests (VTESTCHAIN.DRV, and
// VTESTBARE.DRV built without CreateSetup). It records every call it receives and
// draws two test opcodes into the StatusRecord's drawingDC, so that a test sees both
// what the vector driver sent and what the recording metafile replays.
//
// Drawing opcodes (payload from offset 16, little-endian i32 values):
//   kOpTestWindow  16 width, 20 height: window origin (0, 0) and that extent
//   kOpTestFill    16 left, 20 top, 24 right, 28 bottom, 32 COLORREF: the rectangle
//                  painted with a solid brush of that colour (PatBlt, PATCOPY)
// Every other opcode only counts. The module's state is reached through
// TestChainLog, which a test finds with GetProcAddress.
#pragma once

#include <cstdint>

#include "w32/w32.h"

namespace testchain {

inline constexpr uint32_t kOpTestWindow = 0x7001;
inline constexpr uint32_t kOpTestFill = 0x7002;
inline constexpr uint32_t kMaxCalls = 64;

struct Escape {
    int32_t code;
    int32_t size;
    uint32_t value; // the u32 at the input address
    bool operator==(const Escape&) const = default;
};

struct Message {
    uint32_t handle, message, extra;
    uint32_t opcode; // DD_COMMAND: the record's opcode
};

struct Log {
    // Set by the test.
    int32_t openResult, commandResult, closeResult;
    HGLOBAL createResult; // 0: CreateSetup allocates a block; else returns 0 when ~0u
    // Recorded.
    HINSTANCE createModule;
    uint32_t createCalls, destroyCalls;
    HGLOBAL setup, destroyed;
    uint32_t escapeCount;
    Escape escapes[kMaxCalls];
    uint32_t messageCount;
    Message messages[kMaxCalls];
    // At DD_OPEN.
    char openPathFirst; // first byte of the record's output path
    HGLOBAL openSetup;  // the record's setup
    HDC drawingDC, referenceDC;
    int32_t referenceTechnology; // GetDeviceCaps(referenceDC, TECHNOLOGY)
    // DD_CLOSE: the arguments.
    uint32_t closeMessage;
    const void* closeParameter;
};

using LogProc = Log*(WINAPI*)();

} // namespace testchain
