// CallStatus: the null callback, plain answers, and the confirmation call that
// follows a stop answer to a poll or a progress report.
#include <gtest/gtest.h>

#include <vector>

#include "base/call_status.h"

namespace {

struct Call {
    uint32_t context, a, b, c, d, e;
    bool zeroBlock; // f pointed at ten zero u32
};
std::vector<Call> g_calls;
uint32_t g_first = 0;  // answer to the first call
uint32_t g_second = 0; // answer to the confirmation

uint32_t WINAPI Record(uint32_t context, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e,
                       uintptr_t f) {
    bool zero = false;
    if (a == 2 && b == 61 && f != 0) {
        const auto* block = reinterpret_cast<const uint32_t*>(f);
        zero = true;
        for (int i = 0; i < 10; ++i) {
            zero = zero && block[i] == 0;
        }
    }
    g_calls.push_back({context, a, b, c, d, e, zero});
    return g_calls.size() == 1 ? g_first : g_second;
}

TEST(CallStatus, ConfirmsAStopAnswerToPollsAndReports) {
    struct Case {
        uint32_t a, b, d;
        uint32_t first, second;
        uint32_t result;
        size_t calls;
    };
    const Case cases[] = {
        {0, 0, 40, 0, 9, 0, 1}, // progress, go on
        {0, 0, 40, 1, 5, 5, 2}, // progress, stop: the confirmation's answer
        {0, 0, 0, 3, 0, 0, 2},  // poll, stop withdrawn by the confirmation
        {0, static_cast<uint32_t>(-2), 100, 7, 9, 7, 1}, // announcement: no confirmation
    };
    for (const Case& c : cases) {
        g_calls.clear();
        g_first = c.first;
        g_second = c.second;
        EXPECT_EQ(qv::CallStatus(&Record, 11, c.a, c.b, 0, c.d, 0, 0), c.result);
        ASSERT_EQ(g_calls.size(), c.calls);
        EXPECT_EQ(g_calls[0].context, 11u);
        EXPECT_EQ(g_calls[0].d, c.d);
        if (c.calls == 2) {
            EXPECT_EQ(g_calls[1].a, 2u);
            EXPECT_EQ(g_calls[1].b, 61u);
            EXPECT_TRUE(g_calls[1].zeroBlock);
        }
    }
    EXPECT_EQ(qv::CallStatus(nullptr, 11, 0, 0, 0, 50, 0, 0), 0u);
}

} // namespace
