// vector_output.cpp: the vector driver's output stream: opened at DD_OPEN on the
// host's write callback, a movable memory block or the output file, committed or
// abandoned at DD_CLOSE.
//
// Decisions:
// - The target: the setup's writeCallback when set (the path is only passed along),
//   else a memory block when the path is empty, else the file. An open that gives
//   no stream fails with ERR_STREAM (303) for every target, the callback one
//   included: a stream of 0 would deliver nothing while the export reported
//   success.
// - Memory output: a 1-byte movable block, locked for the whole drawing, its
//   address in the setup's memoryOutput (the setup itself stays locked, so the
//   variable does not move); the stream grows the block and keeps the variable
//   current. After a clean close the block is unlocked and its handle goes into
//   the StatusRecord's picture element 0: the host owns it from then on. Otherwise
//   it is freed.
// - An output that is not kept is abandoned (VxStreamAbort): nothing reaches the
//   callback, no file is left, an existing destination stays as it was.
#include <cstring>

#include "platform/result_codes.h"
#include "setup/setup_record.h"
#include "vector/vector_driver.h"
#include "vornex32/vornex32.h"

namespace qv {
namespace {

constexpr uint32_t kMemoryGrowBy = 0x1000;

void FreeMemoryOutput(SetupRecord* setup) {
    if (setup->memoryOutput == nullptr) {
        return;
    }
    const HGLOBAL block = GlobalHandle(setup->memoryOutput);
    if (block != 0) {
        GlobalFree(block); // frees locked blocks too
    }
    setup->memoryOutput = nullptr;
}

} // namespace

int32_t OpenVectorOutput(SetupRecord* setup, const StatusRecord* status) {
    setup->outputStream = 0;
    StreamTarget target{};
    if (setup->writeCallback != nullptr) {
        target.target = status != nullptr ? status->callerValue : 0;
        target.writeProc = setup->writeCallback;
        setup->outputStream = VxStreamOpen(setup->outputPath, &target, VX_OPEN_WRITE);
    } else if (setup->outputPath[0] == '\0') {
        const HGLOBAL block = GlobalAlloc(GHND, 1); // grows with the stream
        void* address = block != 0 ? GlobalLock(block) : nullptr;
        if (address == nullptr) {
            if (block != 0) {
                GlobalFree(block);
            }
            return ERR_OPEN_MEMORY;
        }
        setup->memoryOutput = address;
        target.target = reinterpret_cast<uintptr_t>(&setup->memoryOutput);
        target.growBy = kMemoryGrowBy;
        setup->outputStream = VxStreamOpen(nullptr, &target, VX_OPEN_WRITE);
        if (setup->outputStream == 0) {
            FreeMemoryOutput(setup);
        }
    } else {
        setup->outputStream = VxStreamOpen(setup->outputPath, nullptr, VX_OPEN_WRITE);
    }
    return setup->outputStream != 0 ? 0 : ERR_STREAM;
}

int32_t CloseVectorOutput(SetupRecord* setup, StatusRecord* status, bool keep) {
    const VXSTREAM stream = setup->outputStream;
    setup->outputStream = 0;
    int32_t result = 0;
    if (stream != 0 && keep) {
        if (VxStreamClose(stream) != 0) {
            result = ERR_STREAM;
        } else if (setup->memoryOutput != nullptr && status != nullptr) {
            const HGLOBAL block = GlobalHandle(setup->memoryOutput);
            GlobalUnlock(block);
            status->picture[0] = block;
            setup->memoryOutput = nullptr;
        }
    } else if (stream != 0) {
        VxStreamAbort(stream, setup->outputPath);
    }
    FreeMemoryOutput(setup);
    return result;
}

} // namespace qv
