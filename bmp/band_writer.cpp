// band_writer.cpp: WriteBandedPicture (see band_writer.h).
//
// Decisions: the band count is ceil(height / rows per band); every band, the first
// included, has at most the rows that remain, so a source answering more rows than
// the height cannot make the file longer than its header says. Progress after band
// i is trunc((i + 1) x 100 / bands). A band block that is missing or smaller than
// its rows ends the file with ERR_WRITE_SETUP rather than leaving rows out.
#include "bmp/band_writer.h"

#include <array>
#include <cstring>

#include "base/locked_block.h"
#include "base/size_math.h"
#include "bmp/bmp_header.h"
#include "bmp/geometry.h"
#include "bmp/progress.h"
#include "bmp/row_writer.h"
#include "platform/result_codes.h"

namespace qv {
namespace {

uint32_t Send(ImageSource source, uint32_t message, const void* a, uintptr_t b, uintptr_t c) {
    return source(message, reinterpret_cast<uintptr_t>(a), b, c);
}

// Writes the header and every band; the state exists and SOURCE_OPEN has answered.
int32_t WriteBands(BmpJob* job, VXSTREAM stream, ImageSource source, ImageSourceState* state,
                   uint32_t rowsPerBand, int16_t pixelOrder) {
    const uint32_t width = state->width;
    const uint32_t height = state->height;
    const uint32_t bits = state->bitCount;

    // The palette as the source left it: at most 2^bits entries from its buffer.
    std::array<uint8_t, 3 * 256> palette{};
    const uint32_t wanted = bits <= 8 ? 1u << bits : 0;
    const uint32_t have = state->palette != nullptr ? state->colors : 0;
    if (have != 0 && wanted != 0) {
        std::memcpy(palette.data(), state->palette, 3 * size_t{have < wanted ? have : wanted});
    }

    HGLOBAL bmpInfo = 0;
    if (WriteBmpHeader(job, stream, width, height, static_cast<int32_t>(bits), palette.data(),
                       &bmpInfo) == 0) {
        return ERR_WRITE_SETUP;
    }
    uint32_t rowBytes = 0;
    RowBytes(width, bits, &rowBytes); // checked by WriteBmpHeader
    const uint64_t bands = (uint64_t{height} + rowsPerBand - 1) / rowsPerBand;

    uint32_t first = 0;
    uint32_t rows = rowsPerBand < height ? rowsPerBand : height;
    for (uint64_t i = 0; i < bands; ++i) {
        const auto block =
            static_cast<HGLOBAL>(Send(source, SOURCE_BAND, state, first, uintptr_t{first} + rows));
        uint64_t need = 0;
        int32_t r = ERR_WRITE_SETUP;
        if (block != 0 && ImageBytes(rowBytes, rows, &need) && GlobalSize(block) >= need) {
            r = WriteBmpRows(job, stream, block, width, rows, bits, pixelOrder, bmpInfo);
        }
        if (r == 0) {
            r = ReportProgress(job, static_cast<uint32_t>(static_cast<double>(i + 1) * 100.0 /
                                                          static_cast<double>(bands)));
        }
        if (r != 0) {
            DiscardBmpFile(job, bmpInfo);
            return r;
        }
        first += rows;
        rows = rowsPerBand < height - first ? rowsPerBand : height - first;
    }
    return FinishBmpFile(job, stream, bmpInfo);
}

} // namespace

int32_t WriteBandedPicture(BmpJob* job, VXSTREAM stream, void* context, ImageSource source) {
    if (source == nullptr || job == nullptr) {
        return ERR_WRITE_SETUP;
    }
    LockedBlock infoBlock;    // one ImageSourceInfo
    LockedBlock paletteBlock; // at most 256 entries of 3 bytes
    LockedBlock stateBlock;   // one ImageSourceState
    int32_t result = ERR_WRITE_SETUP;

    if (infoBlock.Alloc(sizeof(ImageSourceInfo))) {
        auto* info = reinterpret_cast<ImageSourceInfo*>(infoBlock.data);
        Send(source, SOURCE_DESCRIBE, context, reinterpret_cast<uintptr_t>(info), 0);

        double width = info->width;
        double height = info->height;
        uint16_t bits = 0;
        uint32_t resolution = info->resolution;
        ComputeOutputGeometry(job, &width, &height, &bits, &resolution);

        uint16_t formatBits = 0;
        uint32_t paletteCount = 0;
        uint32_t w = 0;
        uint32_t h = 0;
        const bool known = LookupColorFormat(job->colorFormat, &formatBits, &paletteCount);
        const auto colors = static_cast<uint16_t>(bits <= 8 ? 1u << bits : 0u);
        if (known && (colors == 0 || paletteBlock.Alloc(3 * size_t{colors})) &&
            ToWholePixels(width, &w) && ToWholePixels(height, &h) && h < 0xFFFFFFFFu &&
            stateBlock.Alloc(sizeof(ImageSourceState))) {
            h = (h + 1) & ~1u; // an even number of rows
            auto* state = reinterpret_cast<ImageSourceState*>(stateBlock.data);
            state->context = context;
            state->callback = source;
            state->colors = colors;
            state->palette = paletteBlock.data;
            state->width = w;
            state->height = h;
            state->bitCount = bits;
            ImageSourceRequest request{w, h, bits, colors, state->palette};
            const uint32_t rowsPerBand =
                Send(source, SOURCE_OPEN, state, reinterpret_cast<uintptr_t>(&request), 0);
            if (rowsPerBand != 0) {
                result = WriteBands(job, stream, source, state, rowsPerBand,
                                    static_cast<int16_t>(info->pixelOrder));
            }
            Send(source, SOURCE_CLOSE, state, 0, 0);
        }
    }
    return result; // the blocks are freed state, palette, info
}

} // namespace qv
