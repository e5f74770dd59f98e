// driver_protocol.h: the message protocol between the import filter and this
// module's two drivers: the message codes, the handshake and 32-bit entry forms, the
// DD_OPEN record, the DD_COMMAND record header, an opcode table row and the
// DriverInfoTable that the raster driver fills at open.
//
// Records with pointer fields have the documented offsets on a 32-bit build; on a
// 64-bit build the pointers take 8 bytes at natural alignment and the records grow:
//
//   DriverOpenRecord   32-bit  64-bit       OpcodeRow     32-bit  64-bit
//     reserved0           0       0           opcode         0       0
//     chainModule         4       4           handler        4       8
//     reserved1           8       8           mask           8      16
//     outputPath         12      16           (size)        12      24
//     reserved2          16      24
//     replySize          36      44
//     reply              40      48
//     reserved3          44      56
//     setup              52      64
//     status             56      72
//     infoTable          60      80
//     (size)             64      88
//
// The handshake's DD_GETENTRY answer is an entry address, so its buffer holds a
// pointer (4 bytes on a 32-bit build, 8 on a 64-bit one); every other copy is 4
// bytes. The pixel address of an OP_IMAGE_BAND record with a negative bit count is
// pointer-sized likewise (at offset 102, unaligned). The reserved bytes belong to
// the import filter; no driver reads them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/status_record.h"
#include "w32/w32.h"

