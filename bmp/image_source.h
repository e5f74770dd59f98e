// image_source.h: the callback interface through which the band writer pulls a
// picture: its description, the rendering at the output geometry, and its rows
// band by band.
//
// Messages, in this order: SOURCE_DESCRIBE once (a = the caller's context, b = the
// ImageSourceInfo to fill), SOURCE_OPEN once (a = the ImageSourceState, b = the
// ImageSourceRequest; result: rows per band, 0 = nothing to deliver), SOURCE_BAND
// per band (a = the state, b = first row, c = end row, exclusive; result: the
// handle of a block holding those rows in the file's row layout, owned by the
// source), SOURCE_CLOSE once at the end (a = the state), also after a failure once
// the state exists. Rows count from the bottom of the picture.
#pragma once

#include <cstdint>

#include "platform/win32.h"

namespace qv {

inline constexpr uint32_t SOURCE_DESCRIBE = 0;
inline constexpr uint32_t SOURCE_OPEN = 1;
inline constexpr uint32_t SOURCE_CLOSE = 2;
inline constexpr uint32_t SOURCE_BAND = 3;

// message, a, b, c: as above; callee-cleans.
using ImageSource = uint32_t(WINAPI*)(uint32_t message, uintptr_t a, uintptr_t b, uintptr_t c);

struct ImageSourceInfo {
    double width; // inches when resolution is not 0, else pixels
    double height;
    uint32_t resolution; // the source's pels per inch, 0 when none
    uint16_t pixelOrder; // 1: 24-bit rows come red, green, blue
};

struct ImageSourceRequest {
    uint32_t width; // pixels
    uint32_t height;
    uint32_t bitCount;
    uint16_t colors;  // palette entries (0 at 24 bits)
    uint8_t* palette; // colors x 3 bytes red, green, blue, for the source to fill
};

struct ImageSourceState {
    void* context;        // the caller's description of its picture
    ImageSource callback; // the source itself
    uint16_t colors;      // palette entries
    uint8_t* palette;     // the band writer's palette buffer (locked); a source may
                          // enlarge it under the same handle and store the new
                          // address and count here during SOURCE_OPEN
    uint32_t width;       // output pixels
    uint32_t height;
    uint16_t bitCount;
    HGLOBAL sourceHandle; // for the source's own use
    void* sourcePointer;  // for the source's own use
};

} // namespace qv
