// scratch_linux.cpp: the host's scratch files on POSIX are the stand-in's
// (w32/scratch.h: FOLDER/.qv-OWNER-HOST-PID-START-N.tmp, swept by process).
#include <unistd.h>

#include <cerrno>

#include "host/save_files.h"
#include "w32/scratch.h"

namespace host {

std::string CreateScratchFile(const std::string& folder, const char* owner) {
    std::string dir = folder;
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) {
        dir.pop_back();
    }
    char path[MAX_PATH] = {};
    const int fd = W32CreateScratchFile(dir.c_str(), owner, 0600, path, MAX_PATH);
    if (fd < 0) {
        return {};
    }
    close(fd);
    return path;
}

DWORD ScratchFailure() {
    return errno == ENOSPC ? ERROR_DISK_FULL : ERROR_ACCESS_DENIED;
}

void SweepFolder(const std::string& folder) {
    W32SweepScratchFiles(folder.c_str());
}

} // namespace host
