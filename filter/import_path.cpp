// import_path.cpp: the import filter's path, built from this module's own file name.
//
// The sibling keeps this module's folder, a two-character prefix and the tail after
// the base name: QORVU32.FLT -> DASKO32.FLT, ABQORVU32.FLT -> ABDASKO32.FLT.
// Decisions:
// - The whole path, the base name and the stem are upper-cased (ASCII only, so the
//   process locale plays no part); the stand-in resolves paths case-insensitively.
// - Only the first character of the file name is compared with the base name's. A
//   different one carries the file name's first two characters over and skips 7 of
//   them; an equal one skips 5. The counts are fixed, not the base name's length, so
//   QXQORVU32.FLT gives DASKOVU32.FLT.
// - A file name no longer than the skip count adds no tail.
// - A path that would not fit in MAX_PATH - 1 characters is refused rather than cut:
//   a shortened path names another file.
#include <cstring>

#include "filter/filter.h"
#include "setup/text.h"
#include "vornex32/vornex32.h"

namespace qv {
namespace {

constexpr size_t kSkipSameInitial = 5;
constexpr size_t kSkipOtherInitial = 7;

void UpperAscii(char* text) {
    for (; *text != '\0'; ++text) {
        if (*text >= 'a' && *text <= 'z') {
            *text = static_cast<char>(*text - 'a' + 'A');
        }
    }
}

} // namespace

bool BuildImportFilterPath(const char* moduleFile, const char* baseName, const char* stem,
                           char* out) {
    if (out == nullptr) {
        return false;
    }
    out[0] = '\0';
    char file[MAX_PATH];
    char base[MAX_PATH];
    char upperStem[MAX_PATH];
    if (!CopyText(file, moduleFile) || !CopyText(base, baseName) || !CopyText(upperStem, stem)) {
        return false;
    }
    UpperAscii(file);
    UpperAscii(base);
    UpperAscii(upperStem);

    char result[MAX_PATH];
    VxPathDirectory(result, file);
    // The file name gets a whole MAX_PATH buffer: a name may be that long.
    char name[MAX_PATH];
    VxPathFileName(name, file);

    size_t skip = kSkipSameInitial;
    bool fits = true;
    if (name[0] != base[0]) {
        const char prefix[3] = {name[0], name[0] != '\0' ? name[1] : '\0', '\0'};
        fits = AppendText(result, prefix);
        skip = kSkipOtherInitial;
    }
    fits = fits && AppendText(result, upperStem);
    if (std::strlen(name) > skip) {
        fits = fits && AppendText(result, name + skip);
    }
    if (!fits) {
        return false;
    }
    return CopyText(out, MAX_PATH, result);
}

} // namespace qv
