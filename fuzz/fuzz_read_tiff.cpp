// fuzz_read_tiff.cpp: the TIFF picture reader on arbitrary bytes read from memory.
//
// Inputs that do not sniff as TIFF are skipped (the seeds carry the signature). Every
// row is read in bands of 16 under small size limits, and what must hold whatever
// the input holds is checked: a consistent description, every index inside the
// palette, and no global memory block left behind after the close.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "reader.h"
#include "w32/debug.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (DaskoSniff(data, size) != DASKO_FORMAT_TIFF) {
        return 0;
    }
    const uint32_t blocks = W32LiveBlocks();
    const DaskoLimits limits{uint64_t{1} << 22, 1u << 14};
    DaskoReader* reader = nullptr;
    DaskoPictureInfo info{};
    if (DaskoOpenMemory(data, size, &limits, &reader, &info) == DASKO_OK) {
        const bool indexed = info.rowKind == DASKO_ROWS_INDEX8;
        if (info.width == 0 || info.height == 0 ||
            uint64_t{info.width} * info.height > limits.maxPixels ||
            info.rowBytes != info.width * (indexed ? 1u : 3u) ||
            (indexed && (info.paletteSize < 2 || info.paletteSize > 256)) ||
            (!indexed && info.rowKind != DASKO_ROWS_RGB24)) {
            std::abort();
        }
        std::vector<uint8_t> band(size_t{info.rowBytes} * 16);
        for (uint32_t y = 0; y < info.height;) {
            uint32_t got = 0;
            if (DaskoReadRows(reader, band.data(), info.rowBytes, 16, &got) != DASKO_OK) {
                break;
            }
            if (got == 0 || got > 16) {
                std::abort();
            }
            for (size_t i = 0; indexed && i < size_t{got} * info.rowBytes; ++i) {
                if (band[i] >= info.paletteSize) {
                    std::abort();
                }
            }
            y += got;
        }
        DaskoClose(reader);
    }
    if (W32LiveBlocks() != blocks) {
        std::abort();
    }
    return 0;
}