namespace qv {

// Message codes: signed 16-bit values passed in 32-bit arguments; only the low 16
// bits count, sign-extended.
inline constexpr int16_t DD_OPEN = 0;
inline constexpr int16_t DD_CLOSE = -1;
inline constexpr int16_t DD_GETVERSION = -2;
inline constexpr int16_t DD_GETENTRY = -3;
inline constexpr int16_t DD_COMMAND = 2;

// The driver opcodes that have a name: the first u32 of a DD_COMMAND record. The
// raster driver's table (raster/opcode_table.cpp) holds many more, which do nothing.
inline constexpr uint32_t OP_OPEN_OUTPUT = 0x0001;
inline constexpr uint32_t OP_CLOSE_OUTPUT = 0x0002;
inline constexpr uint32_t OP_ENTER_STATE_4 = 0x0003;
inline constexpr uint32_t OP_ENTER_STATE_8 = 0x0004;
inline constexpr uint32_t OP_ENTER_STATE_16 = 0x0005;
inline constexpr uint32_t OP_SET_EXTENT = 0x0206;
inline constexpr uint32_t OP_SET_COLOR = 0x0207;
inline constexpr uint32_t OP_SET_AREA = 0x0208;
inline constexpr uint32_t OP_SET_UNITS = 0x0209;
inline constexpr uint32_t OP_GET_EXTENT = 0x02FF;
inline constexpr uint32_t OP_GET_AREA = 0x02FD;
inline constexpr uint32_t OP_IMAGE_BAND = 0x0409;
inline constexpr uint32_t OP_IMAGE_CONTROL = 0x040A;
inline constexpr uint32_t OP_SET_PALETTE = 0x0522;
inline constexpr uint32_t OP_GET_ERRORS = 0x0F02;
inline constexpr uint32_t OP_CLEAR_ERRORS = 0x0F03;

// OP_IMAGE_CONTROL's sub-codes (the i32 at payload offset 0).
inline constexpr int32_t IMAGE_BEGIN = -5;
inline constexpr int32_t IMAGE_END = -6;

// The chained GDI driver's configuration escapes (its EscapeSetup codes), sent by
// the vector open in the order 1, 2, 6, 5, 3; 7 is the palette query.
inline constexpr int32_t kChainEscColorTranslation = 1; // 101..105 from colorMode 103..107
inline constexpr int32_t kChainEscHostFlag = 2;         // 111 when VxHostFlag says yes, else 110
inline constexpr int32_t kChainEscThree = 3;            // always 1
inline constexpr int32_t kChainEscLineMode = 5;         // the setup's lineMode
inline constexpr int32_t kChainEscSix = 6;              // always 130
inline constexpr int32_t kChainEscPalette = 7;          // the palette query (metafile rasterizer)

// The driver version, also QAVGetFilterVersion's value: 2.00.04.
inline constexpr uint32_t kDriverVersion = 0x02000004u;

// The 16-bit message code of a 32-bit message argument.
constexpr int16_t MessageCode(uint32_t message) {
    return static_cast<int16_t>(static_cast<uint16_t>(message & 0xFFFFu));
}

// A driver's 32-bit entry: handle and extra value are not interpreted by this module
// (the vector entry passes them on); message: code in the low 16 bits; parameter:
// the message's record or buffer. Returns the message's 32-bit result.
using DriverEntry = int32_t(WINAPI*)(uint32_t handle, uint32_t message, void* parameter,
                                     uint32_t extra);

// The DriverInfoTable: 32-bit entries, of which the raster driver writes some at
// DD_OPEN (entry 0 becomes 100; the vector driver writes none).
inline constexpr uint32_t kDriverInfoEntries = 60;
struct DriverInfoTable {
    int32_t entry[kDriverInfoEntries];
};
static_assert(sizeof(DriverInfoTable) == 240);

struct DriverOpenRecord {
    uint32_t reserved0;
    HMODULE chainModule; // in: the chained driver's module (vector path)
    uint32_t reserved1;
    const char* outputPath; // in: output file path; empty: output to memory
    uint8_t reserved2[20];
    uint32_t replySize; // in: bytes of the reply buffer the raster driver allocates
    void* reply;        // out: the raster driver's reply buffer
    uint8_t reserved3[8];
    HGLOBAL setup;              // in/out: the export's setup handle
    StatusRecord* status;       // in: the export's StatusRecord
    DriverInfoTable* infoTable; // in: filled by the raster driver
};

// DD_COMMAND's record: this header, then the opcode's payload from offset 16.
struct CommandHeader {
    uint32_t opcode;
    uint32_t length; // read only by the opcodes that say so
    uint8_t reserved[8];
};
inline constexpr size_t kCommandPayload = 16;
static_assert(sizeof(CommandHeader) == kCommandPayload);

// A command handler: the address of the CommandRecord; caller-cleans.
using CommandHandler = void (*)(uint8_t* record);

// One row of an opcode table, searched in array order.
struct OpcodeRow {
    uint32_t opcode;
    CommandHandler handler;
    uint32_t mask; // capability mask: the states in which the handler runs
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(DriverOpenRecord, chainModule) == 4);
static_assert(offsetof(DriverOpenRecord, outputPath) == 12);
static_assert(offsetof(DriverOpenRecord, replySize) == 36);
static_assert(offsetof(DriverOpenRecord, reply) == 40);
static_assert(offsetof(DriverOpenRecord, setup) == 52);
static_assert(offsetof(DriverOpenRecord, status) == 56);
static_assert(offsetof(DriverOpenRecord, infoTable) == 60);
static_assert(sizeof(DriverOpenRecord) == 64);
static_assert(offsetof(OpcodeRow, handler) == 4);
static_assert(offsetof(OpcodeRow, mask) == 8);
static_assert(sizeof(OpcodeRow) == 12);
#else
static_assert(offsetof(DriverOpenRecord, chainModule) == 4);
static_assert(offsetof(DriverOpenRecord, outputPath) == 16);
static_assert(offsetof(DriverOpenRecord, replySize) == 44);
static_assert(offsetof(DriverOpenRecord, reply) == 48);
static_assert(offsetof(DriverOpenRecord, setup) == 64);
static_assert(offsetof(DriverOpenRecord, status) == 72);
static_assert(offsetof(DriverOpenRecord, infoTable) == 80);
static_assert(sizeof(DriverOpenRecord) == 88);
static_assert(offsetof(OpcodeRow, handler) == 8);
static_assert(offsetof(OpcodeRow, mask) == 16);
static_assert(sizeof(OpcodeRow) == 24);
#endif

} // namespace qv
