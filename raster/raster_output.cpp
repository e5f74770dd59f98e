// raster_output.cpp: the raster driver's output stream: OP_OPEN_OUTPUT and
// OP_CLOSE_OUTPUT, on a file, a host write callback or a memory block.
//
// Decisions:
// - The target: the setup's writeCallback when set (the path is only passed along),
//   else the output path, else a movable memory block. An open that gives no stream
//   records ERR_STREAM (303) for every target, the callback one included: a stream
//   of 0 would deliver nothing while the export reported success.
// - Memory output: the block's locked address lives in the setup's memoryOutput
//   (the setup stays locked for the whole drawing, so the variable outlives the
//   stream). When the stream closes cleanly the block is unlocked and its handle
//   goes into the StatusRecord's picture element 0, where the export job hands it
//   to the host; a block handed over earlier in the same drawing is freed first.
//   Without a StatusRecord, after a failed close or an abandoned output the block
//   is freed.
// - An output whose picture was lost (MarkOutputFailed: an image command could not
//   write it) is abandoned at close instead of being committed, so a failed export
//   leaves no partial file and an existing destination unchanged; the close records
//   the loss again.
#include <cstring>

#include "platform/result_codes.h"
#include "raster/raster_driver.h"
#include "setup/setup_record.h"

namespace qv {
namespace {

constexpr uint32_t kMemoryGrowBy = 4096;

struct OutputState {
    HGLOBAL memoryBlock = 0; // the open memory stream's block
    HGLOBAL handedBlock = 0; // the block placed in picture element 0 in this drawing
    int16_t failure = 0;     // the code of a lost picture, 0 while none
};
OutputState g_output;

void FreeMemoryBlock() {
    if (g_output.memoryBlock == 0) {
        return;
    }
    GlobalFree(g_output.memoryBlock); // frees locked blocks too
    g_output.memoryBlock = 0;
    if (SetupRecord* record = RasterRecord()) {
        record->memoryOutput = nullptr;
    }
}

void HandOverMemoryBlock(RasterState* rs) {
    if (rs->status == nullptr) {
        FreeMemoryBlock();
        return;
    }
    GlobalUnlock(g_output.memoryBlock);
    if (g_output.handedBlock != 0 && rs->status->picture[0] == g_output.handedBlock) {
        GlobalFree(g_output.handedBlock);
    }
    rs->status->picture[0] = g_output.memoryBlock;
    g_output.handedBlock = g_output.memoryBlock;
    g_output.memoryBlock = 0;
    RasterRecord()->memoryOutput = nullptr;
}

VXSTREAM OpenMemoryStream() {
    g_output.memoryBlock = GlobalAlloc(GHND, 1); // grows with the stream
    void* address = g_output.memoryBlock != 0 ? GlobalLock(g_output.memoryBlock) : nullptr;
    if (address == nullptr) {
        FreeMemoryBlock();
        RecordError(static_cast<int16_t>(ERR_MEMORY));
        return 0;
    }
    RasterRecord()->memoryOutput = address;
    StreamTarget target{};
    target.target = reinterpret_cast<uintptr_t>(&RasterRecord()->memoryOutput);
    target.growBy = kMemoryGrowBy;
    const VXSTREAM stream = VxStreamOpen(nullptr, &target, VX_OPEN_WRITE);
    if (stream == 0) {
        FreeMemoryBlock();
        RecordError(static_cast<int16_t>(ERR_STREAM));
    }
    return stream;
}

} // namespace

void MarkOutputFailed(int16_t code) {
    if (g_output.failure == 0) {
        g_output.failure = code;
    }
}

void ResetRasterOutput() {
    FreeMemoryBlock();
    g_output = OutputState{};
}

void OpOpenOutput(uint8_t* record) {
    RasterState* rs = g_rasterState;
    OpClearErrors(record);
    rs->state = 2;
    g_output.failure = 0;
    const WriteCallback callback = RasterRecord()->writeCallback;
    if (callback != nullptr) {
        StreamTarget target{};
        target.target = rs->status != nullptr ? rs->status->callerValue : 0;
        target.writeProc = callback;
        rs->outStream = VxStreamOpen(rs->outputPath, &target, VX_OPEN_WRITE);
        if (rs->outStream == 0) {
            RecordError(static_cast<int16_t>(ERR_STREAM));
        }
    } else if (rs->outputPath[0] != '\0') {
        rs->outStream = VxStreamOpen(rs->outputPath, nullptr, VX_OPEN_WRITE);
        if (rs->outStream == 0) {
            RecordError(static_cast<int16_t>(ERR_STREAM));
        }
    } else {
        rs->outStream = OpenMemoryStream();
    }
}

void CloseRasterOutput() {
    RasterState* rs = g_rasterState;
    rs->state = 1;
    const bool stop = PollAbort() != 0;
    const VXSTREAM stream = rs->outStream;
    rs->outStream = 0;
    if (stop || g_output.failure != 0) {
        VxStreamAbort(stream, rs->outputPath);
        FreeMemoryBlock();
        if (!stop) {
            RecordError(g_output.failure);
        }
    } else if (stream != 0) {
        if (VxStreamClose(stream) != 0) {
            FreeMemoryBlock();
            RecordError(static_cast<int16_t>(ERR_STREAM));
        } else if (g_output.memoryBlock != 0) {
            HandOverMemoryBlock(rs);
        }
    }
    g_output.failure = 0;
}

void AbandonRasterOutput() {
    RasterState* rs = g_rasterState;
    rs->state = 1;
    if (rs->outStream != 0) {
        VxStreamAbort(rs->outStream, rs->outputPath);
        rs->outStream = 0;
    }
    FreeMemoryBlock();
    g_output.failure = 0;
}

void OpCloseOutput(uint8_t* /*record*/) {
    CloseRasterOutput();
}

} // namespace qv
