// working_copy.cpp: the temporary working copy that the profile dialog edits, and the
// file copy behind it.
//
// Decisions: a copy counts only when every read and write succeeded and the
// destination closed cleanly; the support library's file stream writes beside the
// destination and renames over it only on that clean close, so the destination is
// replaced whole or not at all. The module remembers which working copy was made
// complete (one dialog runs at a time); a commit copies only that one over the real
// file, so a working copy that never got the file's contents cannot empty it. The
// working copy is removed on every commit and discard, whatever happened.
#include "setup/profile_store.h"
#include "setup/text.h"
#include "vornex32/vornex32.h"

#include <cstring>

namespace qv {
namespace {

constexpr uint32_t kCopyBlock = 260; // bytes per read and write

// The working copy whose contents are a complete copy of the real file.
char g_completeCopy[MAX_PATH] = {};

void RemoveFile(const char* path) {
    if (path[0] != '\0') {
        VxStreamOpen(path, nullptr, VX_OPEN_DELETE);
    }
}

void EndWorkingCopy(SetupRecord* record) {
    RemoveFile(record->profilePath);
    if (std::strcmp(g_completeCopy, record->profilePath) == 0) {
        g_completeCopy[0] = '\0';
    }
    CopyText(record->profilePath, record->savedProfilePath);
}

} // namespace

int32_t CopyProfileFile(const char* dest, const char* src) {
    if (dest == nullptr || src == nullptr || dest[0] == '\0' || src[0] == '\0') {
        return 1;
    }
    const VXSTREAM in = VxStreamOpen(src, nullptr, VX_OPEN_READ);
    if (in == 0) {
        return 1;
    }
    bool ok = VxStreamSeek(in, 0, VX_SEEK_END) >= 0;
    const int32_t size = ok ? VxStreamSeek(in, 0, VX_SEEK_CUR) : -1;
    ok = size >= 0 && VxStreamSeek(in, 0, VX_SEEK_SET) == 0;
    if (!ok) {
        VxStreamClose(in);
        return 1;
    }
    const VXSTREAM out = VxStreamOpen(dest, nullptr, VX_OPEN_WRITE);
    if (out == 0) {
        VxStreamClose(in);
        return 1;
    }
    char block[kCopyBlock];
    for (uint32_t left = static_cast<uint32_t>(size); ok && left > 0;) {
        const uint32_t n = left < kCopyBlock ? left : kCopyBlock;
        ok = VxStreamRead(in, block, n) == static_cast<int32_t>(n) &&
             VxStreamWrite(out, block, n) == static_cast<int32_t>(n);
        left -= n;
    }
    // A file that grew while it was copied would be cut: it must end where it did.
    ok = ok && VxStreamRead(in, block, 1) == 0;
    if (ok) {
        ok = VxStreamClose(out) == 0;
    } else {
        VxStreamAbort(out, dest);
    }
    VxStreamClose(in);
    return ok ? 0 : 1;
}

int32_t MakeWorkingCopy(SetupRecord* record) {
    if (record == nullptr) {
        return 1;
    }
    CopyText(record->savedProfilePath, record->profilePath);
    record->profilePath[0] = '\0';
    char tempDir[MAX_PATH] = {};
    const DWORD n = GetTempPathA(MAX_PATH, tempDir);
    if (n == 0 || n >= MAX_PATH || GetTempFileNameA(tempDir, "TMP", 0, record->profilePath) == 0) {
        record->profilePath[0] = '\0';
        return 1;
    }
    if (CopyProfileFile(record->profilePath, record->savedProfilePath) != 0) {
        return 1;
    }
    CopyText(g_completeCopy, record->profilePath);
    return 0;
}

int32_t CommitWorkingCopy(SetupRecord* record) {
    if (record == nullptr) {
        return 1;
    }
    int32_t result = 1;
    if (record->profilePath[0] != '\0' && std::strcmp(g_completeCopy, record->profilePath) == 0) {
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, record->profilePath);
        result = CopyProfileFile(record->savedProfilePath, record->profilePath);
    }
    EndWorkingCopy(record);
    return result;
}

int32_t DiscardWorkingCopy(SetupRecord* record) {
    if (record == nullptr) {
        return 1;
    }
    EndWorkingCopy(record);
    return 0;
}

} // namespace qv
