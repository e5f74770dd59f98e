// profile.h: the private-profile (INI) files behind GetPrivateProfileStringA and its
// relatives: the line scanner (profile_parse.cpp), the file's path, bounded reading
// and atomic replacement (profile_file.cpp). The exported functions live in
// profile_lookup.cpp (reading) and profile_write.cpp (writing).
//
// File model. A file is a sequence of lines ended by LF or CRLF (the last one may
// lack its end). A UTF-8 byte-order mark at the start is skipped for reading and
// kept in every rewrite. Each line is one of:
//   - a section header: first non-blank character '[' and a ']' later on the line;
//     the name is the trimmed text between '[' and the first ']';
//   - a comment: first non-blank character ';';
//   - a blank line;
//   - a '[' line without ']': kept, but neither a header nor a key;
//   - a key line, everything else: the key is the trimmed text before the first
//     '=' (the whole trimmed line when there is none, with an empty value), the
//     value the trimmed text after it.
// Key lines before the first header belong to no section and cannot be reached.
// Names match ASCII case-insensitively; the first matching section and, within
// it, the first matching key are the ones read and written. Blanks are space, tab,
// CR, VT and FF. NUL bytes are ordinary bytes of a line: a name holding one never
// matches a caller's name, and a value is cut at its first NUL when copied out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "w32/w32.h"

namespace w32::profile {

// Largest profile file read or written (64 MiB): bounds every buffer made from it.
inline constexpr size_t kMaxFileBytes = size_t{64} << 20;

enum class LineKind : uint8_t { Blank, Comment, Section, Key, Broken };

struct Line {
    size_t begin = 0;      // offset of the line's first byte
    size_t contentEnd = 0; // offset after its content (before CR LF / LF)
    size_t next = 0;       // offset of the next line (after the line end)
    LineKind kind = LineKind::Blank;
    std::string_view name;  // section name or key, trimmed
    std::string_view value; // key lines: the trimmed raw value, quotes kept
    size_t nameEnd = 0;     // key lines: offset after the trimmed key
};

// Walks the lines of a file's bytes, front to back: NextLine fills line with the
// next line and returns false at the end of the bytes.
struct LineScanner {
    std::string_view bytes;
    size_t pos = 0;
};
LineScanner ScanLines(std::string_view bytes); // starts after the byte-order mark
bool NextLine(LineScanner& scanner, Line& line);

// Offset after the byte-order mark (0 or 3).
size_t BodyStart(std::string_view bytes);
// The line end new lines get: CRLF when the file's first line ends with CR LF or
// the file has no line end yet (the Win32 format), else LF.
std::string_view LineEnd(std::string_view bytes);
// s without leading and trailing blanks.
std::string_view Trim(std::string_view s);
// s without trailing spaces and tabs (a default string as Win32 copies it).
std::string_view TrimRight(std::string_view s);
// ASCII case-insensitive equality.
bool SameName(std::string_view a, std::string_view b);
// A key line's value as read: one pair of matching single or double quotes
// around it removed, then cut at its first NUL.
std::string_view ReadValue(std::string_view raw);
// Where a section and a key are in a file, for reading and for editing.
struct Location {
    bool sectionFound = false;
    Line header;           // the first header of the section
    size_t sectionEnd = 0; // offset of the next header, or the end of the bytes
    bool keyFound = false;
    Line key; // the first key line of the key in the section
    bool haveLastKey = false;
    Line lastKey; // the section's last key line
};
// Finds section and key (names trimmed here) in bytes; key may be null.
Location Locate(std::string_view bytes, std::string_view section, const char* key);

// A profile file named by a caller: the path to use and whether it exists.
struct ProfilePath {
    std::string path;    // absolute; empty when the name cannot name a file
    bool exists = false; // a regular file by that name exists
    DWORD error = ERROR_SUCCESS;
};

// Resolves a caller's file name as Win32 does: null means WIN.INI; a name without a
// folder is the file in the Windows directory; '\' separates folders; a path is
// resolved case-insensitively, component by component, and a file that does not
// exist yet keeps its final component as spelled in a folder that exists.
ProfilePath ResolvePath(const char* file);
// Reads the whole file (at most kMaxFileBytes). False with error set when it
// cannot be read; a missing file gives false and ERROR_FILE_NOT_FOUND.
bool ReadFile(const std::string& path, std::string& bytes, DWORD& error);
// Replaces the file at path with bytes atomically: a new file created exclusively
// in the same folder, written, synced and renamed over path. The original keeps its
// permission bits (and its owner where allowed). On any failure the original is left
// untouched and error is set.
bool ReplaceFile(const std::string& path, std::string_view bytes, DWORD& error);
// An exclusive lock on the folder of the file that path names, held by writers
// from before they read until after they replace; returns the lock's descriptor
// (-1 when the folder cannot be opened: the write then reports its own failure).
int LockFolder(const std::string& path);
void UnlockFolder(int fd);
// The Win32 error code for an errno value of a failed file operation.
DWORD ErrorFromErrno(int code);

} // namespace w32::profile
