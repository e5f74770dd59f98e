// stream_callback.cpp: delivery of a callback stream's spooled file to the host.
//
// The whole file is spooled until close (stream_memory.cpp), so the host sees the
// bytes once, in file order, with every patch of an earlier byte already made.
// They go out in chunks of at most kChunk bytes; a callback that accepts anything
// other than the whole chunk ends the delivery and fails the close.
#include "stream.h"

namespace vx {
namespace {

constexpr int64_t kChunk = 64 * 1024;

} // namespace

bool CallbackDeliver(const Stream& s) {
    const auto* base = static_cast<const unsigned char*>(*s.buffer.addressVar);
    if (s.writeProc == nullptr || (s.length > 0 && base == nullptr)) {
        return false;
    }
    for (int64_t done = 0; done < s.length;) {
        int64_t left = s.length - done;
        uint32_t count = ToU32(left < kChunk ? left : kChunk);
        int32_t accepted = s.writeProc(s.target, base + done, count);
        if (accepted < 0 || static_cast<uint32_t>(accepted) != count) {
            return false;
        }
        done += count;
    }
    return true;
}

} // namespace vx
