// bmp_fixture.h: what the encoder tests share: an encoder job with chosen
// settings, an output stream that collects the file's bytes through a host write
// callback, a status callback that records its reports, and byte helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/setting_ids.h"
#include "bmp/bmp_job.h"
#include "platform/status_record.h"
#include "vornex32/vornex32.h"
#include "w32/debug.h"

namespace bmptest {

using Bytes = std::vector<uint8_t>;

// Hex text of bytes, pasteable into a test ("42 4D 46 ...").
inline std::string Hex(const Bytes& b) {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < b.size(); ++i) {
        std::snprintf(buf, sizeof buf, i == 0 ? "%02X" : " %02X", b[i]);
        s += buf;
    }
    return s;
}

inline uint32_t Le32(const Bytes& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
           uint32_t{b[at + 3]} << 24;
}

// The settings a test writes with.
struct Settings {
    uint32_t colorFormat = qv::kFormat24;
    uint32_t compression = qv::kCompressNone;
    uint32_t fileType = qv::kFileWin3;
    uint32_t sizeMode = qv::kSizeExplicit;
    uint32_t resolutionMode = qv::kResExplicit;
    double width = 1, height = 1;
    int16_t xResolution = 0, yResolution = 0;
};

// The encoder's job with chosen settings, without a display (set displayMetrics
// for one).
class EncoderJob {
  public:
    explicit EncoderJob(const Settings& s = {}) { Apply(s); }
    EncoderJob(const EncoderJob&) = delete;
    EncoderJob& operator=(const EncoderJob&) = delete;

    void Apply(const Settings& s) {
        job_.colorFormat = s.colorFormat;
        job_.compression = s.compression;
        job_.fileType = s.fileType;
        job_.sizeMode = s.sizeMode;
        job_.resolutionMode = s.resolutionMode;
        job_.width = s.width;
        job_.height = s.height;
        job_.xResolution = s.xResolution;
        job_.yResolution = s.yResolution;
    }
    qv::BmpJob& job() { return job_; }
    qv::BmpJob* get() { return &job_; }

  private:
    qv::BmpJob job_{};
};

// A stream through a host write callback; the bytes arrive at Close.
class Output {
  public:
    Output() {
        StreamTarget t{};
        t.target = reinterpret_cast<uintptr_t>(this);
        t.writeProc = &Output::Collect;
        stream_ = VxStreamOpen("", &t, VX_OPEN_WRITE);
    }
    ~Output() {
        if (stream_ != 0) {
            VxStreamAbort(stream_, "");
        }
    }
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    VXSTREAM stream() const { return stream_; }
    // Closes the stream; the collected file, and whether the close succeeded.
    const Bytes& Close(int32_t* closeResult = nullptr) {
        const int32_t r = VxStreamClose(stream_);
        stream_ = 0;
        if (closeResult != nullptr) {
            *closeResult = r;
        }
        return bytes_;
    }

  private:
    static int32_t WINAPI Collect(uintptr_t target, const void* bytes, uint32_t count) {
        auto* self = reinterpret_cast<Output*>(target);
        const auto* p = static_cast<const uint8_t*>(bytes);
        self->bytes_.insert(self->bytes_.end(), p, p + count);
        return static_cast<int32_t>(count);
    }
    VXSTREAM stream_ = 0;
    Bytes bytes_;
};

// A status callback that records the percentages of progress reports and answers
// stopAt's report (1-based; 0 never) with a stop request.
struct StatusProbe {
    qv::StatusRecord record{};
    std::vector<uint32_t> percents;
    int stopAt = 0;
    int confirmations = 0;

    StatusProbe() {
        record.statusContext = 7;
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
    static uint32_t WINAPI Callback(uint32_t context, uint32_t a, uint32_t b, uint32_t, uint32_t d,
                                    uint32_t, uintptr_t) {
        StatusProbe* self = Current();
        if (self == nullptr || context != 7) {
            return 0;
        }
        if (a == 2 && b == 61) {
            ++self->confirmations;
            return 1;
        }
        self->percents.push_back(d);
        return static_cast<int>(self->percents.size()) == self->stopAt ? 1u : 0u;
    }
};

// A movable block holding bytes.
inline HGLOBAL BlockOf(const Bytes& b) {
    HGLOBAL h = GlobalAlloc(GHND, b.empty() ? 1 : b.size());
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    std::copy(b.begin(), b.end(), p);
    GlobalUnlock(h);
    return h;
}

inline Bytes BytesOf(HGLOBAL h) {
    const auto* p = static_cast<const uint8_t*>(GlobalLock(h));
    Bytes b(p, p + GlobalSize(h));
    GlobalUnlock(h);
    return b;
}

} // namespace bmptest
