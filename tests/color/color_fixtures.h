// color_fixtures.h: small helpers of the colour tests: blocks from bytes and back,
// 24-bit and palette images from pixel lists, and a scope that checks that every
// global memory block made inside it is freed again.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "color/color.h"
#include "oracles/oracles.h"
#include "w32/debug.h"
#include "w32/w32.h"

namespace qv::test {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

inline HGLOBAL MakeBlock(const std::vector<uint8_t>& bytes) {
    HGLOBAL h = GlobalAlloc(GHND, bytes.empty() ? 1 : bytes.size());
    if (h != 0 && !bytes.empty()) {
        std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
        GlobalUnlock(h);
    }
    return h;
}

inline std::vector<uint8_t> BlockBytes(HGLOBAL h) {
    std::vector<uint8_t> out;
    if (h == 0) {
        return out;
    }
    out.resize(GlobalSize(h));
    if (!out.empty()) {
        std::memcpy(out.data(), GlobalLock(h), out.size());
        GlobalUnlock(h);
    }
    return out;
}

inline uint32_t RowBytesOf(uint32_t width, uint32_t bits) {
    uint32_t r = 0;
    ImageRowBytes(width, bits, &r);
    return r;
}

// An image of width x height values (indices, or packed colours at 24 bits), row 0
// first, stored through PutPixelValue.
inline HGLOBAL MakeImage(uint32_t width, uint32_t height, uint32_t bits,
                         const std::vector<uint32_t>& values) {
    const uint32_t rb = RowBytesOf(width, bits);
    std::vector<uint8_t> bytes(size_t{rb} * height, 0);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            PutPixelValue(bytes.data(), rb, x, y, bits, values[size_t{y} * width + x], nullptr,
                          nullptr, 0);
        }
    }
    return MakeBlock(bytes);
}

inline std::vector<uint32_t> ImageValues(HGLOBAL image, uint32_t width, uint32_t height,
                                         uint32_t bits) {
    std::vector<uint8_t> bytes = BlockBytes(image);
    std::vector<uint32_t> out;
    const uint32_t rb = RowBytesOf(width, bits);
    if (bytes.size() < size_t{rb} * height) {
        return out;
    }
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            out.push_back(GetPixelValue(bytes.data(), rb, x, y, bits));
        }
    }
    return out;
}

inline uint32_t Pack(Rgb c) {
    return PackColor(c.r, c.g, c.b);
}

inline HGLOBAL MakePalette(const std::vector<Rgb>& entries) {
    std::vector<uint8_t> bytes;
    for (const Rgb& e : entries) {
        bytes.insert(bytes.end(), {e.r, e.g, e.b});
    }
    return MakeBlock(bytes);
}

inline std::vector<Rgb> PaletteEntries(HGLOBAL palette, uint32_t count) {
    std::vector<uint8_t> bytes = BlockBytes(palette);
    std::vector<Rgb> out;
    for (uint32_t i = 0; i < count && 3 * i + 2 < bytes.size(); ++i) {
        out.push_back(Rgb{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]});
    }
    return out;
}

// Frees blocks and clears the handles.
inline void Free(std::initializer_list<HGLOBAL*> handles) {
    for (HGLOBAL* h : handles) {
        if (*h != 0) {
            GlobalFree(*h);
            *h = 0;
        }
    }
}

// Checks at its end that the live block count is back to its start value.
class LeakCheck {
  public:
    LeakCheck() : start_(W32LiveBlocks()) {}
    ~LeakCheck() { EXPECT_EQ(W32LiveBlocks(), start_) << "global memory blocks leaked"; }

  private:
    uint32_t start_;
};

} // namespace qv::test
