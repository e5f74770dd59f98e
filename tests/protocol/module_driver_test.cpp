// The driver entries as a host's import filter reaches them: qorvu32.FLT loaded with
// LoadLibraryA, the handshakes found by name and by ordinal, and a whole raster
// drawing into memory through the module's own raster entry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/driver_protocol.h"
#include "setup/setup_record.h"
#include "w32/w32.h"

namespace {

using Handshake = int32_t(WINAPI*)(int16_t, void*, uint32_t);
using CreateSetupProc = HGLOBAL(WINAPI*)(HINSTANCE, LPCSTR, LPCSTR, LPCSTR);
using DestroySetupProc = int32_t(WINAPI*)(HGLOBAL);

// Loads the built module at run time and reaches it only through pointers from GetProcAddress. The
// raster handshake hands out the entry, CreateSetup supplies the setup handle, and DD_OPEN ties
// the two to a status record. Commands then go through that entry in a fixed order: open the
// output, set extent and units, send the image, close. The finished picture arrives as a global
// memory block in the status record, which the test checks and frees before it destroys the setup
// and unloads the module.
const std::string kModule = std::string(QORVU_OUT_DIR) + "/qorvu32.FLT";

// The type of v decides how many bytes are written, which is why callers spell out int16_t{1} or
// uint32_t{2}. Copying bytes also allows offsets that are not aligned, such as the pixel data at
// 102.
template <typename T>
void Put(uint8_t* r, size_t at, T v) {
    std::memcpy(r + at, &v, sizeof v);
}

TEST(ModuleDrivers, HandshakesByNameAndOrdinalDriveARasterExport) {
    const HMODULE module = LoadLibraryA(kModule.c_str());
    ASSERT_NE(module, 0u) << kModule;
    const auto raster = reinterpret_cast<Handshake>(GetProcAddress(module, "RASTER_dd_entry"));
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(reinterpret_cast<Handshake>(GetProcAddress(module, MAKEINTRESOURCEA(112))), raster);
    const auto vector = reinterpret_cast<Handshake>(GetProcAddress(module, MAKEINTRESOURCEA(12)));
    ASSERT_NE(vector, nullptr);
    qv::DriverEntry dd32 = nullptr;
    vector(qv::DD_GETENTRY, &dd32, 0);
    // The entry handed out by the handshake and the one exported as ordinal 11 must be the same
    // function.
    EXPECT_EQ(reinterpret_cast<FARPROC>(dd32), GetProcAddress(module, MAKEINTRESOURCEA(11)));

    qv::DriverEntry entry = nullptr;
    EXPECT_EQ(raster(qv::DD_GETENTRY, &entry, 0), 0);
    ASSERT_NE(entry, nullptr);
    // The raster and vector handshakes must not hand out the same entry.
    EXPECT_NE(reinterpret_cast<FARPROC>(entry), reinterpret_cast<FARPROC>(dd32));

    // A setup of the module's own, 24 bits at the source's size and resolution.
    const auto create = reinterpret_cast<CreateSetupProc>(GetProcAddress(module, "CreateSetup"));
    const auto destroy = reinterpret_cast<DestroySetupProc>(GetProcAddress(module, "DestroySetup"));
    const HGLOBAL setup = create(module, "/nonexistent/none.INI", nullptr, nullptr);
    ASSERT_NE(setup, 0u);
    auto* r = static_cast<qv::SetupRecord*>(GlobalLock(setup));
    r->colorFormat = qv::kFormat24;
    r->sizeMode = qv::kSizeSource;
    r->resolutionMode = qv::kResSource;
    GlobalUnlock(setup);

    qv::StatusRecord status{};
    qv::DriverInfoTable info{};
    qv::DriverOpenRecord open{};
    open.outputPath = "";
    open.replySize = 16;
    open.setup = setup;
    open.status = &status;
    open.infoTable = &info;
    ASSERT_EQ(entry(0, static_cast<uint32_t>(qv::DD_OPEN), &open, 0), 0);
    EXPECT_EQ(info.entry[0], 100);

    // Fields that fill does not set stay zero. The record lives only for the call, so the driver
    // must take what it needs from it before returning.
    auto send = [&](uint32_t opcode, auto fill) {
        uint8_t record[160] = {};
        Put(record, 0, opcode);
        fill(record);
        return entry(0, qv::DD_COMMAND, record, 0);
    };
    auto none = [](uint8_t*) {};
    EXPECT_EQ(send(qv::OP_OPEN_OUTPUT, none), 0);
    send(qv::OP_ENTER_STATE_4, none);
    // The near corner stays at zero and both ends count, so 0 to 1 gives two pixels each way.
    send(qv::OP_SET_EXTENT, [](uint8_t* rec) { Put(rec, 40, 1.0), Put(rec, 48, 1.0); }); // 2 x 2
    send(qv::OP_SET_UNITS, [](uint8_t* rec) { Put(rec, 16, int16_t{1}), Put(rec, 24, 0.254); });
    send(qv::OP_ENTER_STATE_8, none);
    send(qv::OP_IMAGE_CONTROL, [](uint8_t* rec) {
        Put(rec, 16, qv::IMAGE_BEGIN);
        Put(rec, 28, uint32_t{2}), Put(rec, 32, uint32_t{2}), Put(rec, 36, int32_t{24});
    });
    EXPECT_EQ(send(qv::OP_IMAGE_BAND,
                   [](uint8_t* rec) {
                       Put(rec, 88, uint32_t{2}), Put(rec, 92, uint32_t{2});
                       Put(rec, 96, int32_t{24});
                       // Each row is 8 bytes: two pixels of red, green, blue and two bytes of
                       // padding. The first row is red then green, the second blue then 9, 9, 9;
                       // the last two bytes are left out and so zero.
                       const uint8_t rows[16] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 9, 9, 9};
                       std::memcpy(rec + 102, rows, sizeof rows);
                   }),
              0);
    EXPECT_EQ(send(qv::OP_IMAGE_CONTROL, [](uint8_t* rec) { Put(rec, 16, qv::IMAGE_END); }), 0);
    send(qv::OP_ENTER_STATE_16, none);
    EXPECT_EQ(send(qv::OP_CLOSE_OUTPUT, none), 0);
    EXPECT_EQ(entry(0, 0xFFFFu, nullptr, 0), 0);

    const HGLOBAL block = status.picture[0];
    ASSERT_NE(block, 0u);
    // 54 is the 14-byte bitmap file header plus the 40-byte info header; a row of 2 x 3 = 6 bytes
    // is padded to 8.
    ASSERT_EQ(GlobalSize(block), 54u + 2 * 8);
    const auto* file = static_cast<const uint8_t*>(GlobalLock(block));
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[18], 2); // width
    // Bottom row first, blue, green, red: red then green.
    const uint8_t bottom[6] = {0, 0, 255, 0, 255, 0};
    // The first row sent is the bottom one, with its bytes swapped from red, green, blue; six
    // bytes leave the padding out of the comparison.
    EXPECT_EQ(std::memcmp(file + 54, bottom, 6), 0);
    GlobalUnlock(block);
    GlobalFree(block);
    // destroy is code inside the module, so it has to run before FreeLibrary.
    destroy(setup);
    FreeLibrary(module);
}

} // namespace
