// raster_errors.cpp: the raster driver's error log (RecordError, OP_GET_ERRORS,
// OP_CLEAR_ERRORS), its reply buffer (AppendReply) and the abort poll (PollAbort).
//
// The log is slot 0 and up to errorLogCapacity further slots. Nothing in the driver
// sets the capacity, so in practice every error lands in slot 0 and counts as an
// overflow while lastError carries the newest code; the general rule is kept anyway,
// with the capacity held to the slots that exist.
#include <cstring>

#include "base/call_status.h"
#include "platform/result_codes.h"
#include "protocol/command_fields.h"
#include "raster/raster_driver.h"

namespace qv {
namespace {

constexpr int32_t kLastSlot = static_cast<int32_t>(kRasterErrorSlots) - 1;

int32_t LogCapacity(const RasterState* rs) {
    const int32_t c = rs->errorLogCapacity;
    return c < 0 ? 0 : (c > kLastSlot ? kLastSlot : c);
}

} // namespace

int16_t RecordError(int16_t code) {
    RasterState* rs = g_rasterState;
    if (rs == nullptr) {
        return code;
    }
    const int32_t count = rs->errorCount;
    if (count == 0) {
        rs->errorLog[0] = ErrorEntry{0, code, 0};
    } else if (count > 0 && count <= kLastSlot && rs->errorLog[count].code == code) {
        return code;
    }
    if (LogCapacity(rs) > count && count >= 0) {
        rs->errorLog[count + 1] = ErrorEntry{0, code, 0};
        rs->errorCount = count + 1;
    } else {
        rs->errorLog[LogCapacity(rs)] = ErrorEntry{0, code, 0};
        rs->errorOverflow += 1;
    }
    rs->lastError = code;
    return code;
}

void AppendReply(const void* bytes, uint32_t count) {
    RasterState* rs = g_rasterState;
    if (rs == nullptr || rs->reply == nullptr || rs->replyUsed >= rs->replySize) {
        return;
    }
    const uint32_t room = rs->replySize - rs->replyUsed;
    const uint32_t n = count < room ? count : room;
    if (n != 0) {
        std::memcpy(rs->reply + rs->replyUsed, bytes, n);
        rs->replyUsed += n;
    }
}

int32_t PollAbort() {
    const RasterState* rs = g_rasterState;
    if (rs == nullptr || rs->status == nullptr) {
        return 0;
    }
    const uint32_t r =
        CallStatus(rs->status->statusCallback, rs->status->statusContext, 0, 0, 0, 0, 0, 0);
    if (r != 0) {
        RecordError(static_cast<int16_t>(ERR_ABORTED));
        return ERR_ABORTED;
    }
    return 0;
}

// Payload: i32 number of entries wanted at 16. Replies the count, then that many
// entries, newest first; the replied entries leave the log.
void OpGetErrors(uint8_t* record) {
    RasterState* rs = g_rasterState;
    const int32_t wanted = FieldAt<int32_t>(record, kCommandPayload);
    const int32_t n = wanted < rs->errorCount ? wanted : rs->errorCount;
    AppendReply(&n, sizeof n);
    for (int32_t i = 0; i < n; ++i) {
        rs->errorCount -= 1;
        const ErrorEntry& e = rs->errorLog[rs->errorCount + 1];
        AppendReply(&e, sizeof e);
    }
}

void OpClearErrors(uint8_t* /*record*/) {
    RasterState* rs = g_rasterState;
    rs->errorCount = 0;
    rs->errorOverflow = 0;
    rs->lastError = 0;
}

} // namespace qv
