// paths.cpp: VxPathDirectory and VxPathFileName: a path split into its folder
// part and its file name.
//
// Both '/' and '\' separate folders. A leading drive ("C:") belongs to the folder
// part, so "C:NAME.EXT" splits into "C:" and "NAME.EXT" and appending a file name
// to the folder part still names a file in the same place. The output buffers
// hold MAX_PATH characters: at most MAX_PATH - 1 are copied and a NUL always ends
// them; a null path gives an empty result, a null buffer is left alone.
#include <cstring>

#include "vornex32/vornex32.h"

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Length of the folder part: through the last separator, else the drive, else 0.
size_t FolderLength(const char* path) {
    size_t folder = 0;
    for (size_t i = 0; path[i] != '\0'; ++i) {
        if (IsSeparator(path[i])) {
            folder = i + 1;
        }
    }
    if (folder == 0 && IsAsciiLetter(path[0]) && path[1] == ':') {
        folder = 2;
    }
    return folder;
}

void CopyCut(char* out, const char* from, size_t length) {
    size_t n = length < MAX_PATH - 1 ? length : MAX_PATH - 1;
    std::memcpy(out, from, n);
    out[n] = '\0';
}

} // namespace

extern "C" {

VX_EXPORT void VxPathDirectory(LPSTR out, LPCSTR path) {
    if (out == nullptr) {
        return;
    }
    out[0] = '\0';
    if (path != nullptr) {
        CopyCut(out, path, FolderLength(path));
    }
}

VX_EXPORT void VxPathFileName(LPSTR out, LPCSTR path) {
    if (out == nullptr) {
        return;
    }
    out[0] = '\0';
    if (path != nullptr) {
        const char* name = path + FolderLength(path);
        CopyCut(out, name, std::strlen(name));
    }
}

} // extern "C"
