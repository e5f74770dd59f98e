// metafile_head.cpp: StartsAsMetafile, from the file's first six bytes.
#include <cstdint>
#include <cstdio>

#include "host/export_paths.h"

namespace host {

bool StartsAsMetafile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    uint8_t head[6] = {};
    const size_t n = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (n < sizeof head) {
        return false;
    }
    // The placeable header's key, or a plain header: type 1 or 2, nine 16-bit words.
    const bool placeable = head[0] == 0xD7 && head[1] == 0xCD && head[2] == 0xC6 && head[3] == 0x9A;
    const bool plain = (head[0] == 1 || head[0] == 2) && head[1] == 0 && head[2] == 9 &&
                       head[3] == 0 && head[4] == 0 && (head[5] == 1 || head[5] == 3);
    return placeable || plain;
}

} // namespace host
