// memory_test.cpp: global memory: lock counts, GlobalReAlloc's move rules, stale
// handles, GlobalHandle, the move-on-unlock mode and fault injection.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "w32/debug.h"
#include "w32/w32.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

extern char** environ;

namespace {

// Every test leaves the block count and both debug modes as it found them.
class W32Memory : public ::testing::Test {
  protected:
    void SetUp() override {
        live_ = W32LiveBlocks();
        // The setter returns the previous mode, so the mode is read by setting 0 and then putting
        // the old value back.
        move_ = W32SetMoveOnUnlock(0);
        W32SetMoveOnUnlock(move_);
    }
    void TearDown() override {
        // The modes go back even when a test stopped at a failed ASSERT. The block count is
        // compared last, so each test must free what it allocated before it returns.
        W32SetMoveOnUnlock(move_);
        W32SetAllocFailure(0);
        EXPECT_EQ(W32LiveBlocks(), live_) << "blocks leaked";
    }
    uint32_t live_ = 0;
    uint32_t move_ = 0;
};

// Writes i * 7 + 1 cut to a byte: 1, 8, 15 and so on, with i = 37 giving 260, stored as 4. As 7 is
// odd, the pattern repeats only after 256 bytes, so shifted contents are noticed. A failed ASSERT
// leaves only this function, not the calling test.
void Fill(HGLOBAL h, size_t n) {
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < n; ++i) {
        p[i] = static_cast<unsigned char>(i * 7 + 1);
    }
    GlobalUnlock(h);
}

// Checks the first n bytes against Fill's pattern. Its lock and unlock cancel out, but in move
// mode the unlock moves a block that has no other lock, so addresses taken earlier are stale after
// this call.
bool Holds(HGLOBAL h, size_t n) {
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    bool ok = p != nullptr;
    for (size_t i = 0; ok && i < n; ++i) {
        ok = p[i] == static_cast<unsigned char>(i * 7 + 1);
    }
    GlobalUnlock(h);
    return ok;
}

bool IsPoisoned(const unsigned char* p, size_t n) {
#if defined(__SANITIZE_ADDRESS__)
    (void)n;
    // With AddressSanitizer, reading freed bytes would abort the program, so its own query is
    // used, on the first byte only. Other builds look for the 0xDD fill in all n bytes.
    return __asan_address_is_poisoned(p) != 0;
#else
    for (size_t i = 0; i < n; ++i) {
        if (p[i] != 0xDD) {
            return false;
        }
    }
    return true;
#endif
}

TEST_F(W32Memory, LockCountsAndUnlockResults) {
    HGLOBAL h = GlobalAlloc(GHND, 64);
    ASSERT_NE(h, 0u);
    EXPECT_EQ(GlobalSize(h), 64u);
    EXPECT_EQ(GlobalFlags(h), 0u);
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(p[i], 0) << "GMEM_ZEROINIT at " << i;
    }
    EXPECT_EQ(GlobalLock(h), p) << "a locked block stays put";
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
    EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
    // A nonzero error is planted so that ERROR_SUCCESS must come from the unlock itself. FALSE
    // alone is ambiguous: with ERROR_SUCCESS the last lock was released, with ERROR_NOT_LOCKED
    // there was none to release.
    SetLastError(12345);
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "unlocked: FALSE with no error";
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    EXPECT_EQ(GlobalFree(h), 0u);
}

TEST_F(W32Memory, FixedBlocksHaveNoLockCount) {
    // Move mode is on to show that fixed blocks are exempt from it.
    W32SetMoveOnUnlock(1);
    HGLOBAL h = GlobalAlloc(GPTR, 16);
    ASSERT_NE(h, 0u);
    void* p = GlobalLock(h);
    EXPECT_EQ(GlobalFlags(h), 0u);
    // With no count to bring down, unlocking a fixed block returns TRUE, unlike the last unlock of
    // a movable one.
    EXPECT_TRUE(GlobalUnlock(h));
    EXPECT_EQ(GlobalLock(h), p) << "fixed memory never moves";
    EXPECT_EQ(GlobalHandle(p), h);
    EXPECT_EQ(GlobalFree(h), 0u);
}

TEST_F(W32Memory, ZeroBytesIsADiscardedBlock) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 0);
    ASSERT_NE(h, 0u);
    // The handle is valid but has no memory behind it, so the lock fails with ERROR_DISCARDED and
    // not ERROR_INVALID_HANDLE.
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_DISCARDED);
    EXPECT_EQ(GlobalFlags(h), GMEM_DISCARDED);
    EXPECT_FALSE(GlobalUnlock(h)) << "locking a discarded block counted nothing";
    EXPECT_EQ(GlobalSize(h), 0u);
    ASSERT_EQ(GlobalReAlloc(h, 8, GMEM_ZEROINIT), h) << "a discarded block comes back";
    EXPECT_EQ(GlobalFlags(h), 0u);
    EXPECT_NE(GlobalLock(h), nullptr);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalFree(h), 0u);
}

