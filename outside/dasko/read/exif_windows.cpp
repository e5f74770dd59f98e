// exif_windows.cpp: ReadExif on Windows, through our own reader of the block's first
// directory (tiff_ifd.h); the rules on the values are exif_rules.cpp's.
#include "exif.h"
#include "tiff_ifd.h"

#include <cstring>

namespace dasko {
namespace {

struct Block0 {
    Input in;
    Ifd ifd;
};

bool FirstValue(void* ctx, uint16_t tag, double* value) {
    auto* b = static_cast<Block0*>(ctx);
    return IfdFirst(b->in, b->ifd, tag, value);
}

} // namespace

void ReadExif(const uint8_t* data, size_t size, ExifFacts* facts) {
    *facts = ExifFacts{};
    constexpr char kHeader[] = "Exif\0\0";
    if (data == nullptr || size < sizeof kHeader - 1 ||
        std::memcmp(data, kHeader, sizeof kHeader - 1) != 0) {
        return;
    }
    Block0 b{}; // about 3 KiB: the directory's first 256 entries
    b.in.data = data;
    b.in.size = size;
    if (ReadFirstIfd(b.in, sizeof kHeader - 1, &b.ifd, true) == IfdRead::Ok) {
        ExifFactsFrom(FirstValue, &b, facts);
    }
}

} // namespace dasko
