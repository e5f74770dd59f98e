// opcode_table.cpp: the raster driver's opcode table, its lookup with the state
// gate (FindRasterHandler) and the state-changing commands.
//
// The lookup is a linear scan in table order; the first row with the opcode decides:
// its handler runs when its mask shares a bit with the RasterState's state, else the
// shared do-nothing handler runs, as it does for an opcode without a row. The row
// order is the search order and is kept exactly (0x0513 between 0x050A and 0x050B,
// 0x0522 after 0x052B, 0x06FC last). Every inert row names the shared do-nothing
// handler.
#include "raster/raster_driver.h"

namespace qv {
namespace {

void OpEnterState4(uint8_t* /*record*/) {
    g_rasterState->state = 4;
}
void OpEnterState8(uint8_t* /*record*/) {
    g_rasterState->state = 8;
}
void OpEnterState16(uint8_t* /*record*/) {
    g_rasterState->state = 16;
}

} // namespace

void RasterNoOp(uint8_t* /*record*/) {}

constexpr OpcodeRow kRasterOpcodes[kRasterOpcodeRows] = {
    {OP_OPEN_OUTPUT, OpOpenOutput, 0x0001},      // 0
    {OP_CLOSE_OUTPUT, OpCloseOutput, 0x007E},    // 1
    {OP_ENTER_STATE_4, OpEnterState4, 0x0012},   // 2
    {OP_ENTER_STATE_8, OpEnterState8, 0x0004},   // 3
    {OP_ENTER_STATE_16, OpEnterState16, 0x0008}, // 4
    {0x0008, RasterNoOp, 0x8008},                // 5
    {0x0009, RasterNoOp, 0x8020},                // 6
    {0x030A, RasterNoOp, 0x8020},                // 7
    {0x00FF, RasterNoOp, 0x0001},                // 8
    {0x010D, RasterNoOp, 0x0002},                // 9
    {0x010E, RasterNoOp, 0x0002},                // 10
    {OP_SET_EXTENT, OpSetExtent, 0x0084},        // 11
    {OP_SET_COLOR, OpSetColor, 0x0084},          // 12
    {OP_SET_AREA, OpSetArea, 0x0004},            // 13
    {OP_SET_UNITS, OpSetUnits, 0x0084},          // 14
    {OP_GET_EXTENT, OpGetExtent, 0x007E},        // 15
    {0x02FE, RasterNoOp, 0x006C},                // 16
    {OP_GET_AREA, OpGetArea, 0x007E},            // 17
    {0x0303, RasterNoOp, 0x8088},                // 18
    {0x0304, RasterNoOp, 0x8088},                // 19
    {0x0305, RasterNoOp, 0x8088},                // 20
    {0x0306, RasterNoOp, 0x8088},                // 21
    {0x0401, RasterNoOp, 0x8128},                // 22
    {0x0402, RasterNoOp, 0x8128},                // 23
    {0x0403, RasterNoOp, 0x8108},                // 24
    {0x0404, RasterNoOp, 0x8108},                // 25
    {0x0405, RasterNoOp, 0x8108},                // 26
    {0x0406, RasterNoOp, 0x8148},                // 27
    {0x0407, RasterNoOp, 0x8128},                // 28
    {OP_IMAGE_BAND, OpImageBand, 0x8008},        // 29
    {OP_IMAGE_CONTROL, OpImageControl, 0x8128},  // 30
    {0x040B, RasterNoOp, 0x8128},                // 31
    {0x040C, RasterNoOp, 0x8128},                // 32
    {0x040D, RasterNoOp, 0x8128},                // 33
    {0x040E, RasterNoOp, 0x8128},                // 34
    {0x040F, RasterNoOp, 0x8128},                // 35
    {0x0410, RasterNoOp, 0x8128},                // 36
    {0x0411, RasterNoOp, 0x8128},                // 37
    {0x0412, RasterNoOp, 0x8128},                // 38
    {0x0413, RasterNoOp, 0x8128},                // 39
    {0x0502, RasterNoOp, 0x8088},                // 40
    {0x0503, RasterNoOp, 0x8088},                // 41
    {0x0504, RasterNoOp, 0x8088},                // 42
    {0x0506, RasterNoOp, 0x8088},                // 43
    {0x0507, RasterNoOp, 0x8088},                // 44
    {0x0508, RasterNoOp, 0x8088},                // 45
    {0x050A, RasterNoOp, 0x80C8},                // 46
    {0x0513, RasterNoOp, 0x80C8},                // 47
    {0x050B, RasterNoOp, 0x80C8},                // 48
    {0x050C, RasterNoOp, 0x80C8},                // 49
    {0x050D, RasterNoOp, 0x80C8},                // 50
    {0x050E, RasterNoOp, 0x80C8},                // 51
    {0x050F, RasterNoOp, 0x80C8},                // 52
    {0x0510, RasterNoOp, 0x8088},                // 53
    {0x0511, RasterNoOp, 0x8088},                // 54
    {0x0512, RasterNoOp, 0x8088},                // 55
    {0x0516, RasterNoOp, 0x8088},                // 56
    {0x0517, RasterNoOp, 0x8088},                // 57
    {0x0518, RasterNoOp, 0x8088},                // 58
    {0x0519, RasterNoOp, 0x8088},                // 59
    {0x051B, RasterNoOp, 0x8088},                // 60
    {0x051C, RasterNoOp, 0x8088},                // 61
    {0x051D, RasterNoOp, 0x8088},                // 62
    {0x051E, RasterNoOp, 0x8088},                // 63
    {0x051F, RasterNoOp, 0x8088},                // 64
    {0x0520, RasterNoOp, 0x8088},                // 65
    {0x052B, RasterNoOp, 0x8088},                // 66
    {OP_SET_PALETTE, OpSetPalette, 0x8088},      // 67
    {0x0601, RasterNoOp, 0x8FFF},                // 68
    {0x0906, RasterNoOp, 0x8008},                // 69
    {0x0F01, RasterNoOp, 0x007F},                // 70
    {OP_GET_ERRORS, OpGetErrors, 0x007F},        // 71
    {OP_CLEAR_ERRORS, OpClearErrors, 0x007F},    // 72
    {0x06FC, RasterNoOp, 0x0008},                // 73
};
static_assert(sizeof kRasterOpcodes / sizeof kRasterOpcodes[0] == 74);

CommandHandler FindRasterHandler(uint32_t opcode) {
    const RasterState* rs = g_rasterState;
    const uint32_t state = rs != nullptr ? static_cast<uint32_t>(rs->state) : 0;
    for (const OpcodeRow& row : kRasterOpcodes) {
        if (row.opcode == opcode) {
            return (row.mask & state) != 0 ? row.handler : RasterNoOp;
        }
    }
    return RasterNoOp;
}

} // namespace qv
