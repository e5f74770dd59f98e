// Raster driver output: a file, a host write callback and a memory block handed back
// in picture element 0; the abort poll at close; an existing file surviving every
// failed export unchanged.
#include <gtest/gtest.h>

#include "platform/result_codes.h"
#include "raster/raster_driver.h"
#include "raster_fixture.h"

namespace {

using namespace rastertest;
namespace fs = std::filesystem;

// A 4 x 2 24-bit picture, rows bottom first: distinct colours per pixel.
Bytes Pixels4x2() {
    // Each row takes (96 + 7) / 8 = 12 bytes, already a multiple of 4, so there is no row padding
    // and the buffer is 24 bytes.
    Bytes p(2 * RowBytes(4, 24), 0);
    for (uint32_t y = 0; y < 2; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            uint8_t* px = p.data() + y * RowBytes(4, 24) + 3 * x;
            // No value wraps in its byte: the peaks are 130, 105 and 200. The first and third
            // bytes vary with x and the second with y, so no two pixels match.
            px[0] = static_cast<uint8_t>(40 * x + 10);
            px[1] = static_cast<uint8_t>(100 * y + 5);
            px[2] = static_cast<uint8_t>(200 - 30 * x);
        }
    }
    return p;
}

// Sends the picture in state 8 and returns IMAGE_END's result.
int32_t SendPicture(Drawing& d) {
    d.Send(ImageBegin(4, 2, 24));
    // One band carries both rows. A failed check here does not end the test, so IMAGE_END is still
    // sent and its code still reaches the caller.
    EXPECT_EQ(d.Send(Band(0, 1, 4, 2, 24, Pixels4x2())), 0);
    return d.Send(ImageEnd());
}

// 78 bytes in all; a 24-bit file has no palette between the info header and the rows.
constexpr size_t kFileBytes = 14 + 40 + 2 * 12; // header, info, two rows of 4 pixels

// Follows an export to a path: finishing the picture is not enough, the target appears once
// OP_CLOSE_OUTPUT has succeeded.
TEST(RasterOutput, FileIsWrittenAtCloseOutput) {
    const fs::path dir = TempDir("file");
    const fs::path out = dir / "a.bmp";
    SetupBlock setup;
    // Declared after the setup, and in other tests after the probe, so that it is destroyed first:
    // its destructor may still send DD_CLOSE while the driver holds pointers and handles to them.
    Drawing d;
    ASSERT_EQ(d.Open(setup.handle(), out.string()), 0);
    d.ToImageState(4, 2);
    EXPECT_EQ(SendPicture(d), 0);
    EXPECT_FALSE(fs::exists(out)); // still in the temporary file
    EXPECT_EQ(d.Send(OP_CLOSE_OUTPUT), 0);
    const Bytes file = ReadFile(out);
    ASSERT_EQ(file.size(), kFileBytes);
    EXPECT_EQ(file[0], 'B');
    // Width and height lie 4 and 8 bytes into the info header, which follows the 14-byte file
    // header.
    EXPECT_EQ(Le32(file, 18), 4u);
    EXPECT_EQ(Le32(file, 22), 2u);
    EXPECT_EQ(d.Close(), 0);
    fs::remove_all(dir);
}

