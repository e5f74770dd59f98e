// image_commands.cpp: the raster image commands: OP_IMAGE_CONTROL (IMAGE_BEGIN,
// IMAGE_END) and OP_IMAGE_BAND, with the single-band path for a band that arrives
// while no image is open.
//
// Rows: R(w, b) = ((b w + 7) / 8 + 3) rounded down to a multiple of 4, in 64 bits;
// a buffer of more than 4 GiB - 1 bytes is not attempted (it counts as memory that
// cannot be had). The width is clipped to the extent, |trunc(x1) - trunc(x0)| + 1.
//
// Decisions:
// - A band's source rows lie R(band width, b) apart at every depth (the rows as the
//   band holds them), and each copy is cut to the destination row, so a band wider
//   than the image or of another depth never writes past its row.
// - Orientation: a band runs against the extent when its two y values and the
//   extent's y0, y1 are ordered oppositely. Against the extent the rows fill the
//   buffer from its last row up; the cursor is set to the image height by the first
//   such band only, and once the image is full it is -1, so surplus rows are dropped
//   in both directions and no row is written twice.
// - Single-band path: the band's rows go into a buffer of their own in the band's
//   orientation (against the extent the first row is the buffer's last), each row
//   once. IMAGE_END and the single-band path record a nonzero result of the writer,
//   and every error of these commands marks the output as lost, so its close leaves
//   no partial file.
// - IMAGE_END of an image that has no buffer (its allocation failed, or it has no
//   pixels), and IMAGE_END without an IMAGE_BEGIN, record ERR_WRITE_SETUP (27), the
//   writer's code for a picture it cannot write, and mark the output as lost: its
//   close commits no empty file and reports the code.
#include <cmath>
#include <cstring>

#include "base/size_math.h"
#include "bmp/band_writer.h"
#include "platform/result_codes.h"
#include "protocol/command_fields.h"
#include "raster/raster_driver.h"
#include "raster/raster_image_source.h"
#include "raster/raster_picture.h"

