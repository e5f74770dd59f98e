// Driver entries: the two handshakes, the vector entry's routing with and without a
// chained driver, and the vector opcode lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/driver_entry.h"
#include "platform/result_codes.h"
#include "setup/setup_record.h"

namespace {

using Handshake = int32_t(WINAPI*)(int16_t, void*, uint32_t);

// Both handshakes go through the same steps, so each must store its own entry address, compared
// against c.entry, while answering everything else alike.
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
        // The 0xCC fill exposes any byte written outside the answer. The version takes bytes 1 to
        // 4, so bytes 0 and 5 must keep the fill; the entry pointer takes sizeof(void*) bytes from
        // byte 1, so the last byte must keep it.
        std::memset(buffer, 0xCC, sizeof buffer);
        EXPECT_EQ(c.handshake(qv::DD_GETVERSION, buffer + 1, 0), 0);
        uint32_t version = 0;
        std::memcpy(&version, buffer + 1, 4);
        EXPECT_EQ(version, 0x02000004u);
        EXPECT_EQ(buffer[0], 0xCC);
        EXPECT_EQ(buffer[5], 0xCC);

        EXPECT_EQ(c.handshake(qv::DD_GETENTRY, buffer + 1, 0), 0);
        qv::DriverEntry entry = nullptr;
        // memcpy, because buffer + 1 is not aligned for a pointer and must not be dereferenced as
        // one.
        std::memcpy(&entry, buffer + 1, sizeof entry);
        EXPECT_EQ(entry, c.entry);
        EXPECT_EQ(buffer[1 + sizeof(void*)], 0xCC);

        uint8_t untouched[8];
        std::memset(untouched, 0xEE, sizeof untouched);
        // Codes other than the two known ones are answered with 0 as well, so only the untouched
        // bytes show that nothing was stored.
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
    // GHND zeroes the block, so the 0xFF background bytes checked below must come from DD_OPEN.
    const HGLOBAL setup = GlobalAlloc(GHND, sizeof(qv::SetupRecord));
    qv::DriverOpenRecord open{};
    open.setup = setup;
    EXPECT_EQ(dd_entry32(0, static_cast<uint32_t>(qv::DD_OPEN), &open, 0), 0);
    EXPECT_EQ(GlobalFlags(setup) & GMEM_LOCKCOUNT, 0u); // nothing stays locked
    const auto* r = static_cast<const qv::SetupRecord*>(GlobalLock(setup));
    EXPECT_EQ(r->backgroundColor[0], 0xFF);
    EXPECT_EQ(r->backgroundColor[2], 0xFF);
    GlobalUnlock(setup);

    // The opcode is little-endian: 0x06, 0x02 reads as 0x0206, the extent command. With no chained
    // driver the answer is 0.
    uint8_t command[64] = {0x06, 0x02};
    EXPECT_EQ(dd_entry32(0, qv::DD_COMMAND, command, 0), 0);
    EXPECT_EQ(dd_entry32(0, 0xFFFFu, nullptr, 0), 0);
    EXPECT_EQ(dd_entry32(0, 7, nullptr, 0), 0);

    // A zero setup handle and a missing open record give the same error.
    open.setup = 0;
    EXPECT_EQ(dd_entry32(0, static_cast<uint32_t>(qv::DD_OPEN), &open, 0), qv::ERR_SETUP);
    EXPECT_EQ(dd_entry32(0, static_cast<uint32_t>(qv::DD_OPEN), nullptr, 0), qv::ERR_SETUP);
    GlobalFree(setup);
}

// A chained driver's entry that records what reaches it; this module does not load
// chained drivers, so the routing is seen through this double.
struct Forwarded {
    // The parameter is kept as a bare address, so a test can check that the very same pointer was
    // passed on, not what it pointed to.
    uint32_t handle, message, extra;
    void* parameter;
};
std::vector<Forwarded> g_forwarded;
int32_t g_chainResult = 0;
int32_t WINAPI ChainEntry(uint32_t handle, uint32_t message, void* parameter, uint32_t extra) {
    g_forwarded.push_back({handle, message, extra, parameter});
    return g_chainResult;
}

