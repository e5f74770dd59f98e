// files_resolve.h: path helpers shared by the file and module functions: Win32
// path spelling (both '/' and '\' separate folders), case-insensitive resolution
// of an existing path, the executable's and the current folder.
#pragma once

#include <string>

#include "w32/w32.h"

namespace w32::files {

// name with every '\' turned into '/'.
std::string Slashes(const char* name);
// True when name holds a folder separator ('/' or '\').
bool HasFolder(const char* name);
// ASCII case-insensitive comparison (locale-independent).
bool SameTextNoCase(const std::string& a, const std::string& b);
// The existing file or folder that path names, found component by component as
// Windows does: a component that does not exist as spelled matches an entry of
// its folder that differs only in ASCII case (the first in byte order when there
// are several). "." is dropped and ".." removes the previous component, both
// lexically. A relative path starts at base (the current folder when empty).
// Returns the absolute, normalised path, or false (errno ENOENT or ENOTDIR).
bool Resolve(const std::string& path, const std::string& base, std::string& out);
// The executable's full path and its folder (no trailing separator).
std::string ExecutablePath();
std::string ExecutableFolder();
// The current folder, or "/" when it cannot be read.
std::string CurrentFolder();
// The final component of a path ('/' or '\' separated).
std::string BaseName(const std::string& path);

} // namespace w32::files

namespace w32::files {

// The Win32 error code for an errno value (ENOENT ERROR_FILE_NOT_FOUND, ENOTDIR
// ERROR_PATH_NOT_FOUND, EACCES/EPERM/EROFS ERROR_ACCESS_DENIED, ENOSPC/EDQUOT
// ERROR_DISK_FULL, EEXIST ERROR_FILE_EXISTS, ENAMETOOLONG
// ERROR_FILENAME_EXCED_RANGE, ENOMEM ERROR_NOT_ENOUGH_MEMORY, others
// ERROR_ACCESS_DENIED).
DWORD ErrorFromErrno(int code);

} // namespace w32::files

namespace w32::files {

// Copies text into out[size] the way GetTempPathA and GetWindowsDirectoryA
// report: the length without the NUL when it fits, else (out untouched) the
// size needed including the NUL.
DWORD StoreWithNeededSize(const std::string& text, char* out, DWORD size);

} // namespace w32::files
