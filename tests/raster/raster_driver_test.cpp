// Raster driver: DD_OPEN and DD_CLOSE (setup lock, status record, DriverInfoTable,
// refusals), the state gate, the error log and the reply buffer.
#include <gtest/gtest.h>

#include "platform/result_codes.h"
#include "raster/raster_driver.h"
#include "raster_fixture.h"

namespace {

using namespace rastertest;

// Drives the driver through its entry point and checks the state it keeps between calls. An open
// locks the setup block, reports to the status record and fills the info table; a close releases
// the lock and clears g_rasterState. That state is global, so a second open first ends the drawing
// in progress. Commands run or are ignored according to the current state, RecordError fills the
// log in the same raster state, and queries append to a reply buffer whose size is given at the
// open.
TEST(RasterOpen, FillsTheInfoTableLocksTheSetupAndAnnounces) {
    const uint32_t start = W32LiveBlocks();
    {
        Settings s;
        s.colorMode = qv::kColorGray;
        SetupBlock setup(s);
        StatusProbe probe;
        Drawing d;
        ASSERT_EQ(d.Open(setup.handle(), "", &probe), 0);
        EXPECT_EQ(d.State(), 1);
        EXPECT_EQ(d.rs().colorTranslation, 3u);
        EXPECT_NE(d.open().reply, nullptr);
        EXPECT_EQ(setup.LockCount(), 1u);
        EXPECT_EQ(qv::g_currentRecord->statusRecord, &probe.record);
        ASSERT_EQ(probe.calls.size(), 1u);
        const StatusCall& c = probe.calls[0];
        EXPECT_EQ(c.context, 77u);
        EXPECT_EQ(c.a, 0u);
        EXPECT_EQ(c.b, 0xFFFFFFFEu);
        EXPECT_EQ(c.c, 100u);
        EXPECT_EQ(c.d, 0u);

        // index -> expected; 0x5A5A5A5A marks the entries the driver leaves alone.
        const int32_t keep = 0x5A5A5A5A;
        int32_t expected[qv::kDriverInfoEntries];
        for (auto& e : expected) {
            e = keep;
        }
        // Fills an inclusive range; entries not named below, such as 6 to 8, keep the mark and so
        // must come back untouched.
        auto set = [&](int first, int last, int32_t v) {
            for (int i = first; i <= last; ++i) {
                expected[i] = v;
            }
        };
        set(0, 0, 100), set(1, 4, -1), set(5, 5, 0), set(9, 18, -1), set(19, 22, 0);
        set(23, 29, -1), set(31, 31, 0), set(32, 34, -1), set(35, 35, 0), set(36, 37, -1);
        set(38, 39, 1), set(40, 40, 0), set(41, 41, -1), set(44, 44, 0), set(45, 45, -1);
        set(47, 47, 3), set(55, 56, 0), set(57, 57, -1), set(58, 58, 0), set(59, 59, -1);
        // Entry 47 repeats the colour translation, 3 for this mode.
        for (uint32_t i = 0; i < qv::kDriverInfoEntries; ++i) {
            EXPECT_EQ(d.info().entry[i], expected[i]) << "entry " << i;
        }

        EXPECT_EQ(d.Close(), 0);
        EXPECT_EQ(qv::g_rasterState, nullptr);
        EXPECT_EQ(setup.LockCount(), 0u);
        // The setup block outlives the drawing, so the close must also take the status record
        // pointer out of it.
        EXPECT_EQ(setup.Read().statusRecord, nullptr);
    }
    EXPECT_EQ(W32LiveBlocks(), start);
}

TEST(RasterOpen, ColorModeGivesTheTranslation) {
    // The translation is colorMode - 103 within 103 to 107, so 106 gives 3; the modes outside that
    // range give 0.
    const struct {
        uint32_t colorMode;
        uint32_t translation;
    } cases[] = {{103, 0}, {104, 1}, {105, 2}, {106, 3}, {107, 4}, {102, 0}, {108, 0}, {0, 0}};
    for (const auto& c : cases) {
        Settings s;
        s.colorMode = c.colorMode;
        SetupBlock setup(s);
        Drawing d;
        ASSERT_EQ(d.Open(setup.handle(), ""), 0);
        EXPECT_EQ(d.rs().colorTranslation, c.translation) << c.colorMode;
        EXPECT_EQ(d.info().entry[47], static_cast<int32_t>(c.translation)) << c.colorMode;
    }
}

TEST(RasterOpen, RefusesLongPathsAndUnlockableSetupsLeavingNothing) {
    SetupBlock setup;
    // Taken after the setup block exists, as that block is still alive at the comparison below.
    const uint32_t start = W32LiveBlocks();
    Drawing d;
    // With its terminator this path needs 261 bytes; 259 characters, the longest accepted below,
    // need 260.
    EXPECT_EQ(d.Open(setup.handle(), std::string(260, 'a')), qv::ERR_MEMORY);
    EXPECT_EQ(d.Open(setup.handle(), std::string(300, 'a')), qv::ERR_MEMORY);
    EXPECT_EQ(d.Open(0, ""), qv::ERR_SETUP);
    EXPECT_EQ(d.Open(0x7FFF1234u, ""), qv::ERR_SETUP);
    EXPECT_EQ(qv::g_rasterState, nullptr);
    // The path refusals were given a lockable setup, so a lock left behind by them would show
    // here.
    EXPECT_EQ(setup.LockCount(), 0u);
    EXPECT_EQ(W32LiveBlocks(), start);
    // An open with a null data pointer is refused with the same code as a setup that cannot be
    // locked.
    EXPECT_EQ(d.entry()(0, static_cast<uint32_t>(qv::DD_OPEN), nullptr, 0), qv::ERR_SETUP);

    const std::string longest(259, 'b');
    ASSERT_EQ(d.Open(setup.handle(), longest), 0);
    EXPECT_EQ(std::string(d.rs().outputPath), longest);
}

TEST(RasterOpen, ASecondOpenEndsTheFirstDrawing) {
    SetupBlock first;
    SetupBlock second;
    const uint32_t start = W32LiveBlocks();
    {
        StatusProbe probe;
        Drawing d;
        ASSERT_EQ(d.Open(first.handle(), "", &probe), 0);
        // Leaves an image begun but not ended, so the second open has unfinished work to discard.
        d.ToImageState(4, 2);
        d.Send(ImageBegin(4, 2, 24));
        ASSERT_EQ(d.Open(second.handle(), ""), 0);
        EXPECT_EQ(probe.record.picture[0], 0u); // the abandoned output gives no result
        EXPECT_EQ(first.LockCount(), 0u);
        EXPECT_EQ(second.LockCount(), 1u);
        EXPECT_EQ(d.State(), 1);
    }
    // The Drawing's destructor has run by now, so blocks of the second open are covered too; both
    // setups were allocated before the start count.
    EXPECT_EQ(W32LiveBlocks(), start);
}

TEST(RasterGate, CommandsOutsideTheirStatesDoNothing) {
    SetupBlock setup; // outlives the drawing
    Drawing d;
    // Before any open.
    EXPECT_EQ(d.Send(OP_OPEN_OUTPUT), 0);
    EXPECT_EQ(d.Close(), 0);

    ASSERT_EQ(d.Open(setup.handle(), ""), 0);
    EXPECT_EQ(d.Send(0x7777), 0); // no row
    EXPECT_EQ(d.State(), 1);

    // Each step: the command, the state after it. Wrong-state commands leave it.
    const struct {
        uint32_t opcode;
        int32_t state;
    } walk[] = {
        {OP_ENTER_STATE_4, 1}, {OP_CLOSE_OUTPUT, 1},    {OP_OPEN_OUTPUT, 2},
        {OP_ENTER_STATE_8, 2}, {OP_ENTER_STATE_16, 2},  {OP_ENTER_STATE_4, 4},
        {OP_ENTER_STATE_4, 4}, {OP_ENTER_STATE_16, 4},  {OP_ENTER_STATE_8, 8},
        {OP_ENTER_STATE_4, 8}, {OP_ENTER_STATE_16, 16}, {OP_ENTER_STATE_8, 16},
        {OP_ENTER_STATE_4, 4}, {OP_CLOSE_OUTPUT, 1},    {OP_OPEN_OUTPUT, 2},
    };
    // Refused commands also return 0, so the state alone shows whether one ran. The walk goes 1,
    // 2, 4, 8, 16, back to 4, then 1 and 2, with wrong-state commands in between.
    for (const auto& step : walk) {
        EXPECT_EQ(d.Send(step.opcode), 0);
        EXPECT_EQ(d.State(), step.state) << "after opcode " << step.opcode;
    }
    // A second OP_OPEN_OUTPUT in state 2 runs nothing: the stream stays.
    const VXSTREAM stream = d.rs().outStream;
    EXPECT_EQ(d.Send(OP_OPEN_OUTPUT), 0);
    EXPECT_EQ(d.rs().outStream, stream);

    // OP_SET_EXTENT (mask 0x84) in state 2 runs the default handler.
    EXPECT_EQ(d.Send(Extent(1, 2, 3, 4)), 0);
    // 0x84 & 2 is 0, so the extent keeps its zeros; in state 4 the mask matches and the same
    // command stores it.
    EXPECT_EQ(d.rs().extent[0], 0.0);
    d.Send(OP_ENTER_STATE_4);
    d.Send(Extent(1, 2, 3, 4));
    // Item 3 is the second x: the stored order is x, y, z of one corner and then of the other.
    EXPECT_EQ(d.rs().extent[3], 3.0);
    // An image command in state 4 does nothing.
    d.Send(ImageBegin(4, 4, 24));
    EXPECT_EQ(d.rs().imageOpen, 0u);
}

TEST(RasterGate, OnlyTheLowSixteenBitsOfTheMessageCount) {
    SetupBlock setup;
    Drawing d;
    ASSERT_EQ(d.Open(setup.handle(), ""), 0);
    Bytes open = Command(OP_OPEN_OUTPUT, 16);
    // The high half is ignored: 0x12340002 acts as message 2 and runs the command.
    EXPECT_EQ(d.entry()(0, 0x12340002u, open.data(), 0), 0);
    EXPECT_EQ(d.State(), 2);
    uint32_t version = 0;
    // The low half 0xFFFE writes the version through the data pointer and returns 4.
    EXPECT_EQ(d.entry()(0, 0x0001FFFEu, &version, 0), 4);
    EXPECT_EQ(version, qv::kDriverVersion);
    EXPECT_EQ(d.entry()(0, 1, nullptr, 0), 0);
    EXPECT_EQ(d.entry()(0, 0x00050001u, nullptr, 0), 0);
    EXPECT_EQ(d.entry()(0, 0xABCDFFFFu, nullptr, 0), 0); // DD_CLOSE
    EXPECT_EQ(qv::g_rasterState, nullptr);
}

TEST(RasterErrors, LogKeepsSlotZeroAndCountsOverflows) {
    SetupBlock setup;
    Drawing d;
    ASSERT_EQ(d.Open(setup.handle(), ""), 0);
    EXPECT_EQ(qv::RecordError(303), 303);
    EXPECT_EQ(qv::RecordError(303), 303);
    EXPECT_EQ(qv::RecordError(-1), -1);
    // A reference, so the checks after OP_CLEAR_ERRORS see the cleared values.
    const qv::RasterState& rs = d.rs();
    // The log has no room to grow here: the three errors overwrite slot 0 and each adds 1 to the
    // overflow, even the repeated 303.
    EXPECT_EQ(rs.errorCount, 0);
    EXPECT_EQ(rs.errorOverflow, 3);
    EXPECT_EQ(rs.lastError, -1);
    EXPECT_EQ(rs.errorLog[0].code, -1);
    EXPECT_EQ(rs.errorLog[0].context, 0u);

    // Requests of 0, 5 and -3: the count (the smaller of the request and errorCount).
    for (int32_t wanted : {0, 5, -3}) {
        Bytes get = Command(OP_GET_ERRORS, 4);
        Put(get, 16, wanted);
        EXPECT_EQ(d.Send(get), 0); // lastError is cleared before the command
    }
    const Bytes reply = d.Reply();
    // Three replies of one 4-byte count and no entries. The smaller of -3 and 0 is -3, so the
    // negative request comes back as it was.
    ASSERT_EQ(reply.size(), 12u);
    EXPECT_EQ(Le32(reply, 0), 0u);
    EXPECT_EQ(Le32(reply, 4), 0u);
    EXPECT_EQ(static_cast<int32_t>(Le32(reply, 8)), -3);

    d.Send(OP_CLEAR_ERRORS);
    EXPECT_EQ(rs.errorOverflow, 0);
    EXPECT_EQ(rs.lastError, 0);
}

TEST(RasterErrors, LoggedEntriesComeBackNewestFirst) {
    SetupBlock setup;
    Drawing d;
    ASSERT_EQ(d.Open(setup.handle(), ""), 0);
    d.rs().errorLogCapacity = 3; // no command sets it; the log rule still holds
    for (int code : {21, 22, 22, 27, 300, 303}) {
        qv::RecordError(static_cast<int16_t>(code));
    }
    // 300 finds the log full at 3 entries and replaces 27, then 303 replaces 300; the overflow
    // rises to 2 while errorCount stays at 3.
    EXPECT_EQ(d.rs().errorCount, 3);    // 21, 22, 27; 22 repeated is skipped
    EXPECT_EQ(d.rs().errorOverflow, 2); // 300 then 303 in the last slot
    Bytes get = Command(OP_GET_ERRORS, 4);
    Put(get, 16, int32_t{2});
    d.Send(get);
    const Bytes reply = d.Reply();
    // A 4-byte count, then 8 bytes per entry with the code 4 bytes into it, hence the offsets 8
    // and 16.
    ASSERT_EQ(reply.size(), 4u + 2 * 8);
    EXPECT_EQ(Le32(reply, 0), 2u);
    EXPECT_EQ(static_cast<int16_t>(Le32(reply, 8)), 303);
    EXPECT_EQ(static_cast<int16_t>(Le32(reply, 16)), 22);
    // Reading removes the entries it returns: 3 - 2 leaves 1.
    EXPECT_EQ(d.rs().errorCount, 1);
}

TEST(RasterReply, RepliesAreCutToTheSpaceLeft) {
    SetupBlock setup;
    Drawing d;
    ASSERT_EQ(d.Open(setup.handle(), "", nullptr, 60), 0);
    d.Send(OP_OPEN_OUTPUT);
    d.Send(OP_ENTER_STATE_4);
    d.Send(Extent(1, 2, 3, 4, 5, 6));
    // A full reply is 48 bytes: the first fits, the second gets the remaining 12 and the third
    // gets none.
    d.Send(OP_GET_EXTENT);
    d.Send(OP_GET_EXTENT);
    d.Send(OP_GET_EXTENT);
    const Bytes reply = d.Reply();
    ASSERT_EQ(reply.size(), 60u);
    // Seven doubles take 56 of the 60 bytes; the last 4 are half a double and are not read.
    double v[7];
    std::memcpy(v, reply.data(), 56);
    EXPECT_EQ(v[0], 1.0);
    EXPECT_EQ(v[1], 2.0);
    EXPECT_EQ(v[2], 5.0); // z0
    EXPECT_EQ(v[5], 6.0); // z1
    EXPECT_EQ(v[6], 1.0); // the second reply, cut after 12 bytes
    d.Close();

    // A reply buffer of 0 bytes: the open succeeds and every reply is cut to nothing.
    ASSERT_EQ(d.Open(setup.handle(), "", nullptr, 0), 0);
    d.Send(OP_OPEN_OUTPUT);
    d.Send(OP_GET_EXTENT);
    EXPECT_EQ(d.rs().replyUsed, 0u);
}

} // namespace