struct ReAllocCase {
    const char* name;
    UINT allocFlags;
    bool locked;
    size_t newSize;
    UINT reallocFlags;
    bool succeeds;
    bool mayMove; // false: the locked address must stay the same
};

// The block starts at 100 bytes, filled with a pattern.
constexpr ReAllocCase kReAllocCases[] = {
    {"movable unlocked grows", GMEM_MOVEABLE, false, 5000, 0, true, true},
    {"movable unlocked shrinks", GMEM_MOVEABLE, false, 10, 0, true, true},
    {"movable locked grows: in place only", GMEM_MOVEABLE, true, 5000, 0, false, false},
    {"movable locked grows with GMEM_MOVEABLE", GMEM_MOVEABLE, true, 5000, GMEM_MOVEABLE, true,
     true},
    {"movable locked shrinks in place", GMEM_MOVEABLE, true, 10, 0, true, false},
    {"fixed grows: in place only", GMEM_FIXED, false, 5000, 0, false, false},
    {"fixed grows with GMEM_MOVEABLE", GMEM_FIXED, false, 5000, GMEM_MOVEABLE, true, true},
    {"fixed shrinks in place", GMEM_FIXED, false, 10, 0, true, false},
    {"movable locked to 0 bytes", GMEM_MOVEABLE, true, 0, 0, false, false},
    {"beyond 4 GiB - 1", GMEM_MOVEABLE, false, size_t{1} << 32, GMEM_MOVEABLE, false, false},
};

TEST_F(W32Memory, ReAllocMoveRules) {
    for (bool moveMode : {false, true}) {
        W32SetMoveOnUnlock(moveMode ? 1 : 0);
        for (const ReAllocCase& c : kReAllocCases) {
            SCOPED_TRACE(std::string(c.name) + (moveMode ? " (move mode)" : ""));
            HGLOBAL h = GlobalAlloc(c.allocFlags, 100);
            ASSERT_NE(h, 0u);
            Fill(h, 100);
            // Taken after Fill, whose unlock moves the block in move mode; an address from before
            // that would be stale. The fixed rows don't set locked, so for them only size and
            // contents are checked, not the address.
            void* before = c.locked ? GlobalLock(h) : nullptr;
            HGLOBAL r = GlobalReAlloc(h, c.newSize, c.reallocFlags);
            if (c.succeeds) {
                EXPECT_EQ(r, h);
                EXPECT_EQ(GlobalSize(h), c.newSize);
                // Only the bytes common to both sizes can survive: 10 after shrinking to 10, 100
                // after growing to 5000.
                EXPECT_TRUE(Holds(h, c.newSize < 100 ? c.newSize : 100)) << "contents kept";
                if (!c.mayMove && before != nullptr) {
                    // A further lock returns the current address and raises the count to 2; the
                    // unlock brings it back to 1 for the check below.
                    EXPECT_EQ(GlobalLock(h), before);
                    GlobalUnlock(h);
                }
            } else {
                EXPECT_EQ(r, 0u);
                EXPECT_NE(GetLastError(), ERROR_SUCCESS);
                EXPECT_EQ(GlobalSize(h), 100u) << "the old block stays valid";
                EXPECT_TRUE(Holds(h, 100));
            }
            if (before != nullptr) {
                EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u) << "lock count kept";
                GlobalUnlock(h);
            }
            EXPECT_EQ(GlobalFree(h), 0u);
        }
    }
}

TEST_F(W32Memory, ReAllocZeroInitZeroesOnlyTheNewBytes) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 100);
    Fill(h, 100);
    // Shrinking keeps the memory; growing back must not reveal the old bytes.
    ASSERT_EQ(GlobalReAlloc(h, 40, 0), h);
    // Bytes 40 to 99 still belonged to the pattern before the shrink, so zeroing has to start at
    // the current size of 40, not at the largest size the block ever had.
    ASSERT_EQ(GlobalReAlloc(h, 100, GMEM_ZEROINIT), h);
    ASSERT_EQ(GlobalReAlloc(h, 3000, GMEM_MOVEABLE | GMEM_ZEROINIT), h);
    EXPECT_TRUE(Holds(h, 40));
    auto* p = static_cast<unsigned char*>(GlobalLock(h));
    size_t nonZero = 0;
    for (size_t i = 40; i < 3000; ++i) {
        // Counts nonzero bytes instead of checking each one, so a failure gives one message and
        // not thousands.
        nonZero += p[i] != 0;
    }
    EXPECT_EQ(nonZero, 0u);
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST_F(W32Memory, ModifyChangesFlagsOnly) {
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, 32);
    Fill(h, 32);
    // The block starts fixed, and this call makes it movable without touching its size or
    // contents, so 9999 has no effect.
    ASSERT_EQ(GlobalReAlloc(h, 9999, GMEM_MODIFY | GMEM_MOVEABLE), h);
    EXPECT_EQ(GlobalSize(h), 32u) << "GMEM_MODIFY ignores the size";
    ASSERT_NE(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u) << "now movable: locks count";
    GlobalUnlock(h);
    EXPECT_TRUE(Holds(h, 32));
    GlobalFree(h);
}

