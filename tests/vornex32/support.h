// support.h: what the support-library tests share: a scratch folder, whole-file
// reads, and a host write callback that collects what it receives.
#pragma once

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "vornex32/vornex32.h"

namespace vxtest {

using Bytes = std::vector<unsigned char>;

// A fresh folder below the system's temporary folder, removed with its contents.
struct TempDir {
    std::string path;
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vxtest-XXXXXX").string();
        path = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    // Names of the folder's entries, sorted: shows a temporary file left behind.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path)) {
            names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

inline Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline Bytes B(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Host side of a callback stream: records every call and the bytes received; the
// call numbered refuseCall (from 0) accepts one byte less than it was given.
struct Collector {
    Bytes bytes;
    std::vector<uint32_t> calls;
    int32_t refuseCall = -1;
};

inline int32_t WINAPI Collect(uintptr_t target, const void* bytes, uint32_t count) {
    auto* c = reinterpret_cast<Collector*>(target);
    auto index = static_cast<int32_t>(c->calls.size());
    c->calls.push_back(count);
    const auto* p = static_cast<const unsigned char*>(bytes);
    c->bytes.insert(c->bytes.end(), p, p + count);
    return index == c->refuseCall ? static_cast<int32_t>(count) - 1 : static_cast<int32_t>(count);
}

inline StreamTarget CallbackTarget(Collector& c) {
    StreamTarget t{};
    t.target = reinterpret_cast<uintptr_t>(&c);
    t.writeProc = Collect;
    return t;
}

// The small write pattern that every target must reproduce: a patch of an earlier
// field, a seek past the end (zero-filled), and a write that overwrites the tail
// and extends it. Returns false when a step's result is wrong; expected gets the
// file's bytes.
inline bool WritePatched(VXSTREAM s, Bytes* expected) {
    const uint32_t zero = 0;
    const uint32_t size = 0x0D0C0B0A;
    bool ok = VxStreamWrite(s, "BM", 2) == 2 && VxWriteDwords(s, &zero, 1) == 1 &&
              VxStreamWrite(s, "payload", 7) == 7 && VxStreamSeek(s, 2, VX_SEEK_SET) == 2 &&
              VxWriteDwords(s, &size, 1) == 1 && VxStreamSeek(s, 0, VX_SEEK_END) == 13 &&
              VxStreamSeek(s, 3, VX_SEEK_CUR) == 16 && VxStreamWrite(s, "Z", 1) == 1 &&
              VxStreamSeek(s, 15, VX_SEEK_SET) == 15 && VxStreamWrite(s, "xyz", 3) == 3;
    *expected = {'B', 'M', 0x0A, 0x0B, 0x0C, 0x0D, 'p', 'a', 'y',
                 'l', 'o', 'a',  'd',  0,    0,    'x', 'y', 'z'};
    return ok;
}

// A long file in odd-sized pieces with two patches: makes every buffer grow many
// times. Returns false when a write or seek fails; expected gets the file's bytes.
inline bool WriteLong(VXSTREAM s, Bytes* expected) {
    constexpr size_t total = 300000;
    Bytes data(total);
    uint32_t x = 12345;
    for (auto& b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<unsigned char>(x >> 16);
    }
    size_t done = 0;
    for (size_t piece = 1; done < total; piece = piece * 7 % 5003 + 1) {
        size_t n = std::min(piece, total - done);
        if (VxStreamWrite(s, data.data() + done, static_cast<uint32_t>(n)) !=
            static_cast<int32_t>(n)) {
            return false;
        }
        done += n;
    }
    const uint16_t patch = 0xBEEF;
    bool ok = VxStreamSeek(s, 1, VX_SEEK_SET) == 1 && VxWriteWords(s, &patch, 1) == 1 &&
              VxStreamSeek(s, 200000, VX_SEEK_SET) == 200000 && VxStreamWrite(s, "!", 1) == 1;
    data[1] = 0xEF;
    data[2] = 0xBE;
    data[200000] = '!';
    *expected = std::move(data);
    return ok;
}

} // namespace vxtest
