// The commit point of the export's output: a stop requested before the output is
// committed abandons it (no file, no bytes to the host, 901); one that comes after
// is ignored and the export succeeds. A write that fails for a system reason makes
// the export's result ERR_STREAM with the system's text, whatever a driver reports.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>

#include "platform/result_codes.h"
#include "support.h"

using namespace vxtest;

namespace {

VXSTATUS Begin() {
    return VxStatusBegin(0, "BMP Export", "out.bmp", 2, 0x02000004, 0);
}

// Opens the three kinds of output: a file (old contents "old"), a host callback and
// a memory block.
struct Outputs {
    TempDir dir;
    std::string file = dir / "out.bmp";
    Collector collector;
    HGLOBAL block = GlobalAlloc(GHND, 1);
    void* address = GlobalLock(block);
    VXSTREAM streams[3] = {};
    Outputs() {
        WriteAll(file, "old");
        StreamTarget callback = CallbackTarget(collector);
        StreamTarget memory{};
        memory.target = reinterpret_cast<uintptr_t>(&address);
        memory.growBy = 16;
        streams[0] = VxStreamOpen(file.c_str(), nullptr, VX_OPEN_WRITE);
        streams[1] = VxStreamOpen(nullptr, &callback, VX_OPEN_WRITE);
        streams[2] = VxStreamOpen(nullptr, &memory, VX_OPEN_WRITE);
        for (VXSTREAM s : streams) {
            EXPECT_EQ(VxStreamWrite(s, "new picture", 11), 11);
        }
    }
    ~Outputs() { GlobalFree(block); }
};

TEST(StatusCommit, AStopBeforeTheCommitAbandonsEveryOutput) {
    const VXSTATUS c = Begin();
    ASSERT_NE(c, 0u);
    Outputs o;
    VxRequestStop();
    for (VXSTREAM s : o.streams) {
        EXPECT_NE(VxStreamClose(s), 0);
    }
    EXPECT_EQ(ReadAll(o.file), B("old"));
    EXPECT_EQ(o.dir.Entries(), std::vector<std::string>{"out.bmp"});
    EXPECT_TRUE(o.collector.bytes.empty());
    EXPECT_EQ(VxStatusEnd(c), qv::ERR_ABORTED);
}

TEST(StatusCommit, AStopAfterTheCommitIsIgnored) {
    for (const bool signal : {false, true}) {
        SCOPED_TRACE(signal ? "SIGINT" : "VxRequestStop");
        const VXSTATUS c = Begin();
        ASSERT_NE(c, 0u);
        Outputs o;
        EXPECT_EQ(VxStreamClose(o.streams[0]), 0);
        if (signal) {
            ASSERT_EQ(kill(getpid(), SIGINT), 0);
        } else {
            VxRequestStop();
        }
        EXPECT_EQ(VxCancelRequested(), FALSE);
        EXPECT_EQ(VxStatusCallback(c, 0, 0, 0, 90, 0, 0), 0u) << "a poll does not answer stop";
        EXPECT_EQ(VxStreamClose(o.streams[1]), 0);
        EXPECT_EQ(VxStreamClose(o.streams[2]), 0);
        EXPECT_EQ(VxStatusEnd(c), 0);
        EXPECT_EQ(ReadAll(o.file), B("new picture"));
        EXPECT_EQ(o.collector.bytes, B("new picture"));
        EXPECT_EQ(std::memcmp(o.address, "new picture", 11), 0);
    }
    // The next context begins without the latch: a stop is a stop again.
    const VXSTATUS c = Begin();
    VxRequestStop();
    EXPECT_NE(VxCancelRequested(), FALSE);
    EXPECT_EQ(VxStatusEnd(c), qv::ERR_ABORTED);
}

TEST(StatusCommit, StreamsOutsideAContextAreNotTheExportsOutput) {
    TempDir dir;
    VxRequestStop(); // left over from no export
    const VXSTREAM s = VxStreamOpen((dir / "copy.ini").c_str(), nullptr, VX_OPEN_WRITE);
    ASSERT_EQ(VxStreamWrite(s, "x", 1), 1);
    EXPECT_EQ(VxStreamClose(s), 0);
    EXPECT_EQ(ReadAll(dir / "copy.ini"), B("x"));
}

// A file size limit stands in for a full disk (SIGXFSZ ignored: the write gets EFBIG).
TEST(StatusCommit, AFailedWriteIsTheResultWithTheSystemsText) {
    TempDir dir;
    signal(SIGXFSZ, SIG_IGN);
    const rlimit small{1000, RLIM_INFINITY}, none{RLIM_INFINITY, RLIM_INFINITY};
    const VXSTATUS c = Begin();
    ASSERT_NE(c, 0u);
    const VXSTREAM s = VxStreamOpen((dir / "out.bmp").c_str(), nullptr, VX_OPEN_WRITE);
    ASSERT_NE(s, 0u);
    setrlimit(RLIMIT_FSIZE, &small);
    static const char kBlock[8192] = {};
    EXPECT_LT(VxStreamWrite(s, kBlock, sizeof kBlock), static_cast<int32_t>(sizeof kBlock));
    setrlimit(RLIMIT_FSIZE, &none);
    signal(SIGXFSZ, SIG_DFL);
    // The band writer reports a short row as -1; the context knows better.
    VxStatusCallback(c, VX_STATUS_ERROR, static_cast<uint32_t>(-1), 0, 0, 0, 0);
    EXPECT_NE(VxStreamClose(s), 0);
    EXPECT_EQ(VxStatusEnd(c), qv::ERR_STREAM);
    char detail[MAX_PATH] = {};
    VxStatusDetail(detail);
    EXPECT_STREQ(detail, std::strerror(EFBIG));
    EXPECT_TRUE(dir.Entries().empty());
}

} // namespace