TEST_F(W32Memory, StaleAndMadeUpHandlesFail) {
    HGLOBAL h = GlobalAlloc(GHND, 8);
    ASSERT_EQ(GlobalFree(h), 0u);
    HGLOBAL reused = GlobalAlloc(GHND, 8); // may take the same slot
    // h was valid until it was freed; the others never came from GlobalAlloc. Each must fail in
    // every call without reaching the block that may now use the same slot.
    for (HGLOBAL bad :
         {h, HGLOBAL{1}, HGLOBAL{0xDEADBEEF}, HGLOBAL{0x7FFFFFFF}, HGLOBAL{0xFFFFF}}) {
        SCOPED_TRACE(bad);
        SetLastError(0);
        EXPECT_EQ(GlobalLock(bad), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(GlobalUnlock(bad));
        EXPECT_EQ(GlobalSize(bad), 0u);
        EXPECT_EQ(GlobalFlags(bad), GMEM_INVALID_HANDLE);
        EXPECT_EQ(GlobalReAlloc(bad, 16, GMEM_MOVEABLE), 0u);
        EXPECT_EQ(GlobalFree(bad), bad) << "GlobalFree returns the handle it could not free";
    }
    // 0 is also the success result, so freeing a null handle does not count as a failure.
    EXPECT_EQ(GlobalFree(0), 0u);
    EXPECT_EQ(GlobalSize(reused), 8u) << "the live block was not touched";
    EXPECT_EQ(GlobalFree(reused), 0u);
}

TEST_F(W32Memory, FreeingALockedBlockFreesIt) {
    HGLOBAL h = GlobalAlloc(GHND, 8);
    ASSERT_NE(GlobalLock(h), nullptr);
    // Outstanding locks don't keep a block alive: the handle is dead at once, and pointers from
    // GlobalLock with it.
    EXPECT_EQ(GlobalFree(h), 0u);
    EXPECT_EQ(GlobalSize(h), 0u);
}

TEST_F(W32Memory, GlobalHandleFromTheStartAddress) {
    HGLOBAL h = GlobalAlloc(GHND, 8);
    auto* p = static_cast<char*>(GlobalLock(h));
    EXPECT_EQ(GlobalHandle(p), h);
    // Only the exact start address leads back to the handle; one byte further in, null or a stack
    // address gives 0.
    EXPECT_EQ(GlobalHandle(p + 1), 0u);
    EXPECT_EQ(GlobalHandle(nullptr), 0u);
    GlobalUnlock(h);
    GlobalFree(h);
    int local = 0;
    EXPECT_EQ(GlobalHandle(&local), 0u);
}

TEST_F(W32Memory, SizesAbove4GiBAreRefused) {
    SetLastError(0);
    // 2^32 is the first size that doesn't fit in 32 bits. Cut to 32 bits it would be 0 and would
    // wrongly succeed as a discarded block; SIZE_MAX would wrap if anything were added to it.
    EXPECT_EQ(GlobalAlloc(GHND, size_t{1} << 32), 0u);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(GlobalAlloc(GHND, SIZE_MAX), 0u);
}

TEST_F(W32Memory, MoveModeMovesOnLastUnlockAndPoisonsTheOldAddress) {
    W32SetMoveOnUnlock(1);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 48);
    auto* first = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(first, nullptr);
    std::memset(first, 0x5A, 48);
    EXPECT_EQ(GlobalLock(h), first);
    GlobalUnlock(h);
    EXPECT_EQ(GlobalLock(h), first) << "no move while a lock remains";
    GlobalUnlock(h);
    // The lock count has gone 1, 2, 1, 2, 1 and reaches 0 only here, so this is the unlock that
    // moves the block.
    GlobalUnlock(h);
    auto* second = static_cast<unsigned char*>(GlobalLock(h));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(GlobalHandle(second), h);
    EXPECT_EQ(GlobalHandle(first), 0u);
    EXPECT_EQ(second[0], 0x5A);
    EXPECT_EQ(second[47], 0x5A);
    // The old address is examined only through IsPoisoned, because reading it directly under
    // AddressSanitizer would abort the test.
    EXPECT_TRUE(IsPoisoned(first, 48));
    GlobalUnlock(h);
    // An unlocked movable block also moves on GlobalReAlloc, even when shrinking.
    void* third = GlobalLock(h);
    GlobalUnlock(h);
    ASSERT_EQ(GlobalReAlloc(h, 20, 0), h);
    void* fourth = GlobalLock(h);
    EXPECT_NE(fourth, third);
    GlobalUnlock(h);
    GlobalFree(h);
}

