// profile_save.h: `--save` as one transaction on the profile file, and the host's
// scratch files.
#pragma once

#include <functional>
#include <string>

#include "w32/w32.h"

namespace host {

// Writes the settings to be saved into staging, a complete copy of the profile
// file; returns "" or the reason it could not.
using SettingsWriter = std::function<std::string(const std::string& staging)>;

// Saves into file as one atomic replacement: a copy of the file beside it gets
// every setting (through write), and replaces the file only when all of them were
// written and the file has not changed meanwhile; otherwise the file keeps every
// byte. An interrupt (SIGINT) during the save waits until the replacement has
// happened or been rolled back, and is then ignored: the command's work is either
// done or undone by then. Returns "", or the message "the settings could not be
// saved to FILE: REASON".
std::string SaveSettings(const std::string& file, const SettingsWriter& write);

// A new, empty scratch file (w32/scratch.h) of the given owner in folder ("": the
// temporary folder); removes the stale ones of that folder first. "" on failure.
std::string NewScratchFile(const std::string& folder, const char* owner);

// Removes the stale scratch files of the temporary folder (those of killed runs).
void SweepTemporaryFolder();

// Removes the stale scratch files beside the profile file (those of killed saves).
void SweepProfileFolder(const std::string& file);

// The text of a Win32 error code from a failed file or profile call.
std::string ReasonText(DWORD error);

} // namespace host
