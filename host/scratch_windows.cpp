// scratch_windows.cpp: the host's scratch files on Windows (the saved profile's copy,
// the private profile copy, the standard-input copy) are the support library's
// (vornex32/scratch.h: FOLDER\.qv-OWNER-HOST-PID-START-N.tmp, swept by process), the
// same files as its output streams' scratch files, so one sweep serves both.
#include "host/save_files.h"
#include "vornex32/scratch.h"

namespace host {

std::string CreateScratchFile(const std::string& folder, const char* owner) {
    char path[MAX_PATH] = {};
    const HANDLE h = VxCreateScratchFile(folder.c_str(), owner, path, MAX_PATH);
    if (h == INVALID_HANDLE_VALUE) {
        return {};
    }
    CloseHandle(h);
    return path;
}

DWORD ScratchFailure() {
    return GetLastError() == ERROR_DISK_FULL ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
}

void SweepFolder(const std::string& folder) {
    VxSweepScratchFiles(folder.c_str());
}

} // namespace host
