// fuzz_raster_commands.cpp: the raster driver's command stream through its 32-bit
// entry, as an import filter would send it: records of the sizes their opcodes read,
// with random contents, in random orders, with random opens and closes between.
//
// The input drives a small interpreter: the first bytes choose the settings and the
// output (host callback or memory block); then each step takes one byte for the
// message or opcode and the bytes its record needs. Sizes that make memory (image and
// band dimensions, extents, palette lengths) are kept small so that a run stays fast;
// every other field is the input's. After the last step the drawing is closed and
// every global block it made must be gone again (a handed-back memory result is the
// host's, freed here).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "platform/driver_protocol.h"
#include "protocol/driver_entry.h"
#include "raster/raster_state.h"
#include "setup/setup_record.h"
#include "w32/debug.h"

namespace {

using fuzz::Input;

template <typename T>
void Put(std::vector<uint8_t>& r, size_t at, T v) {
    std::memcpy(r.data() + at, &v, sizeof v);
}

constexpr uint32_t kFormats[] = {qv::kFormatBiLevel, qv::kFormat16, qv::kFormat256, qv::kFormat24,
                                 216};
constexpr int32_t kBandBits[] = {1, 4, 8, 24, -1, -4, -8, -24, -32768, 0, 2, 32};
constexpr int32_t kImageBits[] = {1, 4, 8, 24, 0, 2, 16, 32};

int32_t WINAPI Discard(uintptr_t, const void*, uint32_t count) {
    return static_cast<int32_t>(count);
}

uint32_t g_stopAfter = 0; // polls answered 0 before the first stop request; 0 never
uint32_t g_polls = 0;
uint32_t WINAPI Status(uint32_t, uint32_t a, uint32_t b, uint32_t, uint32_t, uint32_t, uintptr_t) {
    if (a == 0 && b == 0) {
        ++g_polls;
        return g_stopAfter != 0 && g_polls >= g_stopAfter ? 1u : 0u;
    }
    return 0;
}

// A coordinate within a few thousand pixels, now and then not a number.
double Coordinate(Input& in) {
    const int16_t v = in.Value<int16_t>();
    return v == -32768 ? std::nan("") : v / 16.0;
}

uint32_t RowBytes(uint32_t width, uint32_t bits) {
    return static_cast<uint32_t>(((uint64_t{bits} * width + 7) / 8 + 3) & ~uint64_t{3});
}

std::vector<uint8_t> Record(uint32_t opcode, size_t payload, Input& in) {
    std::vector<uint8_t> r(qv::kCommandPayload + payload);
    in.Fill(r.data(), r.size());
    Put(r, 0, opcode);
    return r;
}

// The record of one command; pixels keeps rows held elsewhere alive.
std::vector<uint8_t> MakeCommand(Input& in, std::vector<uint8_t>& pixels) {
    const uint8_t pick = in.Byte();
    switch (pick % 12) {
    case 0: { // OP_SET_EXTENT with bounded coordinates
        std::vector<uint8_t> r = Record(qv::OP_SET_EXTENT, 48, in);
        for (size_t i = 0; i < 6; ++i) {
            Put(r, 16 + 8 * i, Coordinate(in));
        }
        return r;
    }
    case 1: { // OP_SET_UNITS
        std::vector<uint8_t> r = Record(qv::OP_SET_UNITS, 16, in);
        Put(r, 16, static_cast<int16_t>(in.Byte() % 5 - 1));
        Put(r, 24, in.Value<uint8_t>() / 64.0);
        return r;
    }
    case 2: { // OP_SET_PALETTE: L bytes of entries after the index
        const uint32_t n = in.Byte() + (in.Byte() & 1u);
        const uint32_t length = 3 * n + 2 + in.Byte() % 3;
        std::vector<uint8_t> r = Record(qv::OP_SET_PALETTE, 4 + 3 * size_t{n} + 2, in);
        Put(r, 4, length);
        Put(r, 16, static_cast<uint32_t>(in.Byte() == 0 ? in.Value<uint32_t>() : in.Byte()));
        return r;
    }
    case 3: { // IMAGE_BEGIN
        const uint32_t items = in.Byte() % 3;
        std::vector<uint8_t> r = Record(qv::OP_IMAGE_CONTROL, 8 + 24 * size_t{items} + 26, in);
        Put(r, 16, qv::IMAGE_BEGIN);
        Put(r, 20, items);
        const size_t at = 24 + 24 * size_t{items};
        Put(r, at + 4, static_cast<uint32_t>(in.Byte() % 80));
        Put(r, at + 8, static_cast<uint32_t>(in.Byte() % 40));
        Put(r, at + 12, kImageBits[in.Byte() % std::size(kImageBits)]);
        return r;
    }
    case 4: { // IMAGE_END or another sub-code
        std::vector<uint8_t> r = Record(qv::OP_IMAGE_CONTROL, 12, in);
        Put(r, 16, in.Byte() < 200 ? qv::IMAGE_END : in.Value<int32_t>());
        return r;
    }
    case 5:
    case 6: { // OP_IMAGE_BAND
        const int32_t bits = kBandBits[in.Byte() % std::size(kBandBits)];
        const uint32_t b = bits == -32768 ? 1u : static_cast<uint32_t>(std::abs(bits));
        const uint32_t width = in.Byte() % 90;
        const uint32_t rows = in.Byte() % 12;
        const size_t bytes = size_t{RowBytes(width, b)} * rows;
        std::vector<uint8_t> r =
            Record(qv::OP_IMAGE_BAND, 86 + (bits >= 0 ? bytes : sizeof(void*)), in);
        Put(r, 24, Coordinate(in));
        Put(r, 48, Coordinate(in));
        Put(r, 88, width);
        Put(r, 92, rows);
        Put(r, 96, bits);
        if (bits < 0) {
            pixels.assign(bytes + 1, 0);
            in.Fill(pixels.data(), bytes);
            Put(r, 102, static_cast<const uint8_t*>(pixels.data()));
        }
        return r;
    }
    case 7: { // OP_GET_ERRORS
        std::vector<uint8_t> r = Record(qv::OP_GET_ERRORS, 4, in);
        return r;
    }
    default: { // any row of the table, or an opcode without one, with a full record
        static constexpr uint32_t kOthers[] = {
            0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0008, 0x0009, 0x030A, 0x00FF,    0x010D,
            0x010E, 0x0207, 0x0208, 0x02FF, 0x02FE, 0x02FD, 0x0303, 0x0304, 0x0305,    0x0306,
            0x0401, 0x0407, 0x040B, 0x0413, 0x0502, 0x050A, 0x0513, 0x050F, 0x0512,    0x0516,
            0x0520, 0x052B, 0x0601, 0x0906, 0x0F01, 0x0F03, 0x06FC, 0x7777, 0xFFFFFFFF};
        return Record(kOthers[in.Byte() % std::size(kOthers)], 64, in);
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in(data, size);
    const uint32_t live = W32LiveBlocks();

    const HGLOBAL setup = GlobalAlloc(GHND, sizeof(qv::SetupRecord));
    auto* r = static_cast<qv::SetupRecord*>(GlobalLock(setup));
    r->colorFormat = kFormats[in.Byte() % std::size(kFormats)];
    r->compression = in.Byte() % 2 == 0 ? qv::kCompressNone : qv::kCompressRle;
    r->fileType = in.Byte() % 2 == 0 ? qv::kFileWin3 : qv::kFileOs2;
    r->colorMode = 100 + in.Byte() % 10;
    r->sizeMode = qv::kSizeSource;
    r->resolutionMode = qv::kResSource;
    r->width = 1;
    r->height = 1;
    r->xResolution = 50;
    r->yResolution = 50;
    const bool memory = in.Byte() % 2 == 0;
    r->writeCallback = memory ? nullptr : Discard;
    GlobalUnlock(setup);
    g_stopAfter = in.Byte() % 8;
    g_polls = 0;

    qv::StatusRecord status{};
    status.statusContext = 1;
    status.statusCallback = Status;
    qv::DriverInfoTable info{};
    qv::DriverOpenRecord open{};
    open.outputPath = "";
    open.setup = setup;
    open.status = &status;
    open.infoTable = &info;

    uint8_t buffer[sizeof(void*)] = {};
    RASTER_dd_entry(qv::DD_GETENTRY, buffer, 0);
    qv::DriverEntry entry = nullptr;
    std::memcpy(&entry, buffer, sizeof entry);

    std::vector<uint8_t> pixels;
    auto takeMemoryResult = [&] {
        if (status.picture[0] != 0) {
            GlobalFree(status.picture[0]);
            status.picture[0] = 0;
        }
    };
    for (int steps = 0; steps < 200 && !in.empty(); ++steps) {
        const uint8_t message = in.Byte();
        if (message < 4) {
            takeMemoryResult(); // the open ends an unclosed drawing, whose result is ours
            open.replySize = in.Byte();
            entry(0, static_cast<uint32_t>(qv::DD_OPEN), &open, 0);
        } else if (message < 7) {
            entry(0, 0xFFFFu, nullptr, 0);
            takeMemoryResult();
        } else if (message < 8) {
            uint32_t version = 0;
            entry(0, in.Value<uint32_t>() << 16 | 0xFFFEu, &version, 0);
        } else {
            std::vector<uint8_t> record = MakeCommand(in, pixels);
            entry(0, qv::DD_COMMAND, record.data(), 0);
        }
    }
    entry(0, 0xFFFFu, nullptr, 0);
    takeMemoryResult();
    GlobalFree(setup);
    if (qv::g_rasterState != nullptr || W32LiveBlocks() != live) {
        std::abort(); // a drawing left open or a block leaked
    }
    return 0;
}
