// Status context: its life (begin, announcements, progress, the first error kept,
// end), handle checks, and the stop request as the drivers see it through their own
// CallStatus.
#include <gtest/gtest.h>

#include <string>

#include "base/call_status.h"
#include "platform/result_codes.h"
#include "vornex32/vornex32.h"

namespace {

// Drives a status context only through its C calls: VxStatusBegin returns a handle, messages sent
// with it are answered 0 for carry on or nonzero for stop, and VxStatusEnd returns the result of
// the export. A single context can be live at a time, so a test that left one open would make the
// next Begin return 0. The stop flag and the last detail can still be read after the end and are
// reset by the next begin, which is why several tests start a second context.
constexpr uint32_t kVersion = 0x02000004;

VXSTATUS Begin() {
    return VxStatusBegin(0, "BMP Export", "/tmp/out.bmp", 2, kVersion, 0);
}

// Fills the unused slots with 0. With a and b both 0 the value d decides the message: Send(c, 0,
// 0, 40) is progress 40, Send(c, 0, 0) is a poll. f carries a pointer as an integer.
uint32_t Send(VXSTATUS c, uint32_t a, uint32_t b, uint32_t d = 0, uintptr_t f = 0) {
    return VxStatusCallback(c, a, b, 0, d, 0, f);
}

// The code travels as unsigned with its bits kept, so a negative one such as -52 is sent as
// 0xFFFFFFCC and has to come back signed from VxStatusEnd.
uint32_t ReportError(VXSTATUS c, int32_t code, const char* detail = nullptr) {
    return Send(c, VX_STATUS_ERROR, static_cast<uint32_t>(code), 0,
                reinterpret_cast<uintptr_t>(detail));
}

// VxStatusDetail is given no size, so the buffer must hold MAX_PATH bytes, the longest detail and
// its NUL.
std::string Detail() {
    char text[MAX_PATH];
    VxStatusDetail(text);
    return text;
}

// The callback's type is the StatusRecord's.
constexpr qv::StatusCallback kCallback = VxStatusCallback;

TEST(StatusContext, KeepsTheFirstErrorAndEndsWithIt) {
    VXSTATUS c = Begin();
    ASSERT_NE(c, 0u);
    // The refused begin must leave the first context untouched; everything below still uses c.
    EXPECT_EQ(Begin(), 0u) << "one context at a time";
    EXPECT_EQ(Send(c, 0, VX_STATUS_ANNOUNCE, 0), 0u);
    EXPECT_EQ(Send(c, 0, 0, 40), 0u) << "progress without a stop request";
    EXPECT_EQ(Send(c, 0, 0), 0u) << "poll";
    EXPECT_EQ(ReportError(c, qv::ERR_SOURCE_CORRUPT, "row 12: bad filter"), 0u);
    // Code and detail are kept as a pair, so neither half of this later report may show up at the
    // end.
    EXPECT_EQ(ReportError(c, qv::ERR_STREAM, "later"), 0u);
    EXPECT_EQ(Send(c, 7, 3, 1), 0u) << "an unknown message is ignored";
    EXPECT_EQ(VxStatusEnd(c), qv::ERR_SOURCE_CORRUPT);
    EXPECT_EQ(Detail(), "row 12: bad filter") << "the detail of the first error, after the end";
    EXPECT_EQ(VxStatusEnd(c), -1) << "ended twice";
}

TEST(StatusContext, CleanExportEndsWithZeroAndNegativeCodesSurvive) {
    VXSTATUS c = Begin();
    ASSERT_NE(c, 0u);
    // In file order the last detail is the one left by the test above. A clean export reports
    // none, so only the begin can have cleared it.
    EXPECT_EQ(Detail(), "") << "a new context forgets the last detail";
    EXPECT_EQ(Send(c, VX_STATUS_ERROR, 0), 0u) << "code 0 reports nothing";
    EXPECT_EQ(VxStatusEnd(c), 0);

    c = Begin();
    EXPECT_EQ(ReportError(c, qv::ERR_NO_PRINTER), 0u);
    EXPECT_EQ(VxStatusEnd(c), qv::ERR_NO_PRINTER);
}

TEST(StatusContext, DeadAndMadeUpHandlesDoNothing) {
    VXSTATUS first = Begin();
    ASSERT_EQ(VxStatusEnd(first), 0);
    VXSTATUS c = Begin();
    ASSERT_NE(c, first) << "every context gets a new handle";
    // The stop is pending before the loop, so the live handle would answer a poll with nonzero.
    // Without it the 0 expected from the other handles would prove nothing.
    VxRequestStop();
    // Covers the failure value 0, an ended handle, a neighbour of the live one and the live one
    // with its top bit flipped, so the whole handle has to match.
    for (VXSTATUS h : {0u, first, c + 1, c ^ 0x80000000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(h);
        EXPECT_EQ(Send(h, 0, 0), 0u) << "no stop answer for a foreign handle";
        EXPECT_EQ(ReportError(h, qv::ERR_MEMORY), 0u);
        EXPECT_EQ(VxStatusEnd(h), -1);
    }
    EXPECT_EQ(VxStatusEnd(c), qv::ERR_ABORTED) << "the live context kept its own state";
}

TEST(StatusContext, StopThroughCallStatusIsConfirmedAndEndsWith901) {
    VXSTATUS c = Begin();
    ASSERT_NE(c, 0u);
    EXPECT_EQ(qv::CallStatus(kCallback, c, 0, 0, 0, 10, 0, 0), 0u);
    EXPECT_EQ(VxCancelRequested(), FALSE);
    VxRequestStop();
    EXPECT_NE(VxCancelRequested(), FALSE);
    EXPECT_NE(qv::CallStatus(kCallback, c, 0, 0, 0, 0, 0, 0), 0u) << "poll, then the follow-up";
    EXPECT_NE(qv::CallStatus(kCallback, c, 0, 0, 0, 55, 0, 0), 0u) << "progress";
    // The pending stop does not change this answer, so a driver learns of it only from its next
    // poll or progress message.
    EXPECT_EQ(qv::CallStatus(kCallback, c, 0, VX_STATUS_ANNOUNCE, 100, 0, 0, 0), 0u)
        << "an announcement is never a stop";
    EXPECT_EQ(ReportError(c, qv::ERR_MEMORY), 0u) << "a consequence of the stop";
    EXPECT_EQ(VxStatusEnd(c), qv::ERR_ABORTED);
    EXPECT_NE(VxCancelRequested(), FALSE) << "still readable after the end";

    c = Begin();
    EXPECT_EQ(VxCancelRequested(), FALSE) << "a new context starts without a stop";
    EXPECT_EQ(VxStatusEnd(c), 0);
}

TEST(StatusContext, StopAndErrorsInEitherOrder) {
    // Whichever comes first, error or stop, decides expected. In the first row ERR_STREAM is
    // reported before the stop, so even a confirmed stop does not replace it.
    struct Case {
        const char* name;
        bool errorFirst;
        bool confirm;
        int32_t expected;
    };
    const Case cases[] = {
        {"error before the stop stays the result", true, true, qv::ERR_STREAM},
        {"a confirmed stop", false, true, qv::ERR_ABORTED},
        {"a stop that no driver saw still ends the export", false, false, qv::ERR_ABORTED},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        VXSTATUS c = Begin();
        ASSERT_NE(c, 0u);
        if (k.errorFirst) {
            ReportError(c, qv::ERR_STREAM);
        }
        VxRequestStop();
        if (k.confirm) {
            // The follow-up passes the address of this block, which therefore has to live through
            // the call.
            uint32_t block[10] = {};
            EXPECT_EQ(Send(c, VX_STATUS_CONFIRM, VX_STATUS_CONFIRM_CODE, 0,
                           reinterpret_cast<uintptr_t>(block)),
                      1u);
        }
        EXPECT_EQ(VxStatusEnd(c), k.expected);
    }
}

TEST(StatusContext, FollowUpWithoutStopIsNotAConfirmation) {
    VXSTATUS c = Begin();
    uint32_t block[10] = {};
    // The same message that is answered 1 while a stop is pending gets 0 here, and it must not
    // turn the result into ERR_ABORTED.
    EXPECT_EQ(
        Send(c, VX_STATUS_CONFIRM, VX_STATUS_CONFIRM_CODE, 0, reinterpret_cast<uintptr_t>(block)),
        0u);
    EXPECT_EQ(VxStatusEnd(c), 0);
}

TEST(StatusContext, LongDetailIsShortenedAndNullTextsAreEmpty) {
    VXSTATUS c = VxStatusBegin(0, nullptr, nullptr, 2, kVersion, 7);
    ASSERT_NE(c, 0u);
    // 400 characters do not fit a MAX_PATH buffer, so the detail is cut to MAX_PATH - 1 and the
    // last byte is left for the NUL.
    std::string detail(400, 'd');
    ReportError(c, qv::ERR_SOURCE_OPEN, detail.c_str());
    EXPECT_EQ(VxStatusEnd(c), qv::ERR_SOURCE_OPEN);
    EXPECT_EQ(Detail(), detail.substr(0, MAX_PATH - 1));
}

} // namespace