std::vector<uint32_t> g_status;
uint32_t WINAPI Status(uint32_t context, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t,
                       uintptr_t) {
    // Each call adds five numbers to one flat list; the last two arguments are dropped.
    g_status.insert(g_status.end(), {context, a, b, c, d});
    return 0;
}

TEST(VectorEntry, ForwardsToTheChainedDriverAndKeepsItsThreeCommands) {
    qv::SetupRecord record{};
    qv::SetupRecord* previous = qv::g_currentRecord;
    // The commands below work on this local record through the global pointer, so the earlier
    // pointer is put back before the test ends.
    qv::g_currentRecord = &record;
    qv::g_vectorChain = ChainEntry;
    g_forwarded.clear();
    g_status.clear();

    const HGLOBAL setup = GlobalAlloc(GHND, sizeof(qv::SetupRecord));
    qv::StatusRecord status{};
    status.statusContext = 9;
    status.statusCallback = Status;
    qv::DriverOpenRecord open{};
    open.setup = setup;
    open.status = &status;
    // Only the low 16 bits choose the message, here 0; the chained driver still receives the full
    // 0x00070000.
    EXPECT_EQ(dd_entry32(11, 0x00070000u, &open, 13), 0); // DD_OPEN in the low bits
    ASSERT_EQ(g_forwarded.size(), 1u);
    EXPECT_EQ(g_forwarded[0].handle, 11u);
    EXPECT_EQ(g_forwarded[0].message, 0x00070000u);
    EXPECT_EQ(g_forwarded[0].parameter, &open);
    EXPECT_EQ(g_forwarded[0].extra, 13u);
    EXPECT_EQ(g_status, (std::vector<uint32_t>{9, 0, 0xFFFFFFFEu, 75, 25}));

    // OP_SET_EXTENT runs here and is forwarded; 0x0208 (raster only) is only forwarded.
    g_chainResult = 17;
    uint8_t extent[64] = {};
    const uint32_t op = 0x0206;
    // Two corners of three doubles each, starting at byte 16: (5, 8, 0) and (1, 2, 0). Left and
    // top become 1 and 2, right and bottom 5 and 8.
    const double points[6] = {5, 8, 0, 1, 2, 0};
    std::memcpy(extent, &op, 4);
    std::memcpy(extent + 16, points, sizeof points);
    EXPECT_EQ(dd_entry32(0, qv::DD_COMMAND, extent, 0), 17);
    EXPECT_EQ(record.boundsLeft, 1.0);
    EXPECT_EQ(record.boundsTop, 2.0);
    EXPECT_EQ(record.boundsRight, 5.0);
    EXPECT_EQ(record.boundsBottom, 8.0);
    uint8_t area[64] = {0x08, 0x02};
    std::memcpy(area + 16, points, sizeof points);
    // The area command carries the same points, so if it were run here left would become 1; the -7
    // shows that it was not.
    record.boundsLeft = -7;
    EXPECT_EQ(dd_entry32(0, qv::DD_COMMAND, area, 0), 17);
    EXPECT_EQ(record.boundsLeft, -7.0);
    EXPECT_EQ(g_forwarded.size(), 3u);

    // OP_SET_UNITS: mode 1 gives units per inch, anything else 0.
    uint8_t units[32] = {0x09, 0x02};
    const int16_t mode = 1;
    // Stored at byte 24, after the 16-bit mode at byte 16. The scale is 25.4 / 0.5 = 50.8 units
    // per inch.
    const double mm = 0.5;
    std::memcpy(units + 16, &mode, 2);
    std::memcpy(units + 24, &mm, 8);
    dd_entry32(0, qv::DD_COMMAND, units, 0);
    EXPECT_DOUBLE_EQ(record.unitScale, 50.8);

    EXPECT_EQ(qv::FindVectorHandler(0x0207) != nullptr, true);
    EXPECT_EQ(qv::FindVectorHandler(0x0001), nullptr);

    // DD_CLOSE is not forwarded; the drawing then has no chained driver.
    EXPECT_EQ(dd_entry32(0, 0xFFFFu, nullptr, 0), 0);
    // One open and three commands; the close added nothing.
    EXPECT_EQ(g_forwarded.size(), 4u);
    EXPECT_EQ(qv::g_vectorChain, nullptr);
    g_chainResult = 0;
    qv::g_currentRecord = previous;
    GlobalFree(setup);
}

} // namespace
