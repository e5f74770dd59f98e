// gif_screen.h: the logical screen of a GIF reader (gif_screen.cpp), shared by the
// giflib reader and the Windows reader: the first image's indices placed on the
// screen, its palette, the white of the uncovered screen, and the rows.
//
// Decisions (both platforms):
//  - The palette is the image's local colour map, else the global one, else a
//    256-entry gray ramp. It grows (gray entries i, i, i) to cover the largest index
//    used.
//  - The white of the uncovered screen is the transparent entry when there is one,
//    else an appended white entry, else an existing pure white entry; when none is
//    possible the rows are delivered as RGB. The transparent entry itself is white.
//  - Images reaching beyond the screen are clipped to it.
#ifndef DASKO_READ_GIF_SCREEN_H
#define DASKO_READ_GIF_SCREEN_H

#include "reader_internal.h"

namespace dasko {

struct GifImage {
    int64_t left, top;
    uint32_t width, height;
};

struct GifScreen {
    GifImage image;
    Block screen;    // info.width * info.height indices
    uint32_t colors; // palette entries before any padding
    bool rgb;        // rows expanded through the palette
    bool covers;     // the image covers the whole screen
    uint8_t palette[256 * 3];
};

// After the screen size (info.width, height) and the first image's descriptor:
// checks the image by the size limits, takes the colour map (map: `count` RGB
// entries, null for none), checks the budget and allocates the screen.
DaskoResult GifScreenPrepare(Reader& r, GifScreen& g, const GifImage& image, const uint8_t* map,
                             uint32_t count);

// Places one decoded image row (image.width indices) at image row `row`, clipped;
// raises *maxIndex to the row's largest index.
void GifScreenPlace(Reader& r, GifScreen& g, uint32_t row, const uint8_t* indices,
                    uint32_t* maxIndex);

// After every image row: the palette, the uncovered screen and info's row kind.
//   transparent: the graphic control extension's transparent index, or -1
void GifScreenFinish(Reader& r, GifScreen& g, int transparent, uint32_t maxIndex);

// Delivers `rows` screen rows from r.nextRow on.
void GifScreenRows(const Reader& r, const GifScreen& g, uint8_t* buffer, size_t stride,
                   uint32_t rows);

} // namespace dasko

#endif // DASKO_READ_GIF_SCREEN_H
