// save_files.h: what `--save` (profile_save.cpp) needs of the platform: holding the
// interrupts back, the file a replacement really replaces, whole-file writes and the
// Win32 codes of their failures; and the platform's scratch files (scratch_*.cpp).
#pragma once

#include <memory>
#include <string>

#include "platform/win32.h"

namespace host {

// Holds the interrupts back while it lives (POSIX: SIGINT, SIGTERM, SIGHUP blocked;
// Windows: Ctrl-C ignored); at its end a held SIGINT is dropped and the rest let in.
class HeldInterrupts {
  public:
    HeldInterrupts();
    ~HeldInterrupts();
    HeldInterrupts(const HeldInterrupts&) = delete;
    HeldInterrupts& operator=(const HeldInterrupts&) = delete;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The file that a replacement of path really replaces (POSIX: a link's target;
// Windows: the full path).
std::string TargetOf(const std::string& path);

// Why path could not be read, called right after the failed read:
// ERROR_FILE_NOT_FOUND or ERROR_ACCESS_DENIED.
DWORD ReadFailure(const std::string& path);

// Writes bytes over the existing file path: ERROR_SUCCESS, or ERROR_DISK_FULL or
// ERROR_ACCESS_DENIED for why it could not.
DWORD WriteWhole(const std::string& path, const std::string& bytes);

// A new, empty scratch file of the given owner in folder, which it sweeps first
// unless this process already did; "" on failure.
std::string CreateScratchFile(const std::string& folder, const char* owner);

// Why CreateScratchFile failed, called right after it: ERROR_DISK_FULL or
// ERROR_ACCESS_DENIED.
DWORD ScratchFailure();

// Removes the stale scratch files of folder (those of ended processes).
void SweepFolder(const std::string& folder);

} // namespace host
