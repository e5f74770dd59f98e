// fuzz_vector_commands.cpp: the vector driver's message stream through dd_entry32,
// with the import filter's chained driver DASKOGDI32.DRV loaded from the fuzzer's
// folder: random opens (settings, output on a host callback or a memory block),
// the driver's own three commands with any payload (not-a-number and infinite
// bounds and units included), the chained driver's drawing commands with random
// records, and closes that play the recording into a BMP file.
//
// The output box is kept small (at most 64 x 64 pixels, explicit size and
// resolution), so that any bounds give a small picture and a run stays fast. After
// the last step the drawing is closed and every global block it made must be gone
// again (a handed-back memory result is the host's, freed here).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_input.h"
#include "outside/dasko/gdi/chain_driver.h"
#include "platform/driver_protocol.h"
#include "protocol/driver_entry.h"
#include "setup/setup_record.h"
#include "w32/debug.h"

namespace {

namespace chain = dasko::chain;

using fuzz::Input;

template <typename T>
void Put(uint8_t* r, size_t at, T v) {
    std::memcpy(r + at, &v, sizeof v);
}

constexpr uint32_t kFormats[] = {qv::kFormatBiLevel, qv::kFormat16, qv::kFormat256, qv::kFormat24,
                                 216};
constexpr uint32_t kColorModes[] = {103, 104, 105, 106, 107, 0};

int32_t WINAPI Discard(uintptr_t, const void*, uint32_t count) {
    return static_cast<int32_t>(count);
}

// A value of any size, or one of the values that break arithmetic.
double AnyDouble(Input& in) {
    switch (in.Byte() % 8) {
    case 0:
        return std::nan("");
    case 1:
        return INFINITY;
    case 2:
        return -INFINITY;
    case 3:
        return 0.0;
    default:
        return in.Value<double>();
    }
}

HMODULE Chain() {
    static const HMODULE module = LoadLibraryA("DASKOGDI32.DRV");
    if (module == 0) {
        std::fprintf(stderr, "DASKOGDI32.DRV must be built beside the fuzzer\n");
        std::abort();
    }
    return module;
}

struct Drawing {
    HGLOBAL setup = 0;
    qv::StatusRecord status{};
    qv::DriverOpenRecord open{};
    char path[8] = {};
};

void Open(Input& in, Drawing& d) {
    auto* r = static_cast<qv::SetupRecord*>(GlobalLock(d.setup));
    const uint8_t settings = in.Byte();
    r->colorFormat = kFormats[settings % 5];
    r->fileType = settings & 0x08 ? qv::kFileOs2 : qv::kFileWin3;
    r->compression = settings & 0x10 ? qv::kCompressRle : qv::kCompressNone;
    r->writeCallback = settings & 0x20 ? Discard : nullptr;
    r->colorMode = kColorModes[in.Byte() % 6];
    r->sizeMode = qv::kSizeExplicit;
    r->resolutionMode = qv::kResExplicit;
    r->xResolution = static_cast<int16_t>(1 + in.Byte() % 64);
    r->yResolution = static_cast<int16_t>(1 + in.Byte() % 64);
    r->width = in.Byte() / 255.0; // inches: at most 64 pixels
    r->height = in.Byte() / 255.0;
    GlobalUnlock(d.setup);
    d.status.picture[0] = 0;
    d.status.picture[5] = in.Byte();
    d.path[0] = '\0'; // memory output unless the callback takes it
    d.open = qv::DriverOpenRecord{};
    d.open.chainModule = Chain();
    d.open.outputPath = d.path;
    d.open.setup = d.setup;
    d.open.status = &d.status;
    dd_entry32(0, static_cast<uint32_t>(qv::DD_OPEN), &d.open, 0);
}

void Close(Drawing& d) {
    dd_entry32(0, 0xFFFFu, nullptr, 0);
    if (d.status.picture[0] != 0) {
        GlobalFree(d.status.picture[0]); // the memory result belongs to the host
        d.status.picture[0] = 0;
    }
}

void Send(std::vector<uint8_t>& record) {
    dd_entry32(0, qv::DD_COMMAND, record.data(), 0);
}

void Step(Input& in, Drawing& d) {
    std::vector<uint8_t> record(64 + sizeof(void*), 0);
    switch (in.Byte() % 9) {
    case 0:
        Open(in, d);
        return;
    case 1:
        Close(d);
        return;
    case 2: // OP_SET_EXTENT
        Put<uint32_t>(record.data(), 0, qv::OP_SET_EXTENT);
        for (size_t at = 16; at < 64; at += 8) {
            Put(record.data(), at, AnyDouble(in));
        }
        break;
    case 3: // OP_SET_UNITS
        Put<uint32_t>(record.data(), 0, qv::OP_SET_UNITS);
        Put(record.data(), 16, static_cast<int16_t>(in.Byte() % 3));
        Put(record.data(), 24, AnyDouble(in));
        break;
    case 4: // OP_SET_COLOR
        Put<uint32_t>(record.data(), 0, qv::OP_SET_COLOR);
        in.Fill(record.data() + 16, 3);
        break;
    case 5: { // the chained driver's begin: a small object table, any window
        Put(record.data(), 0, chain::kOpChainBegin);
        Put<uint32_t>(record.data(), chain::kBeginObjects, in.Byte() % 8);
        Put<uint32_t>(record.data(), chain::kBeginFlags, in.Byte() & 1);
        for (size_t i = 0; i < 4; ++i) {
            Put(record.data(), chain::kBeginWindow + 4 * i,
                static_cast<int32_t>(in.Value<int16_t>()));
        }
        break;
    }
    case 6: { // one metafile record of up to 64 bytes, its size word mostly right
        const size_t bytes = 6 + 2 * static_cast<size_t>(in.Byte() % 30);
        record.assign(chain::kRecordPayload + bytes, 0);
        Put(record.data(), 0, chain::kOpChainRecord);
        Put(record.data(), 4, static_cast<uint32_t>(bytes));
        in.Fill(record.data() + chain::kRecordPayload, bytes);
        if (in.Byte() & 1) {
            Put(record.data(), chain::kRecordPayload, static_cast<uint32_t>(bytes / 2));
        }
        break;
    }
    case 7: { // a small bitmap: a header of the input's, then up to 96 bytes
        std::vector<uint8_t> dib(40 + in.Byte() % 96, 0);
        in.Fill(dib.data(), dib.size());
        Put<uint32_t>(dib.data(), 0, 40);
        Put<int32_t>(dib.data(), 4, 1 + in.Byte() % 8);
        Put<int32_t>(dib.data(), 8, 1 + in.Byte() % 8);
        Put(record.data(), 0, chain::kOpChainBitmap);
        for (size_t i = 0; i < 4; ++i) {
            Put(record.data(), chain::kBitmapRect + 4 * i,
                static_cast<int32_t>(in.Value<int16_t>()));
        }
        Put(record.data(), chain::kBitmapBytes, static_cast<uint32_t>(dib.size()));
        const uint8_t* address = dib.data();
        Put(record.data(), chain::kBitmapDib, address);
        Send(record);
        return;
    }
    default: { // any other opcode: forwarded with whatever it holds
        const uint32_t opcode = in.Value<uint16_t>();
        if (opcode == chain::kOpChainBitmap || opcode == chain::kOpChainRecord) {
            return; // they carry addresses and lengths: only built above
        }
        Put(record.data(), 0, opcode);
        in.Fill(record.data() + 4, 60);
        break;
    }
    }
    Send(record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Chain();
    const uint32_t before = W32LiveBlocks();
    Input in(data, size);
    Drawing d;
    d.setup = GlobalAlloc(GHND, sizeof(qv::SetupRecord));
    d.status.statusContext = 1;
    Open(in, d);
    for (int steps = 0; steps < 64 && !in.empty(); ++steps) {
        Step(in, d);
    }
    Close(d);
    GlobalFree(d.setup);
    if (W32LiveBlocks() != before) {
        std::fprintf(stderr, "global blocks leaked: %u before, %u after\n", before,
                     W32LiveBlocks());
        std::abort();
    }
    return 0;
}
