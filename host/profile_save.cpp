// profile_save.cpp: `--save` as one transaction (SaveSettings), the sweeps of the
// host's scratch files and the texts of file errors, over the platform's files and
// interrupts (save_files.h; save_files_*.cpp, scratch_*.cpp).
//
// The transaction:
//   1. interrupts are held back (POSIX: SIGINT, SIGTERM, SIGHUP blocked; Windows:
//      Ctrl-C ignored);
//   2. the profile file is read whole, and a scratch copy of it is made in its
//      folder (the file a link names, so the copy is on the same file system);
//   3. the writer puts every setting into the copy;
//   4. if the file still holds what was copied, ReplaceFileA puts the copy in its
//      place in one rename, keeping the file's permission bits and owner; if it
//      changed (another program saved meanwhile) the copy is made again, at most
//      three times, so that its change is not lost;
//   5. on any failure the copy is removed and the file is as it was;
//   6. a held SIGINT is dropped (the save is done or undone: there is nothing left
//      for it to stop), the others are let in.
// A process killed during the save leaves at most its scratch copy, which the
// next save, or any profile write in that folder, removes.
#include "host/profile_save.h"

#include <fstream>
#include <sstream>

#include "host/save_files.h"

namespace host {
namespace {

constexpr int kAttempts = 3;

// The whole file; false when it cannot be read.
bool ReadWhole(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return !in.bad();
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

// The user's temporary folder (GetTempPathA); "" when it cannot be had.
std::string TemporaryFolder() {
    char temp[MAX_PATH] = {};
    const DWORD n = GetTempPathA(MAX_PATH, temp);
    return n != 0 && n < MAX_PATH ? std::string(temp) : std::string();
}

// One attempt: "" saved, "changed" the file changed under it, else the reason.
std::string Attempt(const std::string& target, const SettingsWriter& write) {
    std::string before;
    if (!ReadWhole(target, before)) {
        return ReasonText(ReadFailure(target));
    }
    const std::string staging = NewScratchFile(FolderOf(target), "save");
    if (staging.empty()) {
        return ReasonText(ScratchFailure());
    }
    std::string reason;
    const DWORD copied = WriteWhole(staging, before);
    if (copied != ERROR_SUCCESS) {
        reason = ReasonText(copied);
    } else {
        reason = write(staging);
    }
    std::string now;
    if (reason.empty() && (!ReadWhole(target, now) || now != before)) {
        reason = "changed";
    }
    if (reason.empty() &&
        !ReplaceFileA(target.c_str(), staging.c_str(), nullptr, 0, nullptr, nullptr)) {
        reason = ReasonText(GetLastError());
    }
    if (!reason.empty()) {
        DeleteFileA(staging.c_str());
    }
    return reason;
}

} // namespace

std::string SaveSettings(const std::string& file, const SettingsWriter& write) {
    const HeldInterrupts held;
    const std::string target = TargetOf(file);
    std::string reason = "changed";
    for (int attempt = 0; attempt < kAttempts && reason == "changed"; ++attempt) {
        reason = Attempt(target, write);
    }
    if (reason == "changed") {
        reason = "another program kept changing the file";
    }
    return reason.empty() ? std::string()
                          : "the settings could not be saved to " + file + ": " + reason;
}

std::string NewScratchFile(const std::string& folder, const char* owner) {
    const std::string dir = folder.empty() ? TemporaryFolder() : folder;
    return dir.empty() ? std::string() : CreateScratchFile(dir, owner);
}

void SweepTemporaryFolder() {
    const std::string temp = TemporaryFolder();
    if (!temp.empty()) {
        SweepFolder(temp);
    }
}

void SweepProfileFolder(const std::string& file) {
    if (!file.empty()) {
        SweepFolder(FolderOf(TargetOf(file)));
    }
}

std::string ReasonText(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
        return "access is denied (the file or its folder is read-only)";
    case ERROR_DISK_FULL:
        return "the disk is full";
    case ERROR_NOT_ENOUGH_MEMORY:
        return "there is not enough memory";
    case ERROR_FILE_NOT_FOUND:
        return "the file does not exist";
    case ERROR_PATH_NOT_FOUND:
        return "its folder does not exist";
    case ERROR_INVALID_PARAMETER:
        return "the file cannot hold the profile's name or a value as given";
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
        return "the new file cannot be moved into place";
    default:
        return "system error " + std::to_string(error);
    }
}

} // namespace host
