// bench_color.cpp: the colour reduction kernels on a real photograph: 24 -> 8
// (median cut and mapping), 24 -> 4 dithered, 24 -> 1 dithered, and the
// nearest-neighbour shrink to 50 %. Every figure is also given as a ratio to one
// memcpy of the 24-bit picture measured in the same run (x_memcpy), with the peak
// memory of one conversion relative to the 24-bit picture (x_picture_memory).
//
// Run: build-dir/out/bench_color (QORVU_CORPUS selects the corpus folder).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>

#include "bench_support.h"
#include "color/color.h"
#include "w32/w32.h"

namespace {

struct BenchPicture {
    HGLOBAL image = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    size_t bytes = 0;
    double memcpySeconds = 0;
};

const BenchPicture& Picture() {
    static BenchPicture p = [] {
        BenchPicture b;
        qv::bench::Picture decoded;
        const std::string path = qv::bench::BenchPhotoPath();
        if (path.empty() || !qv::bench::LoadJpeg(path, &decoded)) {
            return b;
        }
        b.width = decoded.width;
        b.height = decoded.height;
        b.bytes = decoded.rows.size();
        b.image = GlobalAlloc(GHND, b.bytes);
        std::memcpy(GlobalLock(b.image), decoded.rows.data(), b.bytes);
        GlobalUnlock(b.image);
        b.memcpySeconds = qv::bench::MemcpySeconds(b.bytes);
        return b;
    }();
    return p;
}

using Kernel = HGLOBAL (*)(const BenchPicture& p, HGLOBAL* palette);

HGLOBAL To8(const BenchPicture& p, HGLOBAL* palette) {
    return ReduceColors(p.image, p.width, p.height, 24, 8, palette);
}
HGLOBAL To4(const BenchPicture& p, HGLOBAL* palette) {
    return ReduceColors(p.image, p.width, p.height, 24, 4, palette);
}
HGLOBAL To1(const BenchPicture& p, HGLOBAL* palette) {
    return ReduceColors(p.image, p.width, p.height, 24, 1, palette);
}
HGLOBAL Shrink(const BenchPicture& p, HGLOBAL* palette) {
    *palette = 0;
    return ResampleImage(p.image, 24, p.width, p.height, p.width / 2, p.height / 2);
}

// Peak resident memory of one run of the kernel, the source picture included, as a
// multiple of the 24-bit picture.
double PeakMemoryRatio(const BenchPicture& p, Kernel kernel) {
    malloc_trim(0); // hand freed blocks back, so that the run's own pages are counted
    const size_t before = qv::bench::ResidentBytes();
    if (!qv::bench::ResetPeakResident()) {
        return 0;
    }
    HGLOBAL palette = 0;
    HGLOBAL out = kernel(p, &palette);
    const size_t peak = qv::bench::PeakResidentBytes();
    GlobalFree(out);
    GlobalFree(palette);
    const double extra = peak > before ? static_cast<double>(peak - before) : 0.0;
    return (static_cast<double>(p.bytes) + extra) / static_cast<double>(p.bytes);
}

void Run(benchmark::State& state, Kernel kernel) {
    const BenchPicture& p = Picture();
    if (p.image == 0) {
        state.SkipWithError("benchmark photograph not found (QORVU_CORPUS)");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        HGLOBAL palette = 0;
        const auto t0 = std::chrono::steady_clock::now();
        HGLOBAL out = kernel(p, &palette);
        const auto t1 = std::chrono::steady_clock::now();
        seconds += std::chrono::duration<double>(t1 - t0).count();
        benchmark::DoNotOptimize(out);
        GlobalFree(out);
        GlobalFree(palette);
    }
    const double perRun = seconds / static_cast<double>(state.iterations());
    state.counters["x_memcpy"] = perRun / p.memcpySeconds;
    state.counters["memcpy_ms"] = p.memcpySeconds * 1e3;
    state.counters["megapixels"] = static_cast<double>(p.width) * p.height / 1e6;
    state.counters["ms_per_12MP"] = perRun * 1e3 * 12e6 / (static_cast<double>(p.width) * p.height);
    state.counters["x_picture_memory"] = PeakMemoryRatio(p, kernel);
}

void BM_Memcpy24(benchmark::State& state) {
    const BenchPicture& p = Picture();
    if (p.image == 0) {
        state.SkipWithError("benchmark photograph not found (QORVU_CORPUS)");
        return;
    }
    std::vector<uint8_t> a(p.bytes, 1), b(p.bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes));
    state.counters["memcpy_ms"] = p.memcpySeconds * 1e3;
}

void BM_Reduce24To8(benchmark::State& state) {
    Run(state, To8);
}
void BM_Reduce24To4Dithered(benchmark::State& state) {
    Run(state, To4);
}
void BM_Reduce24To1Dithered(benchmark::State& state) {
    Run(state, To1);
}
void BM_Shrink24Half(benchmark::State& state) {
    Run(state, Shrink);
}

} // namespace

BENCHMARK(BM_Memcpy24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reduce24To8)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Reduce24To4Dithered)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Reduce24To1Dithered)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Shrink24Half)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK_MAIN();
