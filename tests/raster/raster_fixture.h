// raster_fixture.h: what the raster driver tests share: a setup in global memory
// with chosen settings, a status callback that records its calls and can ask to
// stop, command record builders, and a Drawing that reaches the raster driver as the
// import filter does (RASTER_dd_entry, then its 32-bit entry).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/driver_protocol.h"
#include "protocol/driver_entry.h"
#include "raster/raster_state.h"
#include "setup/setup_record.h"
#include "w32/debug.h"

namespace rastertest {

using Bytes = std::vector<uint8_t>;

// ---- Settings and the setup block ----------------------------------------------

struct Settings {
    uint32_t colorFormat = qv::kFormat24;
    uint32_t compression = qv::kCompressNone;
    uint32_t fileType = qv::kFileWin3;
    // The source's own size at its own resolution (set with OP_SET_UNITS).
    uint32_t sizeMode = qv::kSizeSource;
    uint32_t resolutionMode = qv::kResSource;
    double width = 1, height = 1;
    int16_t xResolution = 100, yResolution = 100;
    uint32_t colorMode = qv::kColorNormal;
    qv::WriteCallback writeCallback = nullptr;
};

// A SetupRecord in a movable block, as a setup handle.
class SetupBlock {
  public:
    explicit SetupBlock(const Settings& s = {}) {
        handle_ = GlobalAlloc(GHND, sizeof(qv::SetupRecord));
        auto* r = static_cast<qv::SetupRecord*>(GlobalLock(handle_));
        r->colorFormat = s.colorFormat;
        r->compression = s.compression;
        r->fileType = s.fileType;
        r->sizeMode = s.sizeMode;
        r->resolutionMode = s.resolutionMode;
        r->width = s.width;
        r->height = s.height;
        r->xResolution = s.xResolution;
        r->yResolution = s.yResolution;
        r->colorMode = s.colorMode;
        r->writeCallback = s.writeCallback;
        GlobalUnlock(handle_);
    }
    ~SetupBlock() { GlobalFree(handle_); }
    SetupBlock(const SetupBlock&) = delete;
    SetupBlock& operator=(const SetupBlock&) = delete;
    HGLOBAL handle() const { return handle_; }
    uint32_t LockCount() const { return GlobalFlags(handle_) & GMEM_LOCKCOUNT; }
    // A copy of the record (locks it briefly).
    qv::SetupRecord Read() const {
        qv::SetupRecord copy;
        std::memcpy(&copy, GlobalLock(handle_), sizeof copy);
        GlobalUnlock(handle_);
        return copy;
    }

  private:
    HGLOBAL handle_ = 0;
};

// ---- Status callback -----------------------------------------------------------

struct StatusCall {
    uint32_t context, a, b, c, d, e;
};

// Records every call; answers polls and progress reports (a = b = 0) with a stop
// request from the stopAt-th such call on (1-based; 0 never).
struct StatusProbe {
    qv::StatusRecord record{};
    std::vector<StatusCall> calls;
    int stopAt = 0;
    int polls = 0;

    StatusProbe() {
        record.statusContext = 77;
        record.statusCallback = &StatusProbe::Callback;
        Current() = this;
    }
    ~StatusProbe() { Current() = nullptr; }
    StatusProbe(const StatusProbe&) = delete;
    StatusProbe& operator=(const StatusProbe&) = delete;

