// The vector driver through dd_entry32 with a recording chained driver: what the
// open sends the chained driver, the three commands, the output targets, the
// failures of the open and the close, and fault injection over a whole drawing.
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/result_codes.h"
#include "tests/vector/vector_fixture.h"
#include "vector/vector_drawing.h"
#include "vector/vector_driver.h"
#include "vornex32/vornex32.h"
#include "w32/debug.h"

namespace vtest {
namespace {

using qv::SetupRecord;

constexpr uint32_t kRed = 0xFF0000, kWhite = 0xFFFFFF;

std::vector<testchain::Escape> Escapes(const testchain::Log& log) {
    return {log.escapes, log.escapes + log.escapeCount};
}

TEST_F(VectorTest, OpenStartsTheChainedDriverOnTheRecordingAndConfiguresIt) {
    EditSetup([](SetupRecord& r) { r.backgroundColor[0] = 7; });
    EXPECT_EQ(Open(out_), 0);

    EXPECT_EQ(log_->createCalls, 1u);
    EXPECT_EQ(log_->createModule, chain_);
    EXPECT_EQ(Escapes(*log_), (std::vector<testchain::Escape>{
                                  {1, 4, 101}, {2, 4, 110}, {6, 4, 130}, {5, 4, 119}, {3, 4, 1}}));
    // DD_OPEN reached the chained driver unchanged but for the emptied path and its
    // own setup; the drawing surface is the recording metafile, the reference the
    // display information context.
    ASSERT_EQ(log_->messageCount, 1u);
    EXPECT_EQ(log_->messages[0].handle, 7u);
    EXPECT_EQ(log_->messages[0].message, 0u);
    EXPECT_EQ(log_->messages[0].extra, 9u);
    EXPECT_EQ(log_->openPathFirst, '\0');
    EXPECT_STREQ(open_.outputPath, "");
    EXPECT_STREQ(path_, out_.c_str()); // the caller's own text is left as it is
    EXPECT_EQ(log_->openSetup, log_->setup);
    EXPECT_EQ(open_.setup, log_->setup);
    EXPECT_NE(log_->drawingDC, 0u);
    EXPECT_EQ(log_->referenceTechnology, DT_RASDISPLAY);
    EXPECT_EQ(status_.drawingDC, log_->drawingDC);
    EXPECT_EQ(status_.referenceDC, log_->referenceDC);
    EXPECT_EQ(g_statusCalls, (std::vector<std::vector<uint32_t>>{{77, 0, 0xFFFFFFFEu, 75, 25}}));

    const SetupRecord r = ReadSetup();
    EXPECT_EQ(r.backgroundColor[0], 0xFF);
    EXPECT_EQ(r.backgroundColor[1], 0xFF);
    EXPECT_EQ(r.backgroundColor[2], 0xFF);
    EXPECT_EQ(r.bitCount, 24u);
    EXPECT_EQ(r.paletteCount, 0u);
    EXPECT_EQ(r.metafileDC, log_->drawingDC);
    EXPECT_EQ(r.chainModule, chain_);
    EXPECT_STREQ(r.outputPath, out_.c_str());
    EXPECT_NE(r.outputStream, 0u);
    EXPECT_EQ(TemporaryFiles(), 1u); // the recording metafile's file

    EXPECT_EQ(Close(), 0);
    // DD_CLOSE went to the chained driver as (0, -1, null, 0), then its setup was
    // destroyed; the StatusRecord keeps no handle of the drawing.
    ASSERT_EQ(log_->messageCount, 2u);
    EXPECT_EQ(log_->messages[1].handle, 0u);
    EXPECT_EQ(log_->closeMessage, 0xFFFFFFFFu);
    EXPECT_EQ(log_->closeParameter, nullptr);
    EXPECT_EQ(log_->destroyCalls, 1u);
    EXPECT_EQ(log_->destroyed, log_->setup);
    EXPECT_EQ(status_.drawingDC, 0u);
    EXPECT_EQ(status_.referenceDC, 0u);
    EXPECT_EQ(ReadSetup().statusRecord, nullptr);
}

TEST_F(VectorTest, EscapeValuesFollowTheColorTranslationHostFlagAndLineMode) {
    const struct {
        uint32_t colorMode;
        BOOL hostFlag;
        uint32_t lineMode;
        uint32_t translation, host;
    } cases[] = {
        {qv::kColorNormal, FALSE, 119, 101, 110},
        {qv::kColorInverse, TRUE, 119, 102, 111},
        {qv::kColorInverseGrays, FALSE, 120, 103, 110},
        {qv::kColorGray, FALSE, 119, 104, 110},
        {qv::kColorInverseGray, TRUE, 7, 105, 111},
        {0, FALSE, 119, 101, 110},
        {999, FALSE, 119, 101, 110},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colorMode);
        *log_ = testchain::Log{};
        EditSetup([&](SetupRecord& r) {
            r.colorMode = c.colorMode;
            r.lineMode = c.lineMode;
        });
        VxSetHostFlag(c.hostFlag);
        Open(out_);
        EXPECT_EQ(Escapes(*log_), (std::vector<testchain::Escape>{{1, 4, c.translation},
                                                                  {2, 4, c.host},
                                                                  {6, 4, 130},
                                                                  {5, 4, c.lineMode},
                                                                  {3, 4, 1}}));
        Close();
    }
    VxSetHostFlag(FALSE);
}

TEST_F(VectorTest, ColorFormatSetsTheDepthAndAnUnknownOneWritesNothing) {
    const struct {
        uint32_t format, paletteCount, bitCount;
        int32_t close;
    } cases[] = {
        {qv::kFormatBiLevel, 2, 1, 0}, {qv::kFormat16, 16, 4, 0},  {qv::kFormat256, 256, 8, 0},
        {qv::kFormat24, 0, 24, 0},     {216, 0, 0, qv::ERR_SETUP}, {220, 0, 0, qv::ERR_SETUP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EditSetup([&](SetupRecord& r) {
            r.colorFormat = c.format;
            r.paletteCount = 0;
            r.bitCount = 0;
        });
        // A failure after the chained driver is loaded does not change DD_OPEN's
        // result, which is the chained driver's; the chained driver is still set up.
        EXPECT_EQ(Open(out_), 0);
        EXPECT_EQ(log_->openPathFirst, '\0');
        EXPECT_EQ(ReadSetup().paletteCount, c.paletteCount);
        EXPECT_EQ(ReadSetup().bitCount, c.bitCount);
        EXPECT_EQ(Close(), c.close);
        const Bmp bmp = ParseBmp(ReadWholeFile(out_));
        EXPECT_EQ(bmp.valid, c.close == 0);
        EXPECT_EQ(bmp.bits, c.bitCount);
        std::remove(out_.c_str());
    }
}

TEST_F(VectorTest, Os2FilesAreNeverCompressed) {
    const struct {
        uint32_t fileType, compression, after;
    } cases[] = {
        {qv::kFileOs2, qv::kCompressRle, qv::kCompressNone},
        {qv::kFileWin3, qv::kCompressRle, qv::kCompressRle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileType);
        EditSetup([&](SetupRecord& r) {
            r.fileType = c.fileType;
            r.compression = c.compression;
            r.colorFormat = qv::kFormat256;
        });
        Open(out_);
        EXPECT_EQ(ReadSetup().compression, c.after);
        Command(testchain::kOpTestWindow, {400, 200});
        Command(testchain::kOpTestFill, {0, 0, 200, 200, 0x0000FF});
        EXPECT_EQ(Close(), 0);
        EXPECT_EQ(ReadSetup().compression, c.after); // stays in the host's setup
        const Bmp bmp = ParseBmp(ReadWholeFile(out_));
        ASSERT_TRUE(bmp.valid);
        EXPECT_EQ(bmp.os2, c.fileType == qv::kFileOs2);
        EXPECT_EQ(bmp.compression, c.after == qv::kCompressRle ? 1u : 0u); // BI_RLE8
        std::remove(out_.c_str());
    }
}

TEST_F(VectorTest, CommandsKeepTheirThreeValuesAndAreAllForwarded) {
    Open(out_);
    log_->commandResult = 17;
    EXPECT_EQ(Extent(10, 5, 2, 7), 17);
    SetupRecord r = ReadSetup();
    EXPECT_EQ(r.boundsLeft, 2.0);
    EXPECT_EQ(r.boundsRight, 10.0);
    EXPECT_EQ(r.boundsTop, 5.0);
    EXPECT_EQ(r.boundsBottom, 7.0);

    EXPECT_EQ(Command(qv::OP_SET_COLOR, {0x00332211}), 17);
    r = ReadSetup();
    EXPECT_EQ(r.backgroundColor[0], 0x11);
    EXPECT_EQ(r.backgroundColor[1], 0x22);
    EXPECT_EQ(r.backgroundColor[2], 0x33);

    const struct {
        int16_t mode;
        double millimetres, unitScale;
    } units[] = {{1, 0.01, 2540.0}, {1, 0.5, 50.8}, {0, 0.5, 0.0}, {1, 0.0, 0.0}, {2, 1.0, 0.0}};
    for (const auto& u : units) {
        SCOPED_TRACE(u.millimetres);
        EXPECT_EQ(Units(u.mode, u.millimetres), 17);
        EXPECT_NEAR(ReadSetup().unitScale, u.unitScale, 1e-9);
    }
    // A raster-only opcode runs nothing here and is forwarded.
    r = ReadSetup();
    EXPECT_EQ(Command(qv::OP_SET_AREA, {1, 2, 3, 4}), 17);
    EXPECT_EQ(ReadSetup().boundsLeft, r.boundsLeft);
    EXPECT_EQ(dd_entry32(0, qv::DD_COMMAND, nullptr, 0), 17); // forwarded as it came

    std::vector<uint32_t> opcodes;
    for (uint32_t i = 1; i < log_->messageCount; ++i) {
        opcodes.push_back(log_->messages[i].opcode);
        EXPECT_EQ(log_->messages[i].message, 2u);
    }
    EXPECT_EQ(opcodes, (std::vector<uint32_t>{0x0206, 0x0207, 0x0209, 0x0209, 0x0209, 0x0209,
                                              0x0209, 0x0208, 0}));
    EXPECT_EQ(Command(qv::OP_SET_EXTENT), 17);
    EXPECT_EQ(log_->messages[log_->messageCount - 1].handle, 3u);
    EXPECT_EQ(log_->messages[log_->messageCount - 1].extra, 5u);
    log_->commandResult = 0;
    Close();
}

TEST(VectorUnits, RoundedToTheNearestHalvesAwayFromZero) {
    const struct {
        double scale;
        int32_t units;
    } cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {2.4999, 2},
        {2540.0, 2540},
        {0.0, 0},
        {std::nan(""), 0},
        {1e12, std::numeric_limits<int32_t>::max()},
        {-1e12, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qv::RoundUnitsPerInch(c.scale), c.units) << c.scale;
    }
}

// The units reach the picture's size: with the size taken from the source, bounds of
// 10 x 5 inches in units of 0.01 mm give 100 x 50 pixels at 10 per inch; without
// units the bounds are drawing units and the setup's own box (4 x 2 inches) counts.
TEST_F(VectorTest, UnitsPerInchDecideTheSizeOfTheSource) {
    const struct {
        int16_t mode;
        double millimetres;
        int32_t width, height;
    } cases[] = {{1, 0.01, 100, 50}, {0, 0.01, 40, 20}, {1, 0.0, 40, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        EditSetup([](SetupRecord& r) {
            r.sizeMode = qv::kSizeSource;
            r.width = 4.0;
            r.height = 2.0;
        });
        Open(out_);
        Extent(0, 0, 25400, 12700);
        Units(c.mode, c.millimetres);
        EXPECT_EQ(Close(), 0);
        const Bmp bmp = ParseBmp(ReadWholeFile(out_));
        EXPECT_EQ(bmp.width, c.width);
        EXPECT_EQ(bmp.height, c.height);
        std::remove(out_.c_str());
    }
}

TEST_F(VectorTest, TheRecordingReplaysIntoTheFile) {
    EXPECT_EQ(DrawRedLeftHalf(out_), 0);
    const Bmp bmp = ParseBmp(ReadWholeFile(out_));
    ASSERT_TRUE(bmp.valid);
    ASSERT_EQ(bmp.width, 40);
    ASSERT_EQ(bmp.height, 20);
    EXPECT_EQ(bmp.bits, 24);
    for (const int32_t y : {0, 10, 19}) {
        EXPECT_EQ(bmp.Pixel24(0, y), kRed) << y;
        EXPECT_EQ(bmp.Pixel24(19, y), kRed) << y;
        EXPECT_EQ(bmp.Pixel24(20, y), kWhite) << y;
        EXPECT_EQ(bmp.Pixel24(39, y), kWhite) << y;
    }
    // Progress went to the export's status callback: one band, 100 percent.
    EXPECT_EQ(g_statusCalls.back(), (std::vector<uint32_t>{77, 0, 0, 0, 100}));
}

std::vector<uint8_t> g_delivered;
uint32_t g_callbackTarget = 0;
int32_t WINAPI Deliver(uintptr_t target, const void* bytes, uint32_t count) {
    g_callbackTarget = static_cast<uint32_t>(target);
    const auto* b = static_cast<const uint8_t*>(bytes);
    g_delivered.insert(g_delivered.end(), b, b + count);
    return static_cast<int32_t>(count);
}

TEST_F(VectorTest, AWriteCallbackWinsOverAPathAndAnEmptyPath) {
    for (const std::string& path : {out_, std::string()}) {
        SCOPED_TRACE(path);
        g_delivered.clear();
        status_.callerValue = 0x5150;
        status_.picture[0] = 1234;
        EditSetup([](SetupRecord& r) { r.writeCallback = Deliver; });
        EXPECT_EQ(DrawRedLeftHalf(path), 0);
        EXPECT_EQ(g_callbackTarget, 0x5150u);
        const Bmp bmp = ParseBmp(g_delivered);
        ASSERT_TRUE(bmp.valid);
        EXPECT_EQ(bmp.Pixel24(0, 0), kRed);
        EXPECT_FALSE(FileExists(out_));
        EXPECT_EQ(status_.picture[0], 1234u); // no memory result
        EXPECT_EQ(ReadSetup().outputPath, path);
    }
}

TEST_F(VectorTest, AnEmptyPathGivesTheFileInAMemoryBlockInPictureElementZero) {
    status_.picture[0] = 1234;
    EXPECT_EQ(DrawRedLeftHalf(""), 0);
    const HGLOBAL block = status_.picture[0];
    ASSERT_NE(block, 1234u);
    EXPECT_EQ(GlobalFlags(block) & GMEM_LOCKCOUNT, 0u); // unlocked: the host's block
    const auto* bytes = static_cast<const uint8_t*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    const Bmp bmp = ParseBmp(std::vector<uint8_t>(bytes, bytes + GlobalSize(block)));
    GlobalUnlock(block);
    GlobalFree(block);
    ASSERT_TRUE(bmp.valid);
    EXPECT_EQ(bmp.bytes.size(), 54u + 40u * 3u * 20u);
    EXPECT_EQ(bmp.Pixel24(0, 0), kRed);
    EXPECT_EQ(bmp.Pixel24(39, 19), kWhite);
    EXPECT_EQ(ReadSetup().memoryOutput, nullptr);
}

// Without a StatusRecord there is nobody to announce to or report progress to, and
// no memory result can be handed back, but a file is still written.
TEST_F(VectorTest, WithoutAStatusRecordAFileIsStillWritten) {
    std::snprintf(path_, sizeof path_, "%s", out_.c_str());
    open_ = qv::DriverOpenRecord{};
    open_.chainModule = chain_;
    open_.outputPath = path_;
    open_.setup = setup_;
    EXPECT_EQ(dd_entry32(0, static_cast<uint32_t>(qv::DD_OPEN), &open_, 0), 0);
    Extent(0, 0, 400, 200);
    EXPECT_EQ(Close(), 0);
    const Bmp bmp = ParseBmp(ReadWholeFile(out_));
    ASSERT_TRUE(bmp.valid);
    EXPECT_EQ(bmp.width, 40);
    EXPECT_EQ(bmp.Pixel24(0, 0), kWhite);
    EXPECT_TRUE(g_statusCalls.empty());

    open_.outputPath = "";
    open_.setup = setup_;
    EXPECT_EQ(dd_entry32(0, static_cast<uint32_t>(qv::DD_OPEN), &open_, 0), 0);
    EXPECT_EQ(Close(), 0); // the memory block is freed: the fixture checks the blocks
}

// An open that fails before a chained driver is loaded returns its own code,
// forwards nothing, and leaves the later commands and the close without effect.
TEST_F(VectorTest, AnOpenWithoutAChainedDriverRunsNothing) {
    const struct {
        const char* name;
        bool nullRecord, noSetup;
        HMODULE module; // 0: the recording chain; 1: none; else that module
        bool noCreatedSetup, noDisplay;
        int32_t result;
    } cases[] = {
        {"no record", true, false, 0, false, false, qv::ERR_SETUP},
        {"no setup", false, true, 0, false, false, qv::ERR_SETUP},
        {"no module", false, false, 1, false, false, qv::ERR_MEMORY},
        {"no CreateSetup", false, false, bare_, false, false, qv::ERR_MEMORY},
        {"no chained setup", false, false, 0, true, false, qv::ERR_MEMORY},
        {"no display", false, false, 0, false, true, qv::ERR_MEMORY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *log_ = testchain::Log{};
        g_statusCalls.clear();
        log_->createResult = c.noCreatedSetup ? ~0u : 0;
        if (c.noDisplay) {
            setenv("QORVU_DISPLAY", "none", 1);
            W32ReloadConfig();
        }
        EditSetup([](SetupRecord& r) { r.backgroundColor[0] = 7; });
        int32_t opened = 0;
        std::snprintf(path_, sizeof path_, "%s", out_.c_str());
        if (c.nullRecord) {
            opened = dd_entry32(0, static_cast<uint32_t>(qv::DD_OPEN), nullptr, 0);
        } else {
            open_ = qv::DriverOpenRecord{};
            open_.chainModule = c.module == 1 ? 0 : c.module != 0 ? c.module : chain_;
            open_.outputPath = path_;
            open_.setup = c.noSetup ? 0 : setup_;
            open_.status = &status_;
            opened = dd_entry32(0, static_cast<uint32_t>(qv::DD_OPEN), &open_, 0);
        }
        setenv("QORVU_DISPLAY", "1920x1080@96:32", 1);
        W32ReloadConfig();
        EXPECT_EQ(opened, c.result);
        EXPECT_EQ(Command(qv::OP_SET_EXTENT, {1, 2, 3, 4}), 0);
        EXPECT_EQ(Close(), 0);
        EXPECT_EQ(log_->messageCount, 0u);
        EXPECT_TRUE(g_statusCalls.empty());
        EXPECT_EQ(GlobalFlags(setup_) & GMEM_LOCKCOUNT, 0u);
        EXPECT_EQ(ReadSetup().backgroundColor[0], 7); // not an open that succeeded
        EXPECT_EQ(ReadSetup().vectorState, 0u);
        EXPECT_FALSE(FileExists(out_));
        EXPECT_EQ(TemporaryFiles(), 0u);
        if (!c.nullRecord) {
            EXPECT_EQ(open_.outputPath, path_); // only a chained driver gets an empty path
        }
        EXPECT_EQ(log_->createCalls, log_->destroyCalls + (c.noCreatedSetup ? 1u : 0u));
    }
}

// Failures of the output: reported at the close, nothing written, the chained
// driver set up and closed as usual.
TEST_F(VectorTest, AnOutputThatCannotBeOpenedIsReportedAtTheClose) {
    const std::string missingFolder = Folder() + "/missing/out.bmp";
    const std::string tooLong = Folder() + "/" + std::string(300, 'a') + ".bmp";
    for (const std::string& path : {missingFolder, tooLong}) {
        SCOPED_TRACE(path.size());
        *log_ = testchain::Log{};
        EXPECT_EQ(Open(path), 0);
        EXPECT_EQ(log_->openPathFirst, '\0');
        EXPECT_EQ(log_->escapeCount, 5u);
        EXPECT_EQ(Close(), qv::ERR_STREAM);
        EXPECT_EQ(log_->destroyCalls, 1u);
        EXPECT_FALSE(FileExists(path));
    }
}

TEST_F(VectorTest, TheChainedDriversResultsArePassedOn) {
    log_->openResult = 41;
    log_->closeResult = 42;
    EXPECT_EQ(Open(out_), 41);
    EXPECT_TRUE(g_statusCalls.empty()); // no announcement after a failed chained open
    EXPECT_EQ(Close(), 42);             // everything else succeeded
    EXPECT_TRUE(ParseBmp(ReadWholeFile(out_)).valid);
}

// A stop requested before the close writes nothing (300): no file, and an existing
// destination stays as it was.
TEST_F(VectorTest, AStopRequestedBeforeTheCloseWritesNothing) {
    const std::string before = "an earlier file";
    if (std::FILE* f = std::fopen(out_.c_str(), "wb")) {
        std::fwrite(before.data(), 1, before.size(), f);
        std::fclose(f);
    }
    const VXSTATUS context = VxStatusBegin(0, "test", out_.c_str(), 2, 0x02000004, 0);
    ASSERT_NE(context, 0u);
    Open(out_);
    Command(testchain::kOpTestWindow, {400, 200});
    VxRequestStop();
    EXPECT_EQ(Close(), qv::ERR_MEMORY);
    VxStatusEnd(context);
    const std::vector<uint8_t> bytes = ReadWholeFile(out_);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), before);
    EXPECT_EQ(log_->destroyCalls, 1u);
    // The next export's status context clears the request.
    VxStatusEnd(VxStatusBegin(0, "test", out_.c_str(), 2, 0x02000004, 0));
}

// A stop answered to the band writer's progress report: 901, no file, no memory
// result.
TEST_F(VectorTest, AStopAnsweredToTheProgressReportEndsWithAborted) {
    g_statusAnswer = 1; // the recording callback answers progress with a stop
    EXPECT_EQ(DrawRedLeftHalf(out_), qv::ERR_ABORTED);
    EXPECT_FALSE(FileExists(out_));
    status_.picture[0] = 1234;
    EXPECT_EQ(DrawRedLeftHalf(""), qv::ERR_ABORTED);
    EXPECT_EQ(status_.picture[0], 1234u); // the partial memory block was freed
}

// A stop that arrives while the last band is written, too late for the band writer
// to see: the picture is complete but abandoned, and the result says so.
TEST_F(VectorTest, AStopDuringTheLastBandAbandonsTheFinishedPicture) {
    const VXSTATUS context = VxStatusBegin(0, "test", out_.c_str(), 2, 0x02000004, 0);
    ASSERT_NE(context, 0u);
    g_stopOnProgress = true;
    EXPECT_EQ(DrawRedLeftHalf(out_), qv::ERR_ABORTED);
    VxStatusEnd(context);
    EXPECT_FALSE(FileExists(out_));
    VxStatusEnd(VxStatusBegin(0, "test", out_.c_str(), 2, 0x02000004, 0)); // clears the stop
}

TEST_F(VectorTest, ASecondOpenEndsTheDrawingLeftOpen) {
    Open(out_);
    Command(testchain::kOpTestWindow, {400, 200});
    const std::string second = Folder() + "/second.bmp";
    EXPECT_EQ(Open(second), 0);
    EXPECT_EQ(log_->createCalls, 2u);
    EXPECT_EQ(log_->destroyCalls, 1u);
    EXPECT_EQ(log_->closeMessage, 0xFFFFFFFFu);
    EXPECT_EQ(Close(), 0);
    EXPECT_FALSE(FileExists(out_)); // abandoned
    EXPECT_TRUE(ParseBmp(ReadWholeFile(second)).valid);
    std::remove(second.c_str());
}

// Every allocation of a whole drawing fails in turn: whatever the result, nothing
// leaks (the fixture checks the blocks, the setup's lock and the temporary folder),
// and a drawing that did not succeed leaves no file and no memory result.
TEST_F(VectorTest, AllocationFailuresLeakNothingAndLeaveNoPartialOutput) {
    for (const bool memory : {false, true}) {
        SCOPED_TRACE(memory);
        bool reachedEnd = false;
        for (uint32_t n = 1; n < 200 && !reachedEnd; ++n) {
            SCOPED_TRACE(n);
            *log_ = testchain::Log{};
            status_.picture[0] = 1234;
            const uint32_t before = W32AllocCount();
            W32SetAllocFailure(n);
            const int32_t result = DrawRedLeftHalf(memory ? "" : out_);
            W32SetAllocFailure(0);
            reachedEnd = W32AllocCount() - before < n;
            EXPECT_EQ(log_->destroyCalls, log_->setup != 0 ? 1u : 0u);
            EXPECT_EQ(GlobalFlags(setup_) & GMEM_LOCKCOUNT, 0u);
            EXPECT_EQ(TemporaryFiles(), 0u);
            if (lastOpen_ == 0 && result == 0) {
                const HGLOBAL block = status_.picture[0];
                if (memory) {
                    ASSERT_NE(block, 1234u);
                    GlobalFree(block);
                } else {
                    EXPECT_TRUE(ParseBmp(ReadWholeFile(out_)).valid);
                }
            } else {
                EXPECT_EQ(status_.picture[0], 1234u);
                EXPECT_FALSE(FileExists(out_));
            }
            std::remove(out_.c_str());
            EXPECT_EQ(W32LiveBlocks(), liveBlocks_ + 1); // the setup itself
        }
        EXPECT_TRUE(reachedEnd);
    }
}

} // namespace
} // namespace vtest
