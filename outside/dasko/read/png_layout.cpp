// png_layout.cpp: the PNG decisions of png_layout.h.
#include "png_layout.h"

#include "convert.h"

#include <cstring>

namespace dasko {

PngRows ChoosePngRows(const PngFacts& f, DaskoPictureInfo& info) {
    if (f.colorType == 3) {
        SetGrayRamp(info, f.depth); // the size and the padding entries
        // Fills every entry first, so an index past the file's palette still has a colour: at
        // depth 2 with 3 colours, entry 3 stays 3, 3, 3.
        for (uint32_t i = 0; i < info.paletteSize; ++i) {
            std::memset(info.palette + 3 * i, static_cast<int>(i), 3);
        }
        for (uint32_t i = 0; i < f.colors && i < info.paletteSize; ++i) {
            // The alpha list may be shorter than the palette; colours past its end are opaque.
            uint8_t a = f.trns && i < f.alphas ? f.alpha[i] : 255;
            for (uint32_t c = 0; c < 3; ++c) {
                info.palette[3 * i + c] = OverWhite(f.plte[3 * i + c], a);
            }
        }
        return PngRows::Index;
    }
    // A 16-bit key is left to the alpha path, because many 16-bit levels share one 8-bit index and
    // whitening that entry would whiten them all.
    if (f.colorType == 0 && !(f.trns && f.depth == 16)) {
        SetGrayRamp(info, f.depth == 16 ? 8 : f.depth);
        // A key outside the palette, such as 200 at depth 4, matches no pixel and is ignored.
        if (f.trns && f.keyGray < info.paletteSize) {
            std::memset(info.palette + 3 * f.keyGray, 255, 3);
        }
        return PngRows::Index;
    }
    if (f.colorType == 0 || f.colorType == 4) {
        SetGrayRamp(info, 8);
        return PngRows::GrayAlpha;
    }
    SetRowKind(info, DASKO_ROWS_RGB24);
    return f.trns || f.colorType == 6 ? PngRows::Rgba : PngRows::Rgb;
}

uint32_t PngChannels(PngRows rows) {
    return rows == PngRows::Index       ? 1
           : rows == PngRows::GrayAlpha ? 2
           : rows == PngRows::Rgb       ? 3
                                        : 4;
}

void SetPngResolution(DaskoPictureInfo& info, uint32_t xppm, uint32_t yppm, uint32_t unit) {
    // Unit 1 is pixels per metre, so 3937 gives about 100 dpi.
    if (unit == 1 && xppm > 0 && yppm > 0) {
        info.hasResolution = 1;
        info.xDpi = xppm * 0.0254;
        info.yDpi = yppm * 0.0254;
    }
}

DaskoResult CheckPngHeader(Reader& r) {
    uint8_t head[24];
    // The signature takes 8 bytes and the chunk length 4, which puts the type at 12, the width at
    // 16 and the height at 20.
    if (InputRead(r.in, head, sizeof head) != sizeof head ||
        std::memcmp(head + 12, "IHDR", 4) != 0) {
        return Fail(r, DASKO_ERR_CORRUPT, "PNG: no IHDR chunk");
    }
    auto be32 = [](const uint8_t* p) {
        return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
    };
    DaskoResult res = CheckDimensions(r, be32(head + 16), be32(head + 20));
    // Rewinds so that the decoder starts again at the signature.
    if (res == DASKO_OK && !InputSeek(r.in, 0)) {
        res = DASKO_ERR_OPEN;
    }
    return res;
}

} // namespace dasko