    static StatusProbe*& Current() {
        static StatusProbe* current = nullptr;
        return current;
    }
    static uint32_t WINAPI Callback(uint32_t context, uint32_t a, uint32_t b, uint32_t c,
                                    uint32_t d, uint32_t e, uintptr_t) {
        StatusProbe* self = Current();
        if (self == nullptr) {
            return 0;
        }
        self->calls.push_back({context, a, b, c, d, e});
        if (a == 2 && b == 61) {
            return 1; // confirms the stop
        }
        if (a == 0 && b == 0) {
            ++self->polls;
            return self->stopAt != 0 && self->polls >= self->stopAt ? 1u : 0u;
        }
        return 0;
    }
};

// ---- Command records -----------------------------------------------------------

inline Bytes Command(uint32_t opcode, size_t payloadBytes = 0) {
    Bytes r(qv::kCommandPayload + payloadBytes, 0);
    std::memcpy(r.data(), &opcode, 4);
    return r;
}

template <typename T>
void Put(Bytes& r, size_t at, T value) {
    std::memcpy(r.data() + at, &value, sizeof value);
}

using qv::OP_CLEAR_ERRORS;
using qv::OP_CLOSE_OUTPUT;
using qv::OP_ENTER_STATE_16;
using qv::OP_ENTER_STATE_4;
using qv::OP_ENTER_STATE_8;
using qv::OP_GET_AREA;
using qv::OP_GET_ERRORS;
using qv::OP_GET_EXTENT;
using qv::OP_IMAGE_BAND;
using qv::OP_IMAGE_CONTROL;
using qv::OP_OPEN_OUTPUT;
using qv::OP_SET_AREA;
using qv::OP_SET_COLOR;
using qv::OP_SET_EXTENT;
using qv::OP_SET_PALETTE;
using qv::OP_SET_UNITS;

inline Bytes Extent(double x0, double y0, double x1, double y1, double z0 = 0, double z1 = 0) {
    Bytes r = Command(OP_SET_EXTENT, 48);
    const double v[6] = {x0, y0, z0, x1, y1, z1};
    std::memcpy(r.data() + 16, v, sizeof v);
    return r;
}

inline Bytes Units(int16_t mode, double mm) {
    Bytes r = Command(OP_SET_UNITS, 16);
    Put(r, 16, mode);
    Put(r, 24, mm);
    return r;
}

// entries: red, green, blue triples.
inline Bytes Palette(uint32_t first, const Bytes& entries) {
    Bytes r = Command(OP_SET_PALETTE, 4 + entries.size());
    Put(r, 4, static_cast<uint32_t>(entries.size() + 2));
    Put(r, 16, first);
    std::memcpy(r.data() + 20, entries.data(), entries.size());
    return r;
}

// IMAGE_BEGIN with `items` 24-byte items before the header.
inline Bytes ImageBegin(uint32_t width, uint32_t height, int32_t bits, uint32_t items = 0) {
    Bytes r = Command(OP_IMAGE_CONTROL, 8 + 24 * size_t{items} + 26);
    Put(r, 16, int32_t{-5});
    Put(r, 20, items);
    const size_t at = 24 + 24 * size_t{items};
    Put(r, at + 4, width);
    Put(r, at + 8, height);
    Put(r, at + 12, bits);
    return r;
}

inline Bytes ImageEnd() {
    Bytes r = Command(OP_IMAGE_CONTROL, 12);
    Put(r, 16, int32_t{-6});
    return r;
}

// A band with its rows inline (bits >= 0) or at an address (bits < 0, pixels must
// outlive the command).
inline Bytes Band(double y0, double y1, uint32_t width, uint32_t rows, int32_t bits,
                  const Bytes& pixels) {
    // Room for the rows, or for their address (also when there are no rows).
    const size_t tail = bits >= 0 && pixels.size() > sizeof(void*) ? pixels.size() : sizeof(void*);
    Bytes r = Command(OP_IMAGE_BAND, 86 + tail);
    Put(r, 24, y0);
    Put(r, 48, y1);
    Put(r, 88, width);
    Put(r, 92, rows);
    Put(r, 96, bits);
    if (bits >= 0) {
        if (!pixels.empty()) {
            std::memcpy(r.data() + 102, pixels.data(), pixels.size());
        }
    } else {
        Put(r, 102, pixels.data());
    }
    return r;
}

inline uint32_t RowBytes(uint32_t width, uint32_t bits) {
    return ((bits * width + 7) / 8 + 3) & ~3u;
}

// ---- The drawing ---------------------------------------------------------------

class Drawing {
  public:
    Drawing() {
        uint8_t buffer[sizeof(void*)] = {};
        EXPECT_EQ(RASTER_dd_entry(qv::DD_GETENTRY, buffer, 0), 0);
        std::memcpy(&entry_, buffer, sizeof entry_);
        for (auto& e : info_.entry) {
            e = 0x5A5A5A5A;
        }
    }
    ~Drawing() {
        if (qv::g_rasterState != nullptr) {
            Close();
        }
    }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    // DD_OPEN; path is copied so that it outlives the call.
    int32_t Open(HGLOBAL setup, const std::string& path, StatusProbe* probe = nullptr,
                 uint32_t replySize = 256) {
        path_ = path;
        open_ = qv::DriverOpenRecord{};
        open_.outputPath = path_.c_str();
        open_.replySize = replySize;
        open_.setup = setup;
        open_.status = probe != nullptr ? &probe->record : nullptr;
        open_.infoTable = &info_;
        return entry_(0, static_cast<uint32_t>(qv::DD_OPEN), &open_, 0);
    }
    int32_t Close() { return entry_(0, 0xFFFFu, nullptr, 0); }
    int32_t Send(Bytes record) { return entry_(0, qv::DD_COMMAND, record.data(), 0); }
    int32_t Send(uint32_t opcode) { return Send(Command(opcode, 64)); }
    // The commands up to the image state (8): output, state 4, extent and units, state 8.
    void ToImageState(double width, double height, double mm = 0.254) {
        ASSERT_EQ(Send(OP_OPEN_OUTPUT), 0);
        Send(OP_ENTER_STATE_4);
        Send(Extent(0, 0, width - 1, height - 1));
        Send(Units(1, mm));
        Send(OP_ENTER_STATE_8);
        ASSERT_EQ(State(), 8);
    }

    qv::DriverEntry entry() const { return entry_; }
    qv::DriverOpenRecord& open() { return open_; }
    const qv::DriverInfoTable& info() const { return info_; }
    int32_t State() const { return qv::g_rasterState != nullptr ? qv::g_rasterState->state : -1; }
    qv::RasterState& rs() { return *qv::g_rasterState; }
    // The reply bytes appended so far.
    Bytes Reply() const {
        const auto* p = static_cast<const uint8_t*>(open_.reply);
        return Bytes(p, p + qv::g_rasterState->replyUsed);
    }
    // The rows of the open image buffer.
    Bytes ImageBytes() {
        const HGLOBAL h = rs().imageHandle;
        const auto* p = static_cast<const uint8_t*>(GlobalLock(h));
        Bytes b(p, p + GlobalSize(h));
        GlobalUnlock(h);
        return b;
    }

  private:
    qv::DriverEntry entry_ = nullptr;
    qv::DriverOpenRecord open_{};
    qv::DriverInfoTable info_{};
    std::string path_;
};

// ---- Files ---------------------------------------------------------------------

// A fresh, empty folder for one test.
inline std::filesystem::path TempDir(const std::string& name) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("qorvu-raster-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline Bytes ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline uint32_t Le32(const Bytes& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
           uint32_t{b[at + 3]} << 24;
}

} // namespace rastertest
