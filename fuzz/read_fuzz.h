// read_fuzz.h: the body shared by the picture readers' fuzz targets: one reader on
// arbitrary bytes read from memory.
//
// Inputs that do not sniff as the target's format are skipped (the seeds carry the
// signature). The rows are asked for in display order (DaskoOrient, as the import
// filter asks for them), so a stated orientation turns the picture. Every row is read
// in bands of 16 under small size limits, and what must
// hold whatever the input holds is checked: a consistent description, every index
// inside the palette, every row delivered once and then the end reported, a failure
// that repeats, a failed open that leaves no reader, and no global memory block left
// behind after the close.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "reader.h"
#include "w32/debug.h"

namespace fuzz {

inline void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// fullPalettes: the format's indexed pictures always carry 2^bits palette entries.
inline void CheckInfo(const DaskoPictureInfo& info, const DaskoLimits& limits, DaskoFormat format,
                      bool fullPalettes) {
    const bool indexed = info.rowKind == DASKO_ROWS_INDEX8;
    Check(info.format == format && info.width != 0 && info.height != 0);
    Check(info.width <= limits.maxSide && info.height <= limits.maxSide);
    Check(uint64_t{info.width} * info.height <= limits.maxPixels);
    Check(info.rowBytes == info.width * (indexed ? 1u : 3u));
    if (indexed) {
        Check(info.paletteSize >= 2 && info.paletteSize <= 256);
        if (fullPalettes) {
            const uint32_t bits = info.sourceBits;
            Check(bits == 1 || bits == 2 || bits == 4 || bits == 8);
            Check(info.paletteSize == 1u << bits);
        }
    } else {
        Check(info.rowKind == DASKO_ROWS_RGB24 && info.paletteSize == 0);
    }
    Check(info.hasResolution == 0 || (info.xDpi > 0 && info.yDpi > 0));
}

inline void ReadAll(DaskoReader* reader, const DaskoPictureInfo& info) {
    const bool indexed = info.rowKind == DASKO_ROWS_INDEX8;
    std::vector<uint8_t> band(size_t{info.rowBytes} * 16);
    uint32_t y = 0;
    while (y < info.height) {
        uint32_t got = 0;
        const DaskoResult r = DaskoReadRows(reader, band.data(), info.rowBytes, 16, &got);
        if (r != DASKO_OK) {
            Check(DaskoReadRows(reader, band.data(), info.rowBytes, 16, &got) == r);
            return;
        }
        Check(got != 0 && got <= 16 && got <= info.height - y);
        for (size_t i = 0; indexed && i < size_t{got} * info.rowBytes; ++i) {
            Check(band[i] < info.paletteSize);
        }
        y += got;
    }
    uint32_t got = 1;
    Check(DaskoReadRows(reader, band.data(), info.rowBytes, 1, &got) == DASKO_ERR_PAST_END);
}

inline int ReadPicture(const uint8_t* data, size_t size, DaskoFormat format,
                       bool fullPalettes = false) {
    if (DaskoSniff(data, size) != format) {
        return 0;
    }
    const uint32_t blocks = W32LiveBlocks();
    const DaskoLimits limits{uint64_t{1} << 22, 1u << 14, 0, 0, 0};
    DaskoReader* reader = nullptr;
    DaskoPictureInfo info{};
    if (DaskoOpenMemory(data, size, &limits, &reader, &info) == DASKO_OK) {
        CheckInfo(info, limits, format, fullPalettes);
        Check(info.orientation <= 8);
        Check(DaskoOrient(reader, &info) == DASKO_OK && info.orientation <= 1);
        CheckInfo(info, limits, format, fullPalettes);
        ReadAll(reader, info);
        DaskoClose(reader);
    } else {
        Check(reader == nullptr);
    }
    Check(W32LiveBlocks() == blocks);
    return 0;
}

} // namespace fuzz
