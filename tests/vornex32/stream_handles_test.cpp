// Stream handles: 0, made-up and stale handles fail every operation cleanly, and
// a handle of the wrong kind (a write stream read) too; the header's record is the
// same in C.
#include <gtest/gtest.h>

#include "support.h"

using namespace vxtest;

// Has C linkage because its result comes from the C side; the last test compares that size with
// sizeof(StreamTarget) as this C++ file sees it.
extern "C" unsigned VxHeaderStreamTargetSizeInC(void);

namespace {

TEST(StreamHandles, DeadHandlesFailEveryOperation) {
    Collector host;
    StreamTarget t = CallbackTarget(host);
    VXSTREAM closed = VxStreamOpen(nullptr, &t, VX_OPEN_WRITE);
    ASSERT_EQ(VxStreamClose(closed), 0);
    VXSTREAM reused = VxStreamOpen(nullptr, &t, VX_OPEN_WRITE); // likely the same slot
    ASSERT_NE(reused, closed) << "a reused slot gets a new handle";

    char buffer[8];
    uint32_t value = 0;
    // The last value differs from a once valid handle only in its top bit, so a lookup that
    // ignored that bit would be caught here.
    for (VXSTREAM h : {0u, closed, 0xFFFFFFFFu, 0x12345u, closed ^ 0x80000000u}) {
        SCOPED_TRACE(h);
        // The failure value depends on the call: writes report 0 items, while reads and seeks
        // report -1, because 0 is a valid position for a seek to return.
        EXPECT_EQ(VxStreamWrite(h, "x", 1), 0);
        EXPECT_EQ(VxWriteBytes(h, &value, 1), 0);
        EXPECT_EQ(VxWriteWords(h, &value, 1), 0);
        EXPECT_EQ(VxWriteDwords(h, &value, 1), 0);
        EXPECT_EQ(VxWriteStruct(h, "L", &value, 1), 0);
        EXPECT_EQ(VxStreamRead(h, buffer, sizeof buffer), -1);
        EXPECT_EQ(VxStreamSeek(h, 0, VX_SEEK_SET), -1);
        EXPECT_NE(VxStreamClose(h), 0);
        EXPECT_NE(VxStreamAbort(h, nullptr), 0);
    }
    // The live stream is closed before the bytes are checked, so anything a dead handle had left
    // in a buffer would have been delivered by then.
    EXPECT_EQ(VxStreamClose(reused), 0);
    EXPECT_TRUE(host.bytes.empty()) << "no dead handle reached the live stream";
}

TEST(StreamHandles, WriteStreamsAreNotRead) {
    Collector host;
    StreamTarget t = CallbackTarget(host);
    VXSTREAM s = VxStreamOpen(nullptr, &t, VX_OPEN_WRITE);
    // These three bytes are written before the refused read, so the close has something to lose if
    // the read had marked the stream as failed.
    ASSERT_EQ(VxStreamWrite(s, "abc", 3), 3);
    char buffer[4];
    EXPECT_EQ(VxStreamRead(s, buffer, sizeof buffer), -1);
    EXPECT_EQ(VxStreamClose(s), 0) << "a refused read does not fail the output";
    EXPECT_EQ(host.bytes, B("abc"));
}

TEST(StreamHandles, StreamTargetIsTheSameRecordInC) {
    EXPECT_EQ(VxHeaderStreamTargetSizeInC(), sizeof(StreamTarget));
}

} // namespace
