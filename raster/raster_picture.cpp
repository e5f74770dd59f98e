// raster_picture.cpp: WriteRasterPicture (see raster_picture.h).
//
// Decisions: the shrink and enlarge tests compare the image's height with the
// output's whole-pixel height (the same whole number that is written), so an output
// of the image's own size never resamples. Reports go to the RasterState's status
// record; a stop request ends the writer before anything reaches the stream.
#include "raster/raster_picture.h"

#include <array>
#include <cmath>
#include <cstring>

#include "base/call_status.h"
#include "base/size_math.h"
#include "bmp/bmp_header.h"
#include "bmp/geometry.h"
#include "bmp/row_writer.h"
#include "color/color.h"
#include "platform/result_codes.h"
#include "raster/raster_state.h"

namespace qv {
namespace {

// Shrinking and enlarging exclude each other, so at most two steps add their 20: a shrink and a
// color reduction reach 40, still below the 50 reported before writing.
constexpr uint32_t kStepPercent = 20;
constexpr uint32_t kBeforeWritePercent = 50;

bool SupportedDepth(int32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

// A zero handle is refused before GlobalSize sees it. A block larger than its rows passes, since
// only a shortfall would let a reader run past the end.
bool HoldsRows(HGLOBAL image, uint32_t width, uint32_t rows, uint32_t bits) {
    uint32_t rowBytes = 0;
    uint64_t bytes = 0;
    return image != 0 && RowBytes(width, bits, &rowBytes) && ImageBytes(rowBytes, rows, &bytes) &&
           GlobalSize(image) >= bytes;
}

// Owns the images and the palette that the writer makes.
struct Work {
    HGLOBAL image = 0;   // working image, 0 while the source image serves
    HGLOBAL palette = 0; // palette buffer
    ~Work() {
        if (image != 0) {
            GlobalFree(image);
        }
        if (palette != 0) {
            GlobalFree(palette);
        }
    }
    // Frees the old image at once, so next must already have been made from it.
    void ReplaceImage(HGLOBAL next) {
        if (image != 0) {
            GlobalFree(image);
        }
        image = next;
    }
};

struct Progress {
    const StatusRecord* status;
    uint32_t percent = 0;
    // Reports value; false when the host asked to stop.
    bool Report(uint32_t value) {
        percent = value;
        if (status == nullptr || status->statusCallback == nullptr) {
            return true;
        }
        return CallStatus(status->statusCallback, status->statusContext, 0, 0, 0, percent, 0, 0) ==
               0;
    }
};

} // namespace

int32_t WriteRasterPicture(BmpJob* job, HGLOBAL image, uint32_t width, uint32_t height,
                           uint32_t resolution, int16_t bits, int16_t pixelOrder) {
    RasterState* rs = g_rasterState;
    // Tested first because the status, extent and palette are all read through rs below.
    if (rs == nullptr || job == nullptr || !SupportedDepth(bits) ||
        !HoldsRows(image, width, height, static_cast<uint32_t>(bits))) {
        return ERR_WRITE_SETUP;
    }
    Progress progress{rs->status};

    double w = width;
    double h = height;
    if (resolution != 0) {
        // Both end units count, hence the + 1: x from 0 to 599 at 300 units per inch gives 600 /
        // 300 = 2. The absolute value allows corners in either order.
        w = (std::fabs(std::trunc(rs->extent[3]) - std::trunc(rs->extent[0])) + 1) / resolution;
        h = (std::fabs(std::trunc(rs->extent[4]) - std::trunc(rs->extent[1])) + 1) / resolution;
    }
    uint16_t target = static_cast<uint16_t>(bits);
    uint32_t outRes = resolution;
    ComputeOutputGeometry(job, &w, &h, &target, &outRes);
    uint16_t formatBits = 0;
    uint32_t paletteCount = 0;
    uint32_t W = 0;
    uint32_t H = 0;
    if (!LookupColorFormat(job->colorFormat, &formatBits, &paletteCount) || !ToWholePixels(w, &W) ||
        !ToWholePixels(h, &H) || W == 0 || H == 0) {
        return ERR_WRITE_SETUP;
    }

    Work work;
    uint32_t curWidth = width;
    uint32_t curHeight = height;
    int16_t curBits = bits;
    int16_t order = pixelOrder;
    // Looked up afresh at each call, so every step reads the result of the step before it.
    auto current = [&]() { return work.image != 0 ? work.image : image; };

    // Height decides and width only breaks a tie: a 200 x 100 image going to 100 x 150 is not
    // resampled here but in the enlarging step, although its width shrinks.
    if (height > H || (height == H && width != W)) {
        work.ReplaceImage(ResampleImage(image, static_cast<uint32_t>(bits), width, height, W, H));
        if (work.image == 0) {
            return ERR_WRITE_SETUP;
        }
        curWidth = W;
        curHeight = H;
        if (!progress.Report(progress.percent + kStepPercent)) {
            return ERR_ABORTED;
        }
    }
    if (bits < 24) {
        // A copy, so that the reduction can change or replace the palette without touching the
        // state's own.
        work.palette = GlobalAlloc(GHND, sizeof rs->palette); // 256 entries
        void* p = work.palette != 0 ? GlobalLock(work.palette) : nullptr;
        if (p == nullptr) {
            return ERR_WRITE_SETUP;
        }
        std::memcpy(p, rs->palette, sizeof rs->palette);
        GlobalUnlock(work.palette);
    }
    if (target != bits) {
        HGLOBAL palette = work.palette;
        const HGLOBAL reduced = ReduceColors(current(), curWidth, curHeight, curBits,
                                             static_cast<int16_t>(target), &palette);
        // The reduction may hand back another handle. The old one is freed and the new one stored
        // before the result is tested, so a failed reduction neither leaks a palette nor frees one
        // twice.
        if (work.palette != 0 && palette != work.palette) {
            GlobalFree(work.palette);
        }
        work.palette = palette;
        if (reduced == 0) {
            return ERR_WRITE_SETUP;
        }
        work.ReplaceImage(reduced);
        curBits = static_cast<int16_t>(target);
        // The caller's pixel order no longer applies once the rows have been converted.
        order = target >= 24 ? kPixelOrderRgb : 0;
        if (!progress.Report(progress.percent + kStepPercent)) {
            return ERR_ABORTED;
        }
    }
    // Tests the source height, so this cannot follow a shrink. The image is already reduced, hence
    // curBits instead of bits.
    if (height < H) {
        const HGLOBAL grown =
            ResampleImage(current(), static_cast<uint32_t>(curBits), curWidth, curHeight, W, H);
        if (grown == 0) {
            return ERR_WRITE_SETUP;
        }
        work.ReplaceImage(grown);
        curWidth = W;
        curHeight = H;
        if (!progress.Report(progress.percent + kStepPercent)) {
            return ERR_ABORTED;
        }
    }
    // The last point at which the host can stop with the stream still untouched.
    if (progress.percent < kBeforeWritePercent && !progress.Report(kBeforeWritePercent)) {
        return ERR_ABORTED;
    }
    if (curWidth != W || curHeight != H ||
        !HoldsRows(current(), W, H, static_cast<uint32_t>(curBits))) {
        return ERR_WRITE_SETUP;
    }

    // The file's palette: the reduction's, else the state's own.
    std::array<uint8_t, 3 * 256> palette{};
    std::memcpy(palette.data(), rs->palette, palette.size());
    if (work.palette != 0) {
        // Cleared first, so entries beyond a short palette block are zero; a block over 768 bytes
        // is cut to fit.
        palette.fill(0);
        const void* p = GlobalLock(work.palette);
        const size_t bytes = GlobalSize(work.palette);
        if (p != nullptr) {
            std::memcpy(palette.data(), p, bytes < palette.size() ? bytes : palette.size());
            GlobalUnlock(work.palette);
        }
    }
    HGLOBAL info = 0;
    if (WriteBmpHeader(job, rs->outStream, W, H, curBits, palette.data(), &info) == 0) {
        return ERR_WRITE_SETUP;
    }
    const int32_t rows = WriteBmpRows(job, rs->outStream, current(), W, H,
                                      static_cast<uint32_t>(curBits), order, info);
    // Runs even after a row failure, whose code then takes precedence over this result.
    const int32_t finished = FinishBmpFile(job, rs->outStream, info);
    return rows != 0 ? rows : finished;
}

} // namespace qv
