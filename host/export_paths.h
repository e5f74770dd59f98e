// export_paths.h: the source and output of one export as the system sees them: a
// source on standard input spooled to a private file, an output that is not a regular
// file written directly, and the system's reason when either cannot be used.
#pragma once

#include <string>

namespace host {

// How the output is written.
enum class OutputKind {
    kFile,   // a regular file (or a new one): through a temporary file renamed over it
    kDirect, // a pipe, a device, /dev/stdout: opened and written as it is
    kStdout, // "-": standard output
};

// The kind of output path names: "-", a path that exists and is not a regular file or
// a folder, a path under /dev or /proc (on Windows a \\.\ name), else a file.
OutputKind ClassifyOutput(const std::string& path);

// Opens a direct output for writing (truncating a regular file reached through it).
// Returns the descriptor, or -1 with reason set to the system's text.
int OpenDirectOutput(const std::string& path, std::string& reason);

// The system's reason why the output path cannot be written, found by trying what the
// export does (the folder, a file created in it); "" when nothing fails now.
std::string OutputFailureReason(const std::string& path);

// The system's reason why the source cannot be read; "" when it can be opened.
std::string SourceFailureReason(const std::string& path);

// The file the import filter reads for the SOURCE operand given: "-" is standard
// input, and standard input or a given path that is a pipe or a device (a process
// substitution's /dev/fd/N) is copied into a new private scratch file (on POSIX mode
// 0600, w32/scratch.h; on Windows one of the same form in the user's temporary
// folder, scratch_windows.cpp: a killed run's copy is swept by a later run), because the readers
// seek and the source is read twice (its size first). Standard input that is a regular file is read
// in place (/dev/stdin; on Windows by the file's own name when the system tells it); a given path
// that is a regular file, a folder or nothing is left to the import filter. Returns false with
// reason on failure, interrupted true when Ctrl-C came while copying under
// HoldInterrupts (the copy is then removed); spooled says whether path is a copy.
bool PrepareSourceFile(const std::string& given, std::string& path, bool& spooled,
                       std::string& reason, bool& interrupted);

// True when the file's first bytes are a Windows Metafile's (placeable or plain).
bool StartsAsMetafile(const std::string& path);

} // namespace host
