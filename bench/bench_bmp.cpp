// bench_bmp.cpp: the BMP encoder's kernels on a real photograph: 24-bit rows with
// the red/blue swap (the swap alone, and the whole file written into a memory
// stream), RLE8 encoding of its 256-colour form and RLE4 encoding of its 16-colour
// form, each beside its plain form. Every figure is also given as a ratio to one
// memcpy of the same bytes measured in the same run (x_memcpy).
//
// Run: build-dir/out/bench_bmp (QORVU_CORPUS selects the corpus folder).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "base/size_math.h"
#include "bench_support.h"
#include "bmp/bmp_header.h"
#include "bmp/rle.h"
#include "bmp/row_writer.h"
#include "color/color.h"
#include "oracles/oracles.h"
#include "vornex32/vornex32.h"

namespace {

// The photograph at one depth: rows bottom first, as the encoder takes them.
struct Rows {
    uint32_t width = 0, height = 0, bits = 0, rowBytes = 0;
    std::vector<uint8_t> bytes;
    double memcpySeconds = 0;
};

struct Photo {
    Rows rgb, indexed8, indexed4;
};

Rows FromBlock(HGLOBAL block, uint32_t width, uint32_t height, uint32_t bits) {
    Rows r;
    r.width = width;
    r.height = height;
    r.bits = bits;
    qv::RowBytes(width, bits, &r.rowBytes);
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    r.bytes.assign(p, p + size_t{r.rowBytes} * height);
    GlobalUnlock(block);
    r.memcpySeconds = qv::bench::MemcpySeconds(r.bytes.size());
    return r;
}

const Photo& ThePhoto() {
    static Photo photo = [] {
        Photo p;
        qv::bench::Picture decoded;
        const std::string path = qv::bench::BenchPhotoPath();
        if (path.empty() || !qv::bench::LoadJpeg(path, &decoded)) {
            return p;
        }
        HGLOBAL image = GlobalAlloc(GHND, decoded.rows.size());
        std::memcpy(GlobalLock(image), decoded.rows.data(), decoded.rows.size());
        GlobalUnlock(image);
        p.rgb = FromBlock(image, decoded.width, decoded.height, 24);
        for (const int16_t bits : {int16_t{8}, int16_t{4}}) {
            HGLOBAL palette = 0;
            HGLOBAL reduced =
                ReduceColors(image, decoded.width, decoded.height, 24, bits, &palette);
            (bits == 8 ? p.indexed8 : p.indexed4) =
                FromBlock(reduced, decoded.width, decoded.height, static_cast<uint32_t>(bits));
            GlobalFree(reduced);
            GlobalFree(palette);
        }
        GlobalFree(image);
        return p;
    }();
    return photo;
}

// Runs body once per iteration, timing it, and reports the mean time per iteration
// as a multiple of the memcpy of the same bytes.
template <typename Body>
void Timed(benchmark::State& state, const Rows& rows, Body body) {
    if (rows.bytes.empty()) {
        state.SkipWithError("benchmark photograph not found (QORVU_CORPUS)");
        return;
    }
    double seconds = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        body();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++runs;
    }
    state.SetBytesProcessed(runs * static_cast<int64_t>(rows.bytes.size()));
    state.counters["x_memcpy"] = seconds / static_cast<double>(runs) / rows.memcpySeconds;
    state.counters["memcpy_ms"] = rows.memcpySeconds * 1e3;
}

void BM_Swap24(benchmark::State& state, bool plain) {
    const Rows& src = ThePhoto().rgb;
    std::vector<uint8_t> rows = src.bytes;
    Timed(state, src, [&] {
        for (uint32_t y = 0; y < src.height; ++y) {
            uint8_t* row = rows.data() + size_t{y} * src.rowBytes;
            plain ? qv::SwapRedBlueReference(row, src.width) : qv::SwapRedBlue(row, src.width);
        }
        benchmark::DoNotOptimize(rows.data());
    });
}

// A whole 24-bit file: header, swapped rows, completion, into a memory block that
// already has the file's size (so the figure is the encoder's, not the growth's).
void BM_WriteFile24(benchmark::State& state) {
    const Rows& src = ThePhoto().rgb;
    qv::BmpJob job{};
    job.colorFormat = qv::kFormat24;
    job.fileType = qv::kFileWin3;
    HGLOBAL pixels = GlobalAlloc(GHND, src.bytes.size() + 1);
    if (!src.bytes.empty()) {
        std::memcpy(GlobalLock(pixels), src.bytes.data(), src.bytes.size());
        GlobalUnlock(pixels);
    }
    HGLOBAL block = GlobalAlloc(GHND, src.bytes.size() + 64);
    void* address = GlobalLock(block);
    Timed(state, src, [&] {
        StreamTarget t{};
        t.target = reinterpret_cast<uintptr_t>(&address);
        t.growBy = 1 << 20;
        const VXSTREAM stream = VxStreamOpen(nullptr, &t, VX_OPEN_WRITE);
        HGLOBAL info = 0;
        qv::WriteBmpHeader(&job, stream, src.width, src.height, 24, nullptr, &info);
        qv::WriteBmpRows(&job, stream, pixels, src.width, src.height, 24, 1, info);
        qv::FinishBmpFile(&job, stream, info);
        VxStreamAbort(stream, nullptr); // keeps the block at its size for the next run
    });
    GlobalUnlock(GlobalHandle(address));
    GlobalFree(GlobalHandle(address));
    GlobalFree(pixels);
}

void BM_Rle(benchmark::State& state, bool rle4, bool plain) {
    const Rows& src = rle4 ? ThePhoto().indexed4 : ThePhoto().indexed8;
    std::vector<uint8_t> out(2 * size_t{src.rowBytes} + 64);
    uint64_t produced = 0;
    Timed(state, src, [&] {
        produced = 0;
        for (uint32_t y = 0; y < src.height; ++y) {
            const uint8_t* row = src.bytes.data() + size_t{y} * src.rowBytes;
            uint32_t n = 0;
            if (rle4) {
                n = plain ? qv::EncodeRle4RowReference(src.width, row, out.data())
                          : qv::EncodeRle4Row(src.width, row, out.data());
            } else {
                n = plain ? qv::EncodeRle8RowReference(src.width, row, out.data())
                          : qv::EncodeRle8Row(src.width, row, out.data());
            }
            produced += n;
            benchmark::DoNotOptimize(out.data());
        }
    });
    state.counters["x_size"] = static_cast<double>(produced) /
                               static_cast<double>(src.bytes.empty() ? 1 : src.bytes.size());
}

BENCHMARK_CAPTURE(BM_Swap24, fast, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Swap24, plain, true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFile24)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rle, rle8_fast, false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rle, rle8_plain, false, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rle, rle4_fast, true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Rle, rle4_plain, true, true)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
