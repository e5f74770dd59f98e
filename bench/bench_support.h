// bench_support.h: shared helpers of the benchmarks (and of tests that need real
// photographs): the corpus folder, a JPEG loader into the encoder's 24-bit row
// layout, and the machine's memcpy bandwidth measured in the running process, so
// that every figure can be given as a ratio.
//
// Header-only; the including target links libjpeg (-ljpeg).
#pragma once

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace qv::bench {

// The corpus folder: $QORVU_CORPUS, else /work/shared/corpus; "" when neither exists.
inline std::string CorpusDir() {
    const char* env = std::getenv("QORVU_CORPUS");
    for (const char* dir : {env, "/work/shared/corpus"}) {
        if (dir == nullptr || *dir == '\0') {
            continue;
        }
        const std::string manifest = std::string(dir) + "/MANIFEST.txt";
        if (std::FILE* f = std::fopen(manifest.c_str(), "rb")) {
            std::fclose(f);
            return dir;
        }
    }
    return "";
}

// A decoded picture in the row layout of the encoder: rows of rowBytes bytes,
// bottom row first, pixels red, green, blue.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t rowBytes = 0;
    std::vector<uint8_t> rows;
};

namespace detail {
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};
[[noreturn]] inline void OnJpegError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}
} // namespace detail

// Decodes a JPEG file, optionally scaled down by 1/scale (1, 2, 4 or 8) in the
// decoder. Returns false when the file cannot be read or decoded.
inline bool LoadJpeg(const std::string& path, Picture* out, unsigned scale = 1) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        return false;
    }
    jpeg_decompress_struct info{};
    detail::JpegError err{};
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = detail::OnJpegError;
    std::vector<uint8_t> line;
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&info);
        std::fclose(f);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    info.scale_num = 1;
    info.scale_denom = scale;
    jpeg_start_decompress(&info);
    out->width = info.output_width;
    out->height = info.output_height;
    out->rowBytes = (out->width * 3 + 3) & ~3u;
    out->rows.assign(size_t{out->rowBytes} * out->height, 0);
    line.resize(size_t{out->width} * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = line.data();
        const uint32_t y = info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
        // File order is top row first; the encoder's buffers start at the bottom.
        std::memcpy(out->rows.data() + size_t{out->height - 1 - y} * out->rowBytes, line.data(),
                    line.size());
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return true;
}

// The benchmark photograph: the largest photograph of the corpus (2725 x 2225).
inline std::string BenchPhotoPath() {
    const std::string dir = CorpusDir();
    return dir.empty() ? "" : dir + "/photos/jpeg/sharp_2569067123_aca715a2ee_o.jpg";
}

// Seconds of one memcpy of `bytes` bytes, the best of several runs (buffers warm).
inline double MemcpySeconds(size_t bytes) {
    std::vector<uint8_t> a(bytes, 1);
    std::vector<uint8_t> b(bytes, 0);
    double best = 1e9;
    for (int i = 0; i < 9; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(b.data(), a.data(), bytes);
        const auto t1 = std::chrono::steady_clock::now();
        asm volatile("" : : "r"(b.data()) : "memory");
        best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    }
    return best;
}

// Resets the peak resident memory to the current resident memory (Linux: writes 5
// to /proc/self/clear_refs). Returns false when that is not possible.
inline bool ResetPeakResident() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// Current resident memory of the process, in bytes (Linux: VmRSS).
inline size_t ResidentBytes(const char* field = "VmRSS:") {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) {
        return 0;
    }
    char line[256];
    size_t kb = 0;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, field, n) == 0) {
            kb = std::strtoull(line + n, nullptr, 10);
        }
    }
    std::fclose(f);
    return kb * 1024;
}

// Peak resident memory of the process so far, in bytes (Linux: VmHWM).
inline size_t PeakResidentBytes() {
    return ResidentBytes("VmHWM:");
}

} // namespace qv::bench
