// metafile_fixture.h: what the metafile source tests share: a private Windows
// directory and display, a chained driver's palette answer, a VectorState, small
// metafiles recorded from a drawing function, the same drawing done directly into
// a memory DC, and a harness that drives MetafileSource message by message.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vector/metafile_source.h"
#include "vector/vector_driver.h"
#include "w32/gdi.h"

namespace mftest {

using Bytes = std::vector<uint8_t>;
using Rgb = std::array<uint8_t, 3>;
using Drawing = std::function<void(HDC)>;

// A fresh Windows directory holding winIni (empty: no WIN.INI), the display
// (nullptr: the default, true color), the configuration reloaded.
void Configure(const std::string& winIni, const char* display);
// WIN.INI naming a default printer of bits per pixel at dpi.
std::string PrinterIni(int bits, int dpi = 300);

// The chained driver's palette answer: what FakeEscape writes and returns, and
// what it was asked.
struct ChainPalette {
    std::vector<Rgb> entries; // written into the logical-palette block (at most 256)
    int32_t answer = -2;      // the count returned; -2: entries.size()
    int calls = 0;
    int32_t code = 0, size = 0;
    int64_t flag = -1;
    bool inputNull = false;
    uint16_t version = 0;
};
ChainPalette& Chain();
int32_t WINAPI FakeEscape(HGLOBAL setup, int32_t code, int32_t size, const void* input,
                          void* output, uint32_t flag);

// A movable VectorState whose chainEscape is FakeEscape (or none); freed with the
// object.
class VectorStateBlock {
  public:
    explicit VectorStateBlock(bool withEscape = true);
    ~VectorStateBlock();
    VectorStateBlock(const VectorStateBlock&) = delete;
    VectorStateBlock& operator=(const VectorStateBlock&) = delete;
    HGLOBAL handle() const { return handle_; }

  private:
    HGLOBAL handle_ = 0;
};

// A memory metafile: window origin (0, 0) and extent (windowW, windowH), then draw.
HMETAFILE Record(int windowW, int windowH, const Drawing& draw);

// The same drawing done directly: a white width x height bitmap compatible with the
// display, the metafile's mapping (window extent stretched over the bitmap), read
// back as 24-bit rows (blue, green, red), bottom row first.
Bytes DrawDirect(int width, int height, int windowW, int windowH, const Drawing& draw);

// Stride of a row of width pixels at bits.
uint32_t Stride(uint32_t width, uint32_t bits);

// Drives MetafileSource directly: SOURCE_OPEN on construction-time values, bands
// on demand, SOURCE_CLOSE at the end.
class SourceRun {
  public:
    SourceRun(HMETAFILE metafile, HGLOBAL vectorState, uint32_t width, uint32_t height,
              uint32_t bits);
    ~SourceRun();
    SourceRun(const SourceRun&) = delete;
    SourceRun& operator=(const SourceRun&) = delete;

    uint32_t Open(); // the rows per band
    // Rows [first, end) as the source delivers them (the block's first
    // (end - first) x stride bytes); empty when SOURCE_BAND answers 0.
    Bytes Band(uint32_t first, uint32_t end);
    void Close();
    const qv::MetafileRender* render() const {
        return static_cast<const qv::MetafileRender*>(state_.sourcePointer);
    }
    const qv::ImageSourceState& state() const { return state_; }
    Rgb Entry(uint32_t i) const {
        return {palette_[3 * i], palette_[3 * i + 1], palette_[3 * i + 2]};
    }
    qv::MetafileImage& image() { return image_; }

  private:
    qv::MetafileImage image_{};
    Bytes palette_;
    qv::ImageSourceRequest request_{};
    qv::ImageSourceState state_{};
    bool closed_ = false;
};

// The index of the entry nearest to the pixel (blue, green, red at p), computed
// plainly: lowest index on ties.
uint32_t PlainNearest(const std::vector<Rgb>& palette, const uint8_t* p);

} // namespace mftest