namespace qv {
namespace {

constexpr uint64_t kMaxBlock = 0xFFFFFFFFu;

// Band payload offsets.
constexpr size_t kBandY0 = 24;
constexpr size_t kBandY1 = 48;
constexpr size_t kBandWidth = 88;
constexpr size_t kBandRows = 92;
constexpr size_t kBandBits = 96;
constexpr size_t kBandPixels = 102;

uint32_t BitsPerPixel(int32_t count) {
    if (count == -32768) {
        return 1;
    }
    return count < 0 ? 0u - static_cast<uint32_t>(count) : static_cast<uint32_t>(count);
}

// wc = |trunc(x1) - trunc(x0)| + 1, saturated to u32.
uint32_t ExtentWidth(const RasterState* rs) {
    const double w = std::fabs(std::trunc(rs->extent[3]) - std::trunc(rs->extent[0])) + 1.0;
    return w < 4294967295.0 ? static_cast<uint32_t>(w) : 0xFFFFFFFFu;
}

int16_t Code(int32_t r) {
    return static_cast<int16_t>(r);
}

void Fail(int32_t code) {
    MarkOutputFailed(RecordError(Code(code)));
}

// The 16-bit depth that the writers take; 0 (unsupported) when it does not fit.
int16_t WriterBits(uint32_t b) {
    return b <= 32767 ? static_cast<int16_t>(b) : int16_t{0};
}

struct Band {
    const uint8_t* pixels = nullptr;
    uint32_t width = 0;    // band width in pixels
    uint32_t rows = 0;     // rows in the band
    uint32_t bits = 0;     // bits per pixel
    uint32_t w = 0;        // width clipped to the extent
    uint64_t rowBytes = 0; // D = R(w, bits)
    uint64_t stride = 0;   // S = R(width, bits)
    bool against = false;  // runs against the extent
};

Band ReadBand(uint8_t* record, const RasterState* rs) {
    Band band;
    const int32_t count = FieldAt<int32_t>(record, kBandBits);
    band.pixels = record + kBandPixels;
    if (count < 0) {
        band.pixels = FieldAt<const uint8_t*>(record, kBandPixels);
    }
    band.bits = BitsPerPixel(count);
    band.width = FieldAt<uint32_t>(record, kBandWidth);
    band.rows = FieldAt<uint32_t>(record, kBandRows);
    const uint32_t wc = ExtentWidth(rs);
    band.w = band.width < wc ? band.width : wc;
    band.rowBytes = RowStride(band.w, band.bits);
    band.stride = RowStride(band.width, band.bits);
    const double y0 = FieldAt<double>(record, kBandY0);
    const double y1 = FieldAt<double>(record, kBandY1);
    const double ey0 = rs->extent[1];
    const double ey1 = rs->extent[4];
    band.against = (y0 > y1 && ey1 > ey0) || (y0 < y1 && ey1 < ey0);
    return band;
}

// Copies source row i of the band to dest (cut to destBytes), translating 24-bit rows.
void CopyRow(const Band& band, uint32_t i, uint8_t* dest, uint64_t destBytes, uint32_t mode) {
    const uint64_t n = band.rowBytes < destBytes ? band.rowBytes : destBytes;
    std::memcpy(dest, band.pixels + band.stride * i, static_cast<size_t>(n));
    if (band.bits == 24 && mode != 0) {
        const uint64_t pixels = n / 3 < band.w ? n / 3 : band.w;
        TranslateColors(static_cast<int32_t>(pixels), dest, mode);
    }
}

void SingleBand(RasterState* rs, const Band& band) {
    const uint64_t bytes = band.rowBytes * band.rows;
    if (bytes == 0) {
        Fail(ERR_WRITE_SETUP); // no pixels: nothing can be written
        return;
    }
    if (band.rowBytes > kMaxBlock || bytes > kMaxBlock) {
        Fail(ERR_MEMORY);
        return;
    }
    rs->imageHandle = GlobalAlloc(GHND, static_cast<size_t>(bytes)); // at most 4 GiB - 1
    auto* buffer =
        rs->imageHandle != 0 ? static_cast<uint8_t*>(GlobalLock(rs->imageHandle)) : nullptr;
    if (buffer == nullptr) {
        FreeRasterImage(rs);
        Fail(ERR_MEMORY);
        return;
    }
    for (uint32_t i = 0; i < band.rows; ++i) {
        const uint32_t row = band.against ? band.rows - 1 - i : i;
        CopyRow(band, i, buffer + band.rowBytes * row, band.rowBytes, rs->colorTranslation);
    }
    GlobalUnlock(rs->imageHandle);
    const int32_t r =
        WriteRasterPicture(RasterJob(), rs->imageHandle, band.w, band.rows, rs->resolution,
                           WriterBits(band.bits), band.bits == 24 ? 1 : 0);
    FreeRasterImage(rs);
    if (r != 0) {
        Fail(r);
    }
}

void ImageBegin(RasterState* rs, const uint8_t* record) {
    FreeRasterImage(rs);
    const uint64_t at = 24 + 24 * uint64_t{FieldAt<uint32_t>(record, 20)};
    const uint32_t width = FieldAt<uint32_t>(record, static_cast<size_t>(at + 4));
    const uint32_t height = FieldAt<uint32_t>(record, static_cast<size_t>(at + 8));
    const int32_t count = FieldAt<int32_t>(record, static_cast<size_t>(at + 12));
    rs->imageOpen = 1;
    const uint32_t bits = BitsPerPixel(count);
    const uint32_t wc = ExtentWidth(rs);
    rs->imageWidth = wc < width ? wc : width;
    rs->imageHeight = height;
    rs->imageBitCount = bits;
    rs->rowCursor = 0;
    const uint64_t bytes = RowStride(rs->imageWidth, bits) * height;
    if (bytes != 0 && RowStride(rs->imageWidth, bits) <= kMaxBlock && bytes <= kMaxBlock) {
        rs->imageHandle = GlobalAlloc(GHND, static_cast<size_t>(bytes)); // at most 4 GiB - 1
    }
}

void ImageEnd(RasterState* rs) {
    const bool begun = rs->imageOpen != 0;
    rs->imageOpen = 0;
    if (!begun || rs->imageHandle == 0) {
        Fail(ERR_WRITE_SETUP); // no image, or one without a buffer: nothing to write
        return;
    }
    RasterImageDescriptor desc{};
    desc.bitCount = rs->imageBitCount;
    desc.width = rs->imageWidth;
    desc.height = rs->imageHeight;
    desc.resolution = rs->resolution;
    desc.widthValue = rs->imageWidth;
    desc.heightValue = rs->imageHeight;
    desc.imageHandle = rs->imageHandle;
    if (rs->imageBitCount < 24) {
        const uint64_t entries = uint64_t{1} << rs->imageBitCount; // at most 2^23
        desc.paletteHandle = GlobalAlloc(GHND, static_cast<size_t>(3 * entries));
        auto* p = desc.paletteHandle != 0 ? static_cast<uint8_t*>(GlobalLock(desc.paletteHandle))
                                          : nullptr;
        if (p == nullptr) {
            if (desc.paletteHandle != 0) {
                GlobalFree(desc.paletteHandle);
            }
            Fail(ERR_MEMORY);
            return;
        }
        std::memcpy(p, rs->palette, static_cast<size_t>(3 * (entries < 256 ? entries : 256)));
        GlobalUnlock(desc.paletteHandle);
    }
    const int32_t r = WriteBandedPicture(RasterJob(), rs->outStream, &desc, RasterImageSource);
    if (desc.paletteHandle != 0) {
        GlobalFree(desc.paletteHandle);
    }
    FreeRasterImage(rs);
    if (r != 0) {
        Fail(r);
    }
}

} // namespace

void FreeRasterImage(RasterState* rs) {
    if (rs->imageHandle != 0) {
        GlobalFree(rs->imageHandle);
        rs->imageHandle = 0;
    }
}

// Payload: i32 sub-code at 16; n at 20; n items of 24 bytes; then u32, width, height
// and i32 bit count at 28 + 24n, 32 + 24n, 36 + 24n.
void OpImageControl(uint8_t* record) {
    RasterState* rs = g_rasterState;
    const int32_t sub = FieldAt<int32_t>(record, kCommandPayload);
    if (sub == IMAGE_BEGIN) {
        ImageBegin(rs, record);
    } else if (sub == IMAGE_END) {
        ImageEnd(rs);
    }
}

// Payload: band points at 16 and 40 (y at 24 and 48), width at 88, rows at 92, i32 bit
// count at 96, pixel rows at 102 (or their address there when the count is negative).
void OpImageBand(uint8_t* record) {
    RasterState* rs = g_rasterState;
    const Band band = ReadBand(record, rs);
    if (rs->imageOpen == 0) {
        SingleBand(rs, band);
        return;
    }
    const int64_t height = rs->imageHeight;
    int64_t k = 0;
    if (!band.against) {
        const int64_t left =
            rs->rowCursor >= 0 && rs->rowCursor <= height ? height - rs->rowCursor : 0;
        k = left < band.rows ? left : band.rows;
    } else {
        if (rs->rowCursor == 0) {
            rs->rowCursor = static_cast<int32_t>(rs->imageHeight);
        }
        const int64_t free = rs->rowCursor > 0 && rs->rowCursor <= height ? rs->rowCursor : 0;
        k = free < band.rows ? free : band.rows;
    }
    auto* buffer =
        rs->imageHandle != 0 ? static_cast<uint8_t*>(GlobalLock(rs->imageHandle)) : nullptr;
    if (buffer == nullptr) {
        Fail(ERR_MEMORY);
        return;
    }
    const uint64_t destBytes = RowStride(rs->imageWidth, rs->imageBitCount);
    for (int64_t i = 0; i < k; ++i) {
        const int64_t row = band.against ? rs->rowCursor - 1 : rs->rowCursor;
        CopyRow(band, static_cast<uint32_t>(i), buffer + destBytes * static_cast<uint64_t>(row),
                destBytes, rs->colorTranslation);
        rs->rowCursor += band.against ? -1 : 1;
    }
    if (band.against && k > 0 && rs->rowCursor == 0) {
        rs->rowCursor = -1; // full
    }
    GlobalUnlock(rs->imageHandle);
}

} // namespace qv
