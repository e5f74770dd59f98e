// reader_test_util.h: helpers for the picture-reader tests: the corpus folder, our
// decoding of a whole picture expanded to RGB, Pillow's decoding for comparison,
// and a scratch folder.
#ifndef TESTS_DASKO_READ_READER_TEST_UTIL_H
#define TESTS_DASKO_READ_READER_TEST_UTIL_H

#include "reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dasko_test {

namespace fs = std::filesystem;

// The corpus folder, or "" when it is absent.
inline std::string CorpusDir() {
    const char* env = std::getenv("QORVU_CORPUS");
    std::string dir = env != nullptr && *env != '\0' ? env : "/work/shared/corpus";
    return fs::is_directory(dir) ? dir : std::string();
}

// Every regular file below dir/sub, sorted (no recursion unless asked).
inline std::vector<std::string> FilesIn(const std::string& dir, bool recursive = false) {
    std::vector<std::string> out;
    if (!fs::is_directory(dir)) {
        return out;
    }
    if (recursive) {
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            if (e.is_regular_file()) {
                out.push_back(e.path().string());
            }
        }
    } else {
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.is_regular_file()) {
                out.push_back(e.path().string());
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A fresh scratch folder below the system's temporary folder, removed by its owner.
struct ScratchDir {
    fs::path path;
    ScratchDir() {
        std::string tmpl = (fs::temp_directory_path() / "dasko_read_XXXXXX").string();
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back('\0');
        char* made = mkdtemp(buf.data());
        path = made != nullptr ? fs::path(made) : fs::path();
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

inline void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A picture as our reader delivers it, plus its pixels expanded through the palette.
struct Decoded {
    DaskoResult result = DASKO_ERR_ARGUMENT;
    std::string message;
    DaskoPictureInfo info{};
    std::vector<uint8_t> rows; // as delivered, height * rowBytes
    std::vector<uint8_t> rgb;  // width * height * 3
};

// Reads the whole picture, `band` rows a call; with `upright`, in display order
// (DaskoOrient).
inline Decoded DecodeFile(const std::string& path, uint32_t band = 7,
                          const DaskoLimits* limits = nullptr, bool upright = false) {
    Decoded d;
    DaskoReader* reader = nullptr;
    d.result = DaskoOpenFile(path.c_str(), limits, &reader, &d.info);
    if (d.result != DASKO_OK) {
        d.message = d.info.detail;
        return d;
    }
    if (upright && (d.result = DaskoOrient(reader, &d.info)) != DASKO_OK) {
        d.message = DaskoReaderMessage(reader);
        DaskoClose(reader);
        return d;
    }
    const size_t rowBytes = d.info.rowBytes;
    d.rows.assign(rowBytes * d.info.height, 0);
    for (uint32_t y = 0; y < d.info.height;) {
        uint32_t got = 0;
        d.result = DaskoReadRows(reader, d.rows.data() + y * rowBytes, rowBytes, band, &got);
        if (d.result != DASKO_OK) {
            d.message = DaskoReaderMessage(reader);
            break;
        }
        y += got;
    }
    DaskoClose(reader);
    if (d.result != DASKO_OK) {
        return d;
    }
    const size_t pixels = size_t{d.info.width} * d.info.height;
    d.rgb.resize(pixels * 3);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* src =
            d.info.rowKind == DASKO_ROWS_RGB24 ? &d.rows[i * 3] : &d.info.palette[3 * d.rows[i]];
        d.rgb[3 * i] = src[0];
        d.rgb[3 * i + 1] = src[1];
        d.rgb[3 * i + 2] = src[2];
    }
    return d;
}

// Pillow's decoding of one file (see pillow_decode.py).
struct Reference {
    bool ok = false;
    std::string error;
    uint32_t width = 0, height = 0;
    bool indexed = false;
    uint32_t box[4] = {}; // x0, y0, x1, y1 of the first frame
    std::vector<uint8_t> rgb, indices;
};

// Decodes every file with Pillow in one run of the helper; with `upright`, each
// turned as its EXIF orientation says.
inline std::vector<Reference> PillowDecode(const std::vector<std::string>& files,
                                           bool upright = false) {
    std::vector<Reference> refs(files.size());
    ScratchDir dir;
    std::string cmd = "/usr/bin/python3 '" QORVU_SOURCE_DIR "/tests/dasko_read/pillow_decode.py' " +
                      std::string(upright ? "--upright '" : "'") + dir.path.string() + "'";
    for (const auto& f : files) {
        cmd += " '" + f + "'";
    }
    if (std::system(cmd.c_str()) != 0) {
        return refs;
    }
    for (size_t n = 0; n < files.size(); ++n) {
        Reference& ref = refs[n];
        fs::path raw = dir.path / (std::to_string(n) + ".raw");
        if (!fs::exists(raw)) {
            ref.error = ReadFile(dir.path / (std::to_string(n) + ".err"));
            continue;
        }
        std::string bytes = ReadFile(raw);
        constexpr size_t kHead = 28;
        if (bytes.size() < kHead) {
            continue;
        }
        uint32_t head[7];
        std::memcpy(head, bytes.data(), kHead);
        ref.width = head[0];
        ref.height = head[1];
        ref.indexed = head[2] != 0;
        std::memcpy(ref.box, head + 3, sizeof ref.box);
        const size_t pixels = size_t{ref.width} * ref.height;
        if (bytes.size() != kHead + pixels * 3 + (ref.indexed ? pixels : 0)) {
            continue;
        }
        const auto rgbEnd = bytes.begin() + static_cast<long>(kHead + pixels * 3);
        ref.rgb.assign(bytes.begin() + kHead, rgbEnd);
        if (ref.indexed) {
            ref.indices.assign(rgbEnd, bytes.end());
        }
        ref.ok = true;
    }
    return refs;
}

// The largest channel difference between our RGB and Pillow's, and where the first
// difference above `tolerance` lies (x, y), or -1 when there is none.
struct Difference {
    int largest = 0;
    long firstX = -1, firstY = -1;
    size_t count = 0; // channels differing by more than the tolerance
};

inline Difference Compare(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& theirs,
                          uint32_t width, int tolerance) {
    Difference d;
    for (size_t i = 0; i < ours.size() && i < theirs.size(); ++i) {
        int diff = std::abs(int{ours[i]} - int{theirs[i]});
        d.largest = std::max(d.largest, diff);
        if (diff > tolerance) {
            if (d.count++ == 0) {
                d.firstX = static_cast<long>(i / 3 % width);
                d.firstY = static_cast<long>(i / 3 / width);
            }
        }
    }
    return d;
}

// Little-endian bytes of v.
inline std::string Le(uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) {
        s.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    }
    return s;
}

// A GIF of a w x h screen with a global colour map of 2^n entries (map holds 3 * 2^n
// bytes, n = 1..8) and the given records.
inline std::string Gif(uint32_t w, uint32_t h, const std::string& map, const std::string& records) {
    int bits = 1;
    while ((3u << bits) < map.size()) {
        ++bits;
    }
    return "GIF89a" + Le(w, 2) + Le(h, 2) + Le(0x80u | static_cast<uint32_t>(bits - 1), 1) +
           std::string("\0\0", 2) + map + records + ";";
}

inline const std::string kBlackWhite("\0\0\0\xFF\xFF\xFF", 6);

// An image descriptor at (0, 0) of w x h with LZW data (code size 8) for the four
// pixels 0 1 1 0.
inline std::string GifImage(uint32_t w, uint32_t h) {
    return std::string(",")
        .append(Le(0, 2))
        .append(Le(0, 2))
        .append(Le(w, 2))
        .append(Le(h, 2))
        .append("\0\x08\x07\x00\x01\x04\x08\x00\x20\x20\x00", 11);
}

// A graphic control extension naming a transparent index.
inline std::string GifTransparent(uint32_t index) {
    return std::string("\x21\xF9\x04\x01\0\0", 6) + Le(index, 1) + std::string(1, '\0');
}

} // namespace dasko_test

#endif // TESTS_DASKO_READ_READER_TEST_UTIL_H
