// save_files_windows.cpp: the Windows side of `--save` (save_files.h): Ctrl-C ignored
// through SetConsoleCtrlHandler(NULL, TRUE), full paths, whole-file writes with
// WriteFile.
#include "host/save_files.h"

namespace host {

// Switches Ctrl-C off for the life of a HeldInterrupts object, and supplies the path and write
// steps of a save. State is empty because its existence alone records that the switch succeeded,
// and the destructor turns Ctrl-C back on only then. Win32 failures are reduced to the few codes
// that callers expect.
struct HeldInterrupts::State {};

HeldInterrupts::HeldInterrupts() {
    if (SetConsoleCtrlHandler(nullptr, TRUE) != 0) {
        state_ = std::make_unique<State>();
    }
}

HeldInterrupts::~HeldInterrupts() {
    if (state_) {
        SetConsoleCtrlHandler(nullptr, FALSE);
    }
}

std::string TargetOf(const std::string& path) {
    char full[MAX_PATH] = {};
    // When the buffer is too small, n is the size needed, so a long path is returned as given.
    const DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return n > 0 && n < MAX_PATH ? std::string(full) : path;
}

DWORD ReadFailure(const std::string& path) {
    // Queries the file afresh, so the result does not depend on the last error code.
    return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES ? ERROR_FILE_NOT_FOUND
                                                                       : ERROR_ACCESS_DENIED;
}

DWORD WriteWhole(const std::string& path, const std::string& bytes) {
    const auto failure = [](DWORD error) {
        return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ERROR_DISK_FULL
                                                                           : ERROR_ACCESS_DENIED;
    };
    // Share mode 0 keeps other opens out during the write; TRUNCATE_EXISTING fails if the file is
    // missing.
    const HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return failure(GetLastError());
    }
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        const size_t left = bytes.size() - done;
        // Chunks of at most 1 MiB fit a DWORD: 2.5 MiB goes out as 1, 1 and 0.5.
        const DWORD chunk = left > 0x100000 ? 0x100000 : static_cast<DWORD>(left);
        DWORD written = 0;
        ok = WriteFile(h, bytes.data() + done, chunk, &written, nullptr) != 0 && written != 0;
        done += written;
    }
    // Read before CloseHandle, which may overwrite it.
    const DWORD error = GetLastError();
    ok = CloseHandle(h) != 0 && ok;
    return ok ? ERROR_SUCCESS : failure(error);
}

} // namespace host