TEST(RasterOutput, MemoryBlockComesBackInPictureElementZero) {
    // Taken before the setup block exists, so the one extra block left after the inner scope is
    // the exported picture.
    const uint32_t start = W32LiveBlocks();
    HGLOBAL block = 0;
    {
        SetupBlock setup;
        StatusProbe probe;
        // A marker, to prove below that the driver really stored a handle here.
        probe.record.picture[0] = 0xDEAD;
        Drawing d;
        // An empty path without a write callback selects the memory block.
        ASSERT_EQ(d.Open(setup.handle(), "", &probe), 0);
        d.ToImageState(4, 2);
        EXPECT_EQ(SendPicture(d), 0);
        // DD_CLOSE right after OP_ENTER_STATE_16 closes the output, with the poll.
        d.Send(OP_ENTER_STATE_16);
        // The probe also counts the progress report made during IMAGE_END, so the count is taken
        // here to isolate the poll made by the close.
        const int pollsBefore = probe.polls;
        EXPECT_EQ(d.Close(), 0);
        EXPECT_EQ(probe.polls, pollsBefore + 1);
        block = probe.record.picture[0];
        ASSERT_NE(block, 0xDEADu);
        // The block must have the exact file size, with no spare capacity, because the host has no
        // other length to go by.
        ASSERT_EQ(GlobalSize(block), kFileBytes);
        EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u);
        const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
        EXPECT_EQ(p[0], 'B');
        EXPECT_EQ(p[1], 'M');
        GlobalUnlock(block);
    }
    EXPECT_EQ(W32LiveBlocks(), start + 1); // the host owns the block
    GlobalFree(block);
}

// What Collect received. It is global because the write callback is a plain function pointer and
// cannot capture a test's locals.
struct Collected {
    uintptr_t target = 0;
    Bytes bytes;
};
Collected g_collected;
// Appends, so that output delivered over several calls joins up in order, and returns the full
// count to report the bytes as taken.
int32_t WINAPI Collect(uintptr_t target, const void* bytes, uint32_t count) {
    g_collected.target = target;
    const auto* p = static_cast<const uint8_t*>(bytes);
    g_collected.bytes.insert(g_collected.bytes.end(), p, p + count);
    return static_cast<int32_t>(count);
}

TEST(RasterOutput, CallbackBranchWinsOverAPathAndGetsTheCallerValue) {
    const fs::path dir = TempDir("callback");
    // The first pass has no path and the second has one; both must end in the callback.
    for (const std::string& path : {std::string(), (dir / "not-written.bmp").string()}) {
        // Without this reset the second pass would find 2 * 78 = 156 bytes.
        g_collected = {};
        Settings s;
        s.writeCallback = Collect;
        SetupBlock setup(s);
        StatusProbe probe;
        probe.record.callerValue = 4242;
        Drawing d;
        ASSERT_EQ(d.Open(setup.handle(), path, &probe), 0);
        d.ToImageState(4, 2);
        EXPECT_EQ(SendPicture(d), 0);
        EXPECT_EQ(d.Send(OP_CLOSE_OUTPUT), 0);
        EXPECT_EQ(g_collected.target, 4242u);
        EXPECT_EQ(g_collected.bytes.size(), kFileBytes);
        // The probe's record starts zeroed, so 0 here shows that no memory block was handed back.
        EXPECT_EQ(probe.record.picture[0], 0u);
    }
    EXPECT_FALSE(fs::exists(dir / "not-written.bmp"));
    fs::remove_all(dir);
}

// A close straight after DD_OPEN, with no output opened, makes no abort poll, unlike the close
// from state 16 above.
TEST(RasterOutput, StateOneCloseLeavesTheStreamAlone) {
    SetupBlock setup;
    StatusProbe probe;
    Drawing d;
    ASSERT_EQ(d.Open(setup.handle(), "", &probe), 0);
    EXPECT_EQ(d.Close(), 0);
    EXPECT_EQ(probe.polls, 0);
}

TEST(RasterOutput, AMissingFolderRecords303) {
    SetupBlock setup;
    Drawing d;
    // DD_OPEN accepts the path; the missing folder shows up at OP_OPEN_OUTPUT, and the state still
    // advances to 2.
    ASSERT_EQ(d.Open(setup.handle(), "/nonexistent-qorvu-folder/x.bmp"), 0);
    EXPECT_EQ(d.Send(OP_OPEN_OUTPUT), qv::ERR_STREAM);
    EXPECT_EQ(d.State(), 2);
}

