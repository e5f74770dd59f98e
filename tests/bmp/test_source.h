// test_source.h: an ImageSource for the band writer tests. It describes a picture
// of a chosen size, answers SOURCE_OPEN with a chosen band height, fills the
// palette, delivers bands whose bytes tell their row numbers, and records every
// message it receives. A few switches make it misbehave on purpose.
#pragma once

#include <cstdint>
#include <vector>

#include "base/size_math.h"
#include "bmp/image_source.h"
#include "w32/w32.h"

namespace bmptest {

struct TestPicture {
    // Description.
    double width = 10, height = 10;
    uint32_t resolution = 0;
    uint16_t pixelOrder = 4;
    // Answers.
    uint32_t rowsPerBand = 0; // 0: the requested height
    bool openFails = false;
    int missingBand = -1; // this band (0-based) comes back as no block
    int shortBand = -1;   // this band's block is one byte too small
    bool mixed = false;   // byte i of a row is RowByte(y) + i % 3 (shows channel swaps)
    // What the source saw.
    std::vector<uint32_t> messages;
    qv::ImageSourceRequest request{};
    std::vector<std::pair<uint32_t, uint32_t>> bands;
    HGLOBAL block = 0;

    // Row y of the picture holds the byte (y + 1) * 3 at every position.
    static uint8_t RowByte(uint32_t y) { return static_cast<uint8_t>((y + 1) * 3); }

    static uint32_t WINAPI Source(uint32_t message, uintptr_t a, uintptr_t b, uintptr_t c) {
        if (message == qv::SOURCE_DESCRIBE) {
            auto* self = reinterpret_cast<TestPicture*>(a);
            self->messages.push_back(message);
            auto* info = reinterpret_cast<qv::ImageSourceInfo*>(b);
            info->width = self->width;
            info->height = self->height;
            info->resolution = self->resolution;
            info->pixelOrder = self->pixelOrder;
            return 0;
        }
        auto* state = reinterpret_cast<qv::ImageSourceState*>(a);
        auto* self = static_cast<TestPicture*>(state->context);
        self->messages.push_back(message);
        switch (message) {
        case qv::SOURCE_OPEN: {
            self->request = *reinterpret_cast<qv::ImageSourceRequest*>(b);
            for (uint32_t i = 0; i < 3u * state->colors; ++i) {
                state->palette[i] = static_cast<uint8_t>(i);
            }
            if (self->openFails) {
                return 0;
            }
            return self->rowsPerBand != 0 ? self->rowsPerBand : self->request.height;
        }
        case qv::SOURCE_BAND: {
            const auto first = static_cast<uint32_t>(b);
            const auto end = static_cast<uint32_t>(c);
            const int index = static_cast<int>(self->bands.size());
            self->bands.emplace_back(first, end);
            if (self->block != 0) {
                GlobalFree(self->block);
                self->block = 0;
            }
            if (index == self->missingBand) {
                return 0;
            }
            uint32_t rowBytes = 0;
            qv::RowBytes(state->width, state->bitCount, &rowBytes);
            const size_t bytes = size_t{rowBytes} * (end - first);
            self->block = GlobalAlloc(GHND, bytes - (index == self->shortBand ? 1 : 0));
            auto* p = static_cast<uint8_t*>(GlobalLock(self->block));
            if (p == nullptr) {
                return self->block; // 0 when the allocation failed
            }
            for (uint32_t y = first; y < end && index != self->shortBand; ++y) {
                for (uint32_t i = 0; i < rowBytes; ++i) {
                    p[size_t{y - first} * rowBytes + i] =
                        static_cast<uint8_t>(RowByte(y) + (self->mixed ? i % 3 : 0));
                }
            }
            GlobalUnlock(self->block);
            return self->block;
        }
        case qv::SOURCE_CLOSE:
            if (self->block != 0) {
                GlobalFree(self->block);
                self->block = 0;
            }
            return 1;
        default:
            return 0;
        }
    }
};

} // namespace bmptest
