// resample.cpp: nearest-neighbour resampling, each axis on its own.
//
// Shrinking an axis (target at most the source): ratio = source / target in f64;
// target position k < target - 1 takes source position trunc(k * ratio), the last
// target position takes the last source position.
// Growing an axis: ratio = target / source; the source positions are taken from
// the last (m = 1) back to the first (m = source), source position source - m
// filling trunc(m * ratio) - trunc((m - 1) * ratio) target positions, from the last
// target position toward the first. In f64, source * ratio often lands just below
// the target (11 -> 15 gives 14.999...), which would leave the first target row or
// column unfilled: the first source position therefore fills every target position
// still left, and no count reaches past the first target position.
// Positions and counts are 32-bit. A repeated row after its first filled copy is a
// byte copy of it. Pixels move as values at the image's own depth; padding stays 0.
//
// The plain form follows these rules pixel by pixel through GetPixelValue and
// PutPixelValue; ResampleImage computes the same source position for every target
// row and column once and copies whole rows at each depth, and falls back to the
// plain form when its position lists cannot be had.
#include "color/resample.h"

#include <cmath>
#include <cstring>

#include "color/memory.h"
#include "color/pixel.h"
#include "color/rows.h"

using qv::color::Locked;
using qv::color::Owned;

namespace {

uint32_t Trunc(double v) {
    return static_cast<uint32_t>(std::trunc(v));
}

// Calls emit(sourcePosition, targetPosition, firstOfItsGroup) for every target
// position of one axis, in the order of the rules above.
template <typename Emit>
void ForEachPosition(uint32_t src, uint32_t dst, Emit emit) {
    if (dst <= src) {
        const double ratio = static_cast<double>(src) / static_cast<double>(dst);
        for (uint32_t k = 0; k + 1 < dst; ++k) {
            emit(Trunc(static_cast<double>(k) * ratio), k, true);
        }
        emit(src - 1, dst - 1, true);
        return;
    }
    const double ratio = static_cast<double>(dst) / static_cast<double>(src);
    uint32_t left = dst; // target positions not yet filled: 0 .. left - 1
    for (uint32_t m = 1; m <= src && left > 0; ++m) {
        uint32_t reps =
            Trunc(static_cast<double>(m) * ratio) - Trunc(static_cast<double>(m - 1) * ratio);
        if (m == src || reps > left) {
            reps = left;
        }
        for (uint32_t r = 0; r < reps; ++r) {
            emit(src - m, left - 1 - r, r == 0);
        }
        left -= reps;
    }
}

bool Supported(uint32_t bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 24;
}

struct ResampleJob {
    uint32_t srcRowBytes = 0;
    uint32_t dstRowBytes = 0;
    Owned target;
};

bool Start(HGLOBAL image, uint32_t bits, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh,
           ResampleJob* job) {
    if (!Supported(bits) || sw == 0 || sh == 0 || dw == 0 || dh == 0) {
        return false;
    }
    size_t srcBytes = 0;
    size_t dstBytes = 0;
    if (!ImageBytes(sw, sh, bits, &srcBytes) || !ImageBytes(dw, dh, bits, &dstBytes) ||
        image == 0 || GlobalSize(image) < srcBytes) {
        return false;
    }
    ImageRowBytes(sw, bits, &job->srcRowBytes);
    ImageRowBytes(dw, bits, &job->dstRowBytes);
    job->target.reset(qv::color::AllocZeroed(dstBytes)); // bounded: ImageBytes < 4 GiB
    return job->target.get() != 0;
}

// The plain form of a started job.
HGLOBAL ResamplePixels(ResampleJob* job, HGLOBAL image, uint32_t bits, uint32_t sw, uint32_t sh,
                       uint32_t dw, uint32_t dh) {
    Locked src(image);
    Locked dst(job->target.get());
    if (src.get() == nullptr || dst.get() == nullptr) {
        return 0;
    }
    uint32_t filled = 0; // the target row that repeated rows copy
    ForEachPosition(sh, dh, [&](uint32_t sy, uint32_t ty, bool first) {
        uint8_t* out = dst.get() + size_t{ty} * job->dstRowBytes;
        if (!first) {
            std::memcpy(out, dst.get() + size_t{filled} * job->dstRowBytes, job->dstRowBytes);
            return;
        }
        filled = ty;
        ForEachPosition(sw, dw, [&](uint32_t sx, uint32_t tx, bool) {
            const uint32_t v = GetPixelValue(src.get(), job->srcRowBytes, sx, sy, bits);
            PutPixelValue(dst.get(), job->dstRowBytes, tx, ty, bits, v, nullptr, nullptr, 0);
        });
    });
    return job->target.release();
}

} // namespace