TEST(RasterOutput, AnOpenWithoutMemoryRecordsItsCode) {
    const struct {
        const char* name;
        qv::WriteCallback callback;
        int32_t result; // the memory block (300) or the callback's spool (303)
    } cases[] = {{"memory", nullptr, qv::ERR_MEMORY}, {"callback", Collect, qv::ERR_STREAM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s;
        s.writeCallback = c.callback;
        SetupBlock setup(s);
        // Counted with the setup block alive but before DD_OPEN, so an equal count after the close
        // means the failed open left nothing allocated.
        const uint32_t live = W32LiveBlocks();
        Drawing d;
        ASSERT_EQ(d.Open(setup.handle(), ""), 0);
        // Armed after DD_OPEN so that the failure hits the first allocation of OP_OPEN_OUTPUT, and
        // switched off again before the close.
        W32SetAllocFailure(1);
        EXPECT_EQ(d.Send(OP_OPEN_OUTPUT), c.result);
        W32SetAllocFailure(0);
        EXPECT_EQ(d.rs().outStream, 0u);
        EXPECT_EQ(d.Close(), 0);
        EXPECT_EQ(W32LiveBlocks(), live);
    }
}

// Each way an export can fail after the output opened; the existing file must stay.
TEST(RasterOutput, AnExistingFileSurvivesEveryFailedExport) {
    const fs::path dir = TempDir("survive");
    const fs::path out = dir / "keep.bmp";
    const struct {
        const char* name;
        uint32_t colorFormat;
        // Reports and polls share one count. This export makes one report in IMAGE_END and one
        // poll at the close, so 1 stops the picture, while 2 lets IMAGE_END return 0 and stops the
        // close.
        int stopAt;          // 0: no stop request
        int32_t imageEnd;    // IMAGE_END's result
        int32_t closeOutput; // OP_CLOSE_OUTPUT's result
        bool begin = true;   // false: IMAGE_END alone, no image sent
    } cases[] = {
        {"unknown color format", 216, 0, qv::ERR_WRITE_SETUP, qv::ERR_WRITE_SETUP},
        {"stop at the first progress report", qv::kFormat24, 1, qv::ERR_ABORTED, qv::ERR_ABORTED},
        {"stop at the close poll", qv::kFormat24, 2, 0, qv::ERR_ABORTED},
        {"image end without image begin", qv::kFormat24, 0, qv::ERR_WRITE_SETUP,
         qv::ERR_WRITE_SETUP, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner scope closes the stream, so the text is on disk before the driver starts.
            std::ofstream f(out, std::ios::binary);
            f << "precious";
        }
        Settings s;
        s.colorFormat = c.colorFormat;
        SetupBlock setup(s);
        StatusProbe probe;
        probe.stopAt = c.stopAt;
        Drawing d;
        ASSERT_EQ(d.Open(setup.handle(), out.string(), &probe), 0);
        d.ToImageState(4, 2);
        EXPECT_EQ(c.begin ? SendPicture(d) : d.Send(ImageEnd()), c.imageEnd);
        EXPECT_EQ(d.Send(OP_CLOSE_OUTPUT), c.closeOutput);
        EXPECT_EQ(d.Close(), 0);
        const Bytes kept = ReadFile(out);
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "precious");
        // A single entry means that just keep.bmp is left and the temporary file is gone.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
    }
    fs::remove_all(dir);
}

TEST(RasterOutput, AFailedMemoryExportHandsNothingBack) {
    const uint32_t start = W32LiveBlocks();
    {
        SetupBlock setup;
        StatusProbe probe;
        probe.record.picture[0] = 0xBEEF;
        // The report passes and the close poll stops, so the picture is already complete when the
        // export is dropped.
        probe.stopAt = 2;
        Drawing d;
        ASSERT_EQ(d.Open(setup.handle(), "", &probe), 0);
        d.ToImageState(4, 2);
        EXPECT_EQ(SendPicture(d), 0);
        EXPECT_EQ(d.Send(OP_CLOSE_OUTPUT), qv::ERR_ABORTED);
        EXPECT_EQ(probe.record.picture[0], 0xBEEFu);
    }
    // The unfinished export's block must be freed by the driver, since the host never learns its
    // handle.
    EXPECT_EQ(W32LiveBlocks(), start);
}

} // namespace
