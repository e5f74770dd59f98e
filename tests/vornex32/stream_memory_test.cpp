// Streams into the caller's movable memory block: growth that keeps the caller's
// address variable current (also when every unlock moves the block), the exact
// length at close, and allocation failures.
#include <cstring>

#include <gtest/gtest.h>

#include "support.h"
#include "w32/debug.h"

using namespace vxtest;

namespace {

// The caller's side: a locked 1-byte block and the variable that holds its address.
struct Output {
    // Must stay declared before address: members are initialised in declaration order, and
    // GlobalLock needs the handle.
    HGLOBAL block = GlobalAlloc(GHND, 1);
    void* address = GlobalLock(block);
    StreamTarget Target(uint32_t growBy) {
        StreamTarget t{};
        // The stream gets the address of the variable, not of the block, so it can store a new
        // address after a move. The Output must therefore stay in place and outlive the stream.
        t.target = reinterpret_cast<uintptr_t>(&address);
        t.growBy = growBy;
        return t;
    }
    Bytes Contents() const {
        const auto* p = static_cast<const unsigned char*>(address);
        // The length is the block's own size, so growth space not trimmed at close shows up as
        // extra bytes.
        return Bytes(p, p + GlobalSize(block));
    }
    ~Output() {
        GlobalUnlock(block);
        GlobalFree(block);
    }
};

// The parameter switches the move-on-unlock mode, so each TEST_P body runs with blocks that stay
// put and with blocks that move at their last unlock.
class MemoryStream : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { previous_ = W32SetMoveOnUnlock(GetParam() ? 1 : 0); }
    void TearDown() override {
        W32SetMoveOnUnlock(previous_);
        // Cancels a failure that was armed but not reached, so it can't hit the next test's
        // allocation.
        W32SetAllocFailure(0);
    }
    uint32_t previous_ = 0;
};

TEST_P(MemoryStream, GrowsAndEndsAtTheFileLength) {
    for (bool longFile : {false, true}) {
        SCOPED_TRACE(longFile ? "long file" : "patched file");
        Output out;
        StreamTarget t = out.Target(4096);
        VXSTREAM s = VxStreamOpen(nullptr, &t, VX_OPEN_WRITE);
        ASSERT_NE(s, 0u);
        Bytes expected;
        ASSERT_TRUE(longFile ? WriteLong(s, &expected) : WritePatched(s, &expected));
        EXPECT_EQ(VxStreamClose(s), 0);
        ASSERT_EQ(GlobalHandle(out.address), out.block) << "the variable holds the block";
        EXPECT_EQ(GlobalFlags(out.block) & GMEM_LOCKCOUNT, 1u) << "locked as the caller had it";
        EXPECT_EQ(GlobalSize(out.block), expected.size());
        EXPECT_EQ(out.Contents(), expected);
    }
}

TEST_P(MemoryStream, GrowthWithoutMemoryFailsTheStream) {
    Output out;
    StreamTarget t = out.Target(16);
    VXSTREAM s = VxStreamOpen(nullptr, &t, VX_OPEN_WRITE);
    ASSERT_NE(s, 0u);
    // Armed after the open, so that the growth for the 1000-byte write is the allocation that
    // fails. One failure must be final here, with growBy at only 16;
    // GrowthFallsBackToTheSizeNeeded has a growBy of 4096 for 10 bytes, which leaves a smaller
    // size to try.
    W32SetAllocFailure(1);
    Bytes big(1000, 9);
    EXPECT_EQ(VxStreamWrite(s, big.data(), 1000), 0);
    EXPECT_EQ(VxStreamWrite(s, "x", 1), 0) << "a failed stream stays failed";
    EXPECT_NE(VxStreamClose(s), 0);
    EXPECT_EQ(GlobalHandle(out.address), out.block) << "the variable is still current";
    EXPECT_EQ(GlobalFlags(out.block) & GMEM_LOCKCOUNT, 1u);
}

TEST_P(MemoryStream, GrowthFallsBackToTheSizeNeeded) {
    Output out;
    StreamTarget t = out.Target(4096);
    VXSTREAM s = VxStreamOpen(nullptr, &t, VX_OPEN_WRITE);
    W32SetAllocFailure(1); // the generous growth fails, the exact one is next
    EXPECT_EQ(VxStreamWrite(s, "0123456789", 10), 10);
    EXPECT_EQ(VxStreamClose(s), 0);
    EXPECT_EQ(out.Contents(), B("0123456789"));
}

TEST_P(MemoryStream, EmptyFileLeavesOneZeroByte) {
    Output out;
    // GHND memory starts as zero, so the byte is dirtied first: the zero expected at the end has
    // to come from the stream.
    std::memset(out.address, 0x5A, 1);
    StreamTarget t = out.Target(4096);
    VXSTREAM s = VxStreamOpen(nullptr, &t, VX_OPEN_WRITE);
    EXPECT_EQ(VxStreamClose(s), 0);
    EXPECT_EQ(out.Contents(), Bytes{0}) << "a block of 0 bytes could not stay locked";
}

TEST_P(MemoryStream, AStaleAddressVariableFailsInsteadOfWriting) {
    Output out;
    StreamTarget t = out.Target(4096);
    VXSTREAM s = VxStreamOpen(nullptr, &t, VX_OPEN_WRITE);
    ASSERT_EQ(VxStreamWrite(s, "ab", 2), 2);
    void* kept = out.address;
    // The address of a local variable is not the start of any global block, so the stream can't
    // get back to a handle from it.
    out.address = &kept; // not a block's address
    EXPECT_EQ(VxStreamWrite(s, "cd", 2), 0);
    EXPECT_NE(VxStreamClose(s), 0);
    // Puts the variable back; the destructor works from the handle, so the cleanup doesn't depend
    // on this address.
    out.address = kept;
}

INSTANTIATE_TEST_SUITE_P(MoveMode, MemoryStream, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "MoveOnUnlock" : "InPlace"; });

TEST(MemoryStreamOpen, RefusesATargetWithoutABlock) {
    // Points at itself: a non-null address that is certainly not a global block.
    void* notBlock = &notBlock;
    void* none = nullptr;
    // In order: no variable at all, a variable holding null, and a variable holding an address
    // that is no block. Each must give handle 0 at open, before any write.
    for (void** var : {static_cast<void**>(nullptr), &none, &notBlock}) {
        StreamTarget t{};
        t.target = reinterpret_cast<uintptr_t>(var);
        EXPECT_EQ(VxStreamOpen(nullptr, &t, VX_OPEN_WRITE), 0u);
    }
}

} // namespace