HGLOBAL ResampleImage(HGLOBAL image, uint32_t bits, uint32_t srcWidth, uint32_t srcHeight,
                      uint32_t dstWidth, uint32_t dstHeight) {
    return qv::color::ResampleWith(image, bits, srcWidth, srcHeight, dstWidth, dstHeight, true);
}

HGLOBAL qv::color::ResampleWith(HGLOBAL image, uint32_t bits, uint32_t srcWidth, uint32_t srcHeight,
                                uint32_t dstWidth, uint32_t dstHeight, bool fast) {
    ResampleJob job;
    if (!Start(image, bits, srcWidth, srcHeight, dstWidth, dstHeight, &job)) {
        return 0;
    }
    if (!fast) {
        return ResamplePixels(&job, image, bits, srcWidth, srcHeight, dstWidth, dstHeight);
    }
    // Source column of every target column, source row of every target row, and one
    // unpacked source row for 1- and 4-bit pictures: 4 bytes each.
    const size_t words =
        size_t{dstWidth} + dstHeight + (bits < 8 ? srcWidth + size_t{dstWidth} : 0);
    Owned listHandle(qv::color::AllocZeroed(words * sizeof(uint32_t) + 4));
    Locked lists(listHandle.get());
    Locked src(image);
    Locked dst(job.target.get());
    if (lists.get() == nullptr || src.get() == nullptr || dst.get() == nullptr) {
        return ResamplePixels(&job, image, bits, srcWidth, srcHeight, dstWidth, dstHeight);
    }
    uint32_t* column = lists.as<uint32_t>();
    uint32_t* rowOf = column + dstWidth;
    uint32_t* unpacked = rowOf + dstHeight;
    uint32_t* gathered = unpacked + srcWidth;
    ForEachPosition(srcWidth, dstWidth, [&](uint32_t s, uint32_t t, bool) { column[t] = s; });
    ForEachPosition(srcHeight, dstHeight, [&](uint32_t s, uint32_t t, bool) { rowOf[t] = s; });
    for (uint32_t y = 0; y < dstHeight; ++y) {
        uint8_t* out = dst.get() + size_t{y} * job.dstRowBytes;
        if (y > 0 && rowOf[y] == rowOf[y - 1]) {
            std::memcpy(out, out - job.dstRowBytes, job.dstRowBytes);
            continue;
        }
        const uint8_t* in = src.get() + size_t{rowOf[y]} * job.srcRowBytes;
        if (bits == 8) {
            for (uint32_t x = 0; x < dstWidth; ++x) {
                out[x] = in[column[x]];
            }
        } else if (bits == 24) {
            for (uint32_t x = 0; x < dstWidth; ++x) {
                std::memcpy(out + 3 * size_t{x}, in + 3 * size_t{column[x]}, 3);
            }
        } else {
            qv::color::UnpackRow(in, srcWidth, bits, unpacked);
            for (uint32_t x = 0; x < dstWidth; ++x) {
                gathered[x] = unpacked[column[x]];
            }
            qv::color::PackRow(gathered, dstWidth, bits, out);
        }
    }
    return job.target.release();
}