TEST_F(W32Memory, FaultInjectionFailsExactlyTheNthAllocation) {
    HGLOBAL small = GlobalAlloc(GMEM_MOVEABLE, 10);
    // The countdown starts here, so the allocation of small above is not part of it. The numbers
    // at the line ends show which calls count.
    W32SetAllocFailure(4);
    HGLOBAL a = GlobalAlloc(GHND, 10);                         // 1
    EXPECT_EQ(GlobalReAlloc(small, 5, 0), small);              // shrinking: not counted
    EXPECT_EQ(GlobalReAlloc(small, 50, GMEM_MOVEABLE), small); // 2
    HGLOBAL b = GlobalAlloc(GHND, 10);                         // 3
    EXPECT_EQ(GlobalReAlloc(small, 500, GMEM_MOVEABLE), 0u);   // 4: fails
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    // The failed growth to 500 must leave the block as the second counted allocation made it, at
    // 50 bytes.
    EXPECT_EQ(GlobalSize(small), 50u);
    HGLOBAL c = GlobalAlloc(GHND, 10); // 5: succeeds again
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(c, 0u);

    uint32_t before = W32AllocCount();
    // Arming 1 makes the very next allocation fail, and the running total still goes up by one for
    // it.
    W32SetAllocFailure(1);
    EXPECT_EQ(GlobalAlloc(GHND, 1), 0u);
    EXPECT_EQ(W32AllocCount(), before + 1) << "a failed allocation is counted";
    for (HGLOBAL h : {a, b, c, small}) {
        GlobalFree(h);
    }
}

// Runs this test binary again with the debug modes set in its environment.
TEST_F(W32Memory, EnvironmentSetsBothModes) {
    if (std::getenv("W32TEST_CHILD") != nullptr) {
        GTEST_SKIP() << "this is the child";
    }
    // These three entries are the child's whole environment; nothing is inherited from this
    // process.
    std::vector<std::string> env = {"W32TEST_CHILD=1", "QORVU_MEMORY_FAIL=2",
                                    "QORVU_MEMORY_MOVE=1"};
    std::vector<char*> envp;
    for (std::string& e : env) {
        // Stores pointers into the strings of env, so env must be complete before this loop and
        // stay unchanged until the spawn.
        envp.push_back(e.data());
    }
    // The list has no length, so posix_spawn needs this null to find its end.
    envp.push_back(nullptr);
    std::string filter = "--gtest_filter=W32MemoryChild.*";
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::string exe = "/proc/self/exe";
    char* argv[] = {exe.data(), filter.data(), disabled.data(), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself instead of setting errno, so 0 means that it
    // started.
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Checked first because WEXITSTATUS has a meaning only after a normal exit; a child killed by
    // a signal fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's tests failed";
}

// The DISABLED_ prefix keeps this out of normal runs, and the parent's
// --gtest_also_run_disabled_tests lets it in. The check of W32TEST_CHILD covers someone running
// disabled tests by hand without the modes set.
TEST(W32MemoryChild, DISABLED_ModesFromTheEnvironment) {
    if (std::getenv("W32TEST_CHILD") == nullptr) {
        GTEST_SKIP() << "runs only as the child of W32Memory.EnvironmentSetsBothModes";
    }
    // The second allocation of the process is the one that fails, so an earlier allocation
    // anywhere would shift the failure onto first.
    ASSERT_EQ(W32AllocCount(), 0u);
    HGLOBAL first = GlobalAlloc(GHND, 16);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(GlobalAlloc(GHND, 16), 0u) << "QORVU_MEMORY_FAIL=2";
    HGLOBAL third = GlobalAlloc(GHND, 16);
    EXPECT_NE(third, 0u);
    void* p = GlobalLock(first);
    GlobalUnlock(first);
    // p is only compared, not read, since the unlock has already moved the block away from it.
    EXPECT_NE(GlobalLock(first), p) << "QORVU_MEMORY_MOVE=1";
    GlobalUnlock(first);
    // The setter returns the mode in force before the call, so 1 shows that the environment had
    // switched it on.
    EXPECT_EQ(W32SetMoveOnUnlock(1), 1u);
    GlobalFree(first);
    GlobalFree(third);
}

} // namespace
