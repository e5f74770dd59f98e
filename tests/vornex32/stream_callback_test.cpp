// Streams on a host write callback: the spooled file reaches the host once, in
// file order and with its patches, only at a successful close.
#include <gtest/gtest.h>

#include "support.h"
#include "w32/debug.h"

using namespace vxtest;

namespace {

// Opens write streams on a target built from a Collector, which records the calls and bytes it is
// given, and compares them with what was written once the stream has ended. The bytes wait in a
// spool in memory, so a patch made by seeking back is already in place when the callback first
// runs. An abort, a failed write or a failed allocation ends the stream without a single call.
TEST(CallbackStream, DeliversTheFinishedFileInOrderAtClose) {
    for (bool longFile : {false, true}) {
        SCOPED_TRACE(longFile ? "long file" : "patched file");
        Collector host;
        StreamTarget t = CallbackTarget(host);
        VXSTREAM s = VxStreamOpen(nullptr, &t, VX_OPEN_WRITE);
        ASSERT_NE(s, 0u);
        Bytes expected;
        ASSERT_TRUE(longFile ? WriteLong(s, &expected) : WritePatched(s, &expected));
        EXPECT_TRUE(host.calls.empty()) << "nothing is delivered before the close";
        EXPECT_EQ(VxStreamClose(s), 0);
        EXPECT_EQ(host.bytes, expected);
        EXPECT_EQ(VxStreamClose(s), -1) << "the handle is gone";
    }
}

TEST(CallbackStream, CallbackWinsOverAPath) {
    TempDir dir;
    Collector host;
    StreamTarget t = CallbackTarget(host);
    VXSTREAM s = VxStreamOpen((dir / "out.bmp").c_str(), &t, VX_OPEN_WRITE);
    ASSERT_EQ(VxStreamWrite(s, "abc", 3), 3);
    EXPECT_EQ(VxStreamClose(s), 0);
    EXPECT_EQ(host.bytes, B("abc"));
    // Not even a temporary file may appear beside the path that was passed over.
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(CallbackStream, RefusedBytesFailTheClose) {
    Collector host;
    // Calls are counted from 0, so the first chunk is accepted and the second refused; a third
    // call would mean that delivery went on.
    host.refuseCall = 1; // the second chunk is taken short
    StreamTarget t = CallbackTarget(host);
    VXSTREAM s = VxStreamOpen(nullptr, &t, VX_OPEN_WRITE);
    Bytes expected;
    ASSERT_TRUE(WriteLong(s, &expected));
    EXPECT_NE(VxStreamClose(s), 0);
    EXPECT_EQ(host.calls.size(), 2u) << "delivery stops at the refused chunk";
}

TEST(CallbackStream, AbortAndFailedStreamsDeliverNothing) {
    Collector host;
    StreamTarget t = CallbackTarget(host);
    VXSTREAM s = VxStreamOpen("", &t, VX_OPEN_WRITE);
    ASSERT_EQ(VxStreamWrite(s, "abc", 3), 3);
    EXPECT_EQ(VxStreamAbort(s, ""), 0);

    s = VxStreamOpen(nullptr, &t, VX_OPEN_WRITE);
    ASSERT_EQ(VxStreamWrite(s, "abc", 3), 3);
    // The three bytes written before are lost too: one bad write fails the whole stream.
    EXPECT_EQ(VxStreamWrite(s, nullptr, 3), 0);
    EXPECT_NE(VxStreamClose(s), 0);
    EXPECT_TRUE(host.calls.empty());
}

TEST(CallbackStream, SpoolWithoutMemoryFailsCleanly) {
    Collector host;
    StreamTarget t = CallbackTarget(host);
    // Taken before the first stream, so a block left by either the failed open or the failed write
    // shows up at the end.
    uint32_t live = W32LiveBlocks();

    // Only the next allocation fails, which is why the open after this one succeeds without a
    // reset.
    W32SetAllocFailure(1); // the spool itself
    EXPECT_EQ(VxStreamOpen(nullptr, &t, VX_OPEN_WRITE), 0u);

    VXSTREAM s = VxStreamOpen(nullptr, &t, VX_OPEN_WRITE);
    ASSERT_NE(s, 0u);
    W32SetAllocFailure(1); // the first growth of the spool
    Bytes big(100000, 7);
    EXPECT_EQ(VxStreamWrite(s, big.data(), 100000), 0);
    // With allocations working again, the refusal of "x" can only come from the state of the
    // stream.
    W32SetAllocFailure(0);
    EXPECT_EQ(VxStreamWrite(s, "x", 1), 0) << "a failed stream stays failed";
    EXPECT_NE(VxStreamClose(s), 0);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(W32LiveBlocks(), live) << "the spool is freed";
}

} // namespace
