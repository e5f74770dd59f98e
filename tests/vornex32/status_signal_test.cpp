// Status context and interrupts: the first SIGINT sent to the process becomes a
// stop request, the second ends the process, the disposition in force before the
// context comes back at its end, and an ignored interrupt stays ignored.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "platform/result_codes.h"
#include "vornex32/vornex32.h"

namespace {

volatile sig_atomic_t g_hostInterrupts = 0;

void HostHandler(int) {
    g_hostInterrupts = g_hostInterrupts + 1;
}

// Sets the SIGINT disposition for a test and gives the old one back after it.
struct Disposition {
    struct sigaction old {};
    explicit Disposition(void (*handler)(int)) {
        struct sigaction sa {};
        sa.sa_handler = handler;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGINT, &sa, &old);
    }
    ~Disposition() { sigaction(SIGINT, &old, nullptr); }
    static void (*Current())(int) {
        struct sigaction now {};
        sigaction(SIGINT, nullptr, &now);
        return now.sa_handler;
    }
};

VXSTATUS Begin() {
    return VxStatusBegin(0, "BMP Export", "out.bmp", 2, 0x02000004, 0);
}

TEST(StatusSignal, FirstInterruptIsAStopAndTheHostHandlerComesBack) {
    Disposition host(HostHandler);
    g_hostInterrupts = 0;
    VXSTATUS c = Begin();
    ASSERT_NE(c, 0u);
    EXPECT_EQ(VxStatusCallback(c, 0, 0, 0, 0, 0, 0), 0u);
    ASSERT_EQ(kill(getpid(), SIGINT), 0);
    EXPECT_NE(VxCancelRequested(), FALSE);
    EXPECT_EQ(VxStatusCallback(c, 0, 0, 0, 30, 0, 0), 1u) << "progress answers stop";
    EXPECT_EQ(g_hostInterrupts, 0) << "the context took the interrupt";
    EXPECT_EQ(VxStatusEnd(c), qv::ERR_ABORTED);

    EXPECT_EQ(Disposition::Current(), &HostHandler);
    ASSERT_EQ(kill(getpid(), SIGINT), 0);
    EXPECT_EQ(g_hostInterrupts, 1) << "after the end interrupts are the host's again";
}

TEST(StatusSignal, IgnoredInterruptsStayIgnored) {
    Disposition host(SIG_IGN);
    VXSTATUS c = Begin();
    ASSERT_NE(c, 0u);
    ASSERT_EQ(kill(getpid(), SIGINT), 0);
    EXPECT_EQ(VxCancelRequested(), FALSE);
    EXPECT_EQ(VxStatusEnd(c), 0);
    EXPECT_EQ(Disposition::Current(), SIG_IGN);
}

TEST(StatusSignalDeathTest, SecondInterruptEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            signal(SIGINT, SIG_DFL);
            VXSTATUS c = Begin();
            kill(getpid(), SIGINT);
            if (VxCancelRequested() == FALSE || c == 0) {
                _exit(3); // the first interrupt should have been a stop request
            }
            kill(getpid(), SIGINT);
            _exit(0);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

} // namespace
