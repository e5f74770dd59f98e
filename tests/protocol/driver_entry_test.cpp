// Driver entries: the two handshakes, the vector entry without a chained driver, and
// the vector opcode lookup. The vector entry's routing through a loaded chained
// driver is tested in tests/vector.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/result_codes.h"
#include "protocol/driver_entry.h"
#include "setup/setup_record.h"

namespace {

using Handshake = int32_t(WINAPI*)(int16_t, void*, uint32_t);

TEST(Handshake, VersionEntryAndOtherCodes) {
    const struct {
        const char* name;
        Handshake handshake;
        qv::DriverEntry entry;
    } cases[] = {{"dd_entry", dd_entry, dd_entry32},
                 {"RASTER_dd_entry", RASTER_dd_entry, qv::RasterEntry32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An unaligned buffer inside a larger one.
        uint8_t buffer[1 + sizeof(void*) + 1];
        std::memset(buffer, 0xCC, sizeof buffer);
        EXPECT_EQ(c.handshake(qv::DD_GETVERSION, buffer + 1, 0), 0);
        uint32_t version = 0;
        std::memcpy(&version, buffer + 1, 4);
        EXPECT_EQ(version, 0x02000004u);
        EXPECT_EQ(buffer[0], 0xCC);
        EXPECT_EQ(buffer[5], 0xCC);

        EXPECT_EQ(c.handshake(qv::DD_GETENTRY, buffer + 1, 0), 0);
        qv::DriverEntry entry = nullptr;
        std::memcpy(&entry, buffer + 1, sizeof entry);
        EXPECT_EQ(entry, c.entry);
        EXPECT_EQ(buffer[1 + sizeof(void*)], 0xCC);

        uint8_t untouched[8];
        std::memset(untouched, 0xEE, sizeof untouched);
        for (const int16_t code : {int16_t{5}, int16_t{0}, int16_t{2}, int16_t{-1}}) {
            EXPECT_EQ(c.handshake(code, untouched, 0), 0);
        }
        EXPECT_EQ(untouched[0], 0xEE);
        EXPECT_EQ(untouched[7], 0xEE);
        EXPECT_EQ(c.handshake(qv::DD_GETENTRY, nullptr, 0), 0);

        // The entry answers DD_GETVERSION with 4 and the version.
        uint32_t v = 0;
        EXPECT_EQ(entry(0, static_cast<uint32_t>(qv::DD_GETVERSION), &v, 0), 4);
        EXPECT_EQ(v, 0x02000004u);
    }
}

TEST(VectorEntry, WithoutAChainedDriverNothingRuns) {
    // No chained module: the open fails before a chained driver is loaded and
    // returns its own code; nothing stays locked and the open leaves the setup alone.
    const HGLOBAL setup = GlobalAlloc(GHND, sizeof(qv::SetupRecord));
    qv::DriverOpenRecord open{};
    open.setup = setup;
    EXPECT_EQ(dd_entry32(0, static_cast<uint32_t>(qv::DD_OPEN), &open, 0), qv::ERR_MEMORY);
    EXPECT_EQ(GlobalFlags(setup) & GMEM_LOCKCOUNT, 0u); // nothing stays locked
    const auto* r = static_cast<const qv::SetupRecord*>(GlobalLock(setup));
    EXPECT_EQ(r->backgroundColor[0], 0);
    EXPECT_EQ(r->vectorState, 0u);
    GlobalUnlock(setup);

    uint8_t command[64] = {0x06, 0x02};
    EXPECT_EQ(dd_entry32(0, qv::DD_COMMAND, command, 0), 0);
    EXPECT_EQ(dd_entry32(0, 0xFFFFu, nullptr, 0), 0);
    EXPECT_EQ(dd_entry32(0, 7, nullptr, 0), 0);

    open.setup = 0;
    EXPECT_EQ(dd_entry32(0, static_cast<uint32_t>(qv::DD_OPEN), &open, 0), qv::ERR_SETUP);
    EXPECT_EQ(dd_entry32(0, static_cast<uint32_t>(qv::DD_OPEN), nullptr, 0), qv::ERR_SETUP);
    GlobalFree(setup);
}

TEST(VectorEntry, OpcodeLookup) {
    EXPECT_NE(qv::FindVectorHandler(qv::OP_SET_EXTENT), nullptr);
    EXPECT_NE(qv::FindVectorHandler(qv::OP_SET_COLOR), nullptr);
    EXPECT_NE(qv::FindVectorHandler(qv::OP_SET_UNITS), nullptr);
    EXPECT_EQ(qv::FindVectorHandler(qv::OP_SET_AREA), nullptr);
    EXPECT_EQ(qv::FindVectorHandler(qv::OP_OPEN_OUTPUT), nullptr);
}

} // namespace
