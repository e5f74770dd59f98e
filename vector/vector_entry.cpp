// vector_entry.cpp: the vector driver's 32-bit entry dd_entry32 and its opcode table
// with the three handlers OP_SET_EXTENT, OP_SET_COLOR and OP_SET_UNITS.
//
// The vector driver keeps three commands for itself (the picture bounds, the
// background color, the drawing units) and forwards DD_OPEN and every DD_COMMAND to
// the chained driver's 32-bit entry, whose result it returns; DD_CLOSE runs the
// vector close and is not forwarded. When the open fails before a chained driver is
// loaded, DD_OPEN returns the open's own code and forwards nothing; until the next
// successful open DD_COMMAND and DD_CLOSE do nothing and return 0. A chained module
// without a dd_entry32 gets nothing forwarded (the results are then 0).
#include <algorithm>
#include <cstring>

#include "base/call_status.h"
#include "protocol/command_fields.h"
#include "protocol/driver_entry.h"
#include "setup/setup_record.h"
#include "vector/vector_drawing.h"

namespace qv {
namespace {

constexpr uint32_t kVectorMask = 0x84;

// Payload: f64 x0, y0, z0, x1, y1, z1 at 16; the z values are not used.
void VectorSetExtent(uint8_t* record) {
    SetupRecord* r = g_vectorDrawing.record;
    if (r == nullptr) {
        return;
    }
    const double x0 = FieldAt<double>(record, 16);
    const double y0 = FieldAt<double>(record, 24);
    const double x1 = FieldAt<double>(record, 40);
    const double y1 = FieldAt<double>(record, 48);
    r->boundsLeft = std::min(x0, x1);
    r->boundsTop = std::min(y0, y1);
    r->boundsRight = std::max(x0, x1);
    r->boundsBottom = std::max(y0, y1);
}

// Payload: three color bytes at 16.
void VectorSetColor(uint8_t* record) {
    if (g_vectorDrawing.record != nullptr) {
        std::memcpy(g_vectorDrawing.record->backgroundColor, record + 16, 3);
    }
}

// Payload: i16 mode at 16, f64 millimetres per drawing unit at 24. Mode 1 with a
// nonzero value gives the drawing units per inch; anything else, 0 (no units).
void VectorSetUnits(uint8_t* record) {
    SetupRecord* r = g_vectorDrawing.record;
    if (r == nullptr) {
        return;
    }
    const int16_t mode = FieldAt<int16_t>(record, 16);
    const double mm = FieldAt<double>(record, 24);
    r->unitScale = mode == 1 && mm != 0.0 ? 25.4 / mm : 0.0;
}

} // namespace

DriverEntry g_vectorChain = nullptr;

constexpr OpcodeRow kVectorOpcodes[kVectorOpcodeRows] = {
    {OP_SET_EXTENT, VectorSetExtent, kVectorMask},
    {OP_SET_COLOR, VectorSetColor, kVectorMask},
    {OP_SET_UNITS, VectorSetUnits, kVectorMask},
};
static_assert(sizeof kVectorOpcodes / sizeof kVectorOpcodes[0] == 3);

CommandHandler FindVectorHandler(uint32_t opcode) {
    for (const OpcodeRow& row : kVectorOpcodes) {
        if (row.opcode == opcode) {
            return row.handler;
        }
    }
    return nullptr;
}

} // namespace qv

using namespace qv;

extern "C" int32_t WINAPI dd_entry32(uint32_t handle, uint32_t message, void* parameter,
                                     uint32_t extra) {
    switch (MessageCode(message)) {
    case DD_OPEN: {
        auto* record = static_cast<DriverOpenRecord*>(parameter);
        const int32_t opened = VectorOpen(record);
        if (!g_vectorDrawing.open) {
            return opened; // no chained driver to forward to
        }
        if (opened == 0) {
            std::memset(g_vectorDrawing.record->backgroundColor, 0xFF, 3);
        }
        if (g_vectorChain == nullptr) {
            return 0;
        }
        const int32_t r = g_vectorChain(handle, message, parameter, extra);
        const StatusRecord* status = g_vectorDrawing.status;
        if (r == 0 && status != nullptr) {
            CallStatus(status->statusCallback, status->statusContext, 0, static_cast<uint32_t>(-2),
                       75, 25, 0, 0);
        }
        return r;
    }
    case DD_CLOSE:
        return g_vectorDrawing.open ? VectorClose() : 0;
    case DD_GETVERSION:
        if (parameter != nullptr) {
            const uint32_t version = kDriverVersion;
            std::memcpy(parameter, &version, sizeof version);
        }
        return 4;
    case DD_COMMAND: {
        if (!g_vectorDrawing.open) {
            return 0;
        }
        auto* record = static_cast<uint8_t*>(parameter);
        if (record != nullptr) {
            if (const CommandHandler handler = FindVectorHandler(FieldAt<uint32_t>(record, 0))) {
                handler(record);
            }
        }
        return g_vectorChain != nullptr ? g_vectorChain(handle, message, parameter, extra) : 0;
    }
    default:
        return 0;
    }
}
