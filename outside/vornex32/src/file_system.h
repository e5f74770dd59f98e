// file_system.h: what the file streams (stream_file.cpp) need of the platform, one
// file per platform (file_system_linux.cpp, file_system_windows.cpp): paths, the
// read target's descriptor, and the write target's temporary file beside its
// destination with its flush, replace and removal. Errors are errno values.
#pragma once

#include <cstdint>
#include <cstdio>

#include "stream.h"

namespace vx {

// The platform's path separator: HostPath turns both '/' and '\' into it.
extern const char kSeparator;

// The destination path names, held by its canonical name (POSIX: the folder through
// realpath, a symbolic link followed to the file it names; Windows: the full path).
// False for a path that names no file (empty, ends in a separator, "." or ".."), or
// one whose folder does not exist.
bool Canonical(const char* path, char (&out)[kPathBytes]);
// Whether two canonical names name the same file (Windows: regardless of case).
bool SamePath(const char* a, const char* b);

// A descriptor open for reading on the regular file host (a host path); -1 when it
// is no such file or cannot be opened.
int OpenReadFile(const char* host);
int64_t ReadFileSize(int fd); // -1 when it cannot be had
// Reads at most count bytes at offset pos; the bytes read, 0 at the end, -1 on error.
int64_t ReadFileAt(int fd, void* buffer, uint32_t count, int64_t pos);
void CloseReadFile(int fd);

// Opens s.file on a new, empty temporary file beside s.destination (its name in
// s.temporary), when a destination that exists may be replaced (a regular file the
// caller may write); false, with nothing left behind, otherwise.
bool OpenTemporary(Stream& s);
bool SeekTemporary(FILE* file, int64_t pos);
// Flushes the temporary file's bytes to the disk: 0, or the error (ENOSPC for a
// full disk).
int SyncTemporary(FILE* file);
// Closes it: 0, or the error.
int CloseTemporary(FILE* file);
// Moves s.temporary over s.destination in one step; false when it could not.
bool ReplaceDestination(const Stream& s);
// Makes the replacement itself durable (POSIX: syncs the destination's folder).
void SyncReplacement(const Stream& s);
void RemoveFile(const char* host);

// A named moment of the write for the tests' signal hook (the stand-in's
// W32TestCheckpoint); nothing on Windows.
void Checkpoint(const char* name);

} // namespace vx
