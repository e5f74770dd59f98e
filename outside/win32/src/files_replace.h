// files_replace.h: the last steps of an atomic file replacement, shared by the
// profile writer (profile_file.cpp) and ReplaceFileA (files_replace.cpp).
#pragma once

#include <sys/stat.h>

#include <string>

namespace w32::files {

// The file a write really replaces: the target of a symbolic link, else path.
std::string WriteTarget(const std::string& path);
// The folder of path ("." without one).
std::string FolderOf(const std::string& path);
// True when an existing file may be replaced: a regular file with a write
// permission bit (a file without any counts as read-only, as the read-only
// attribute does on Windows) that this process may write.
bool Replaceable(const std::string& target, const struct stat& st);
// Replaces target with the file temporary (open as fd, in target's folder): gives it
// the permission bits and, where allowed, the owner of existing (null: a new
// file), syncs it, passes the test checkpoint syncedPoint, renames it over target
// and syncs the folder. Closes fd. Returns 0, or the errno of the failed step, with
// temporary removed and target untouched.
int CommitReplacement(int fd, const std::string& temporary, const std::string& target,
                      const struct stat* existing, const char* syncedPoint);

} // namespace w32::files
