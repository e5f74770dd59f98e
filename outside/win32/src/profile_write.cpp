// profile_write.cpp: changing profile files: WritePrivateProfileStringA (set a key,
// delete a key, delete a section, flush) and WriteProfileStringA on WIN.INI.
//
// An edit changes only the lines it is about and keeps every other byte, the
// byte-order mark included:
//   - an existing key (the first of its name in the first section of its name) has
//     its line's text after the key replaced by "=value"; the key keeps its
//     spelling and indentation, the line its end;
//   - a new key goes after the section's last key line (after the header when the
//     section has none), before any comments and blank lines that end the section;
//   - a new section goes at the end of the file, after a blank line unless the file
//     is empty or already ends with one;
//   - deleting a key removes its line; deleting a section removes its header and
//     every line up to the next header.
// New lines end as the file's lines do (LF or CRLF; CRLF for a new file). Setting a
// key to the value it has, or deleting what is not there, writes nothing and
// succeeds; deleting from a file that does not exist creates nothing.
//
// Refused with ERROR_INVALID_PARAMETER, because the file could not hold them as
// given and reading it back would find other names: a line end in any of the
// strings, a ']' in a section name, a '=' in a key, a key beginning with ';' or '['.
// Names lose their leading and trailing blanks, as they do when they are looked up.
// All three strings null is a flush: nothing is cached, and the result is FALSE, as
// Win32 returns for a flush.
#include <cstring>

#include "profile.h"

namespace w32::profile {
namespace {

enum class Edit { Set, DeleteKey, DeleteSection };

bool HasLineEnd(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

bool ValidNames(std::string_view section, const char* key, const char* value) {
    if (HasLineEnd(section) || section.find(']') != std::string_view::npos) {
        return false;
    }
    if (key != nullptr) {
        const std::string_view k = Trim(key);
        if (HasLineEnd(k) || k.find('=') != std::string_view::npos ||
            (!k.empty() && (k[0] == ';' || k[0] == '['))) {
            return false;
        }
    }
    return value == nullptr || !HasLineEnd(value);
}

// True when the file's last line is blank (or there is no line at all).
bool EndsWithBlankLine(std::string_view bytes) {
    size_t end = bytes.size();
    const size_t start = BodyStart(bytes);
    if (end > start && bytes[end - 1] == '\n') {
        --end;
    }
    while (end > start && bytes[end - 1] != '\n') {
        const char c = bytes[end - 1];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\v' && c != '\f') {
            return false;
        }
        --end;
    }
    return true;
}

// The file after the edit; unchanged (changed = false) when there is nothing to do.
std::string Apply(std::string_view bytes, Edit edit, std::string_view section, const char* key,
                  const char* value, bool& changed) {
    changed = false;
    const Location at = Locate(bytes, section, key);
    std::string out;
    if (edit == Edit::DeleteSection) {
        if (at.sectionFound) {
            out.append(bytes.substr(0, at.header.begin)).append(bytes.substr(at.sectionEnd));
            changed = true;
        }
        return out;
    }
    if (edit == Edit::DeleteKey) {
        if (at.keyFound) {
            out.append(bytes.substr(0, at.key.begin)).append(bytes.substr(at.key.next));
            changed = true;
        }
        return out;
    }
    const std::string_view eol = LineEnd(bytes);
    const std::string_view k = Trim(key);
    const std::string_view v = value;
    if (at.keyFound) {
        if (at.key.value == v) {
            return out; // the line already holds this value
        }
        out.append(bytes.substr(0, at.key.nameEnd)).append("=").append(v);
        out.append(bytes.substr(at.key.contentEnd));
    } else if (at.sectionFound) {
        const Line& anchor = at.haveLastKey ? at.lastKey : at.header;
        out.append(bytes.substr(0, anchor.next));
        if (anchor.next == anchor.contentEnd) {
            out.append(eol); // the anchor is the last line and has no line end
        }
        out.append(k).append("=").append(v).append(eol);
        out.append(bytes.substr(anchor.next));
    } else {
        out.append(bytes);
        if (bytes.size() > BodyStart(bytes)) {
            if (bytes.back() != '\n') {
                out.append(eol);
            }
            if (!EndsWithBlankLine(bytes)) {
                out.append(eol);
            }
        }
        out.append("[").append(Trim(section)).append("]").append(eol);
        out.append(k).append("=").append(v).append(eol);
    }
    changed = true;
    return out;
}

// Bytes an edit may add to a file: bounded before anything is built.
bool WithinLimit(size_t fileBytes, std::string_view section, const char* key, const char* value) {
    const size_t parts[] = {section.size(), key == nullptr ? 0 : std::strlen(key),
                            value == nullptr ? 0 : std::strlen(value), 16};
    size_t total = fileBytes;
    for (size_t p : parts) {
        if (p > kMaxFileBytes - total) {
            return false;
        }
        total += p;
    }
    return true;
}

BOOL Write(const char* section, const char* key, const char* value, const char* file) {
    const Edit edit = key == nullptr     ? Edit::DeleteSection
                      : value == nullptr ? Edit::DeleteKey
                                         : Edit::Set;
    if (!ValidNames(section, key, value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const ProfilePath path = ResolvePath(file);
    if (path.path.empty()) {
        SetLastError(path.error);
        return FALSE;
    }
    const int lock = LockFolder(path.path);
    std::string bytes;
    DWORD error = ERROR_SUCCESS;
    bool ok = ReadFile(path.path, bytes, error);
    if (!ok && error == ERROR_FILE_NOT_FOUND) {
        ok = true; // a new file, unless there is nothing to write
    }
    if (ok && !WithinLimit(bytes.size(), section, key, value)) {
        error = ERROR_NOT_ENOUGH_MEMORY;
        ok = false;
    }
    if (ok) {
        bool changed = false;
        const std::string edited = Apply(bytes, edit, section, key, value, changed);
        if (changed) {
            ok = ReplaceFile(path.path, edited, error);
        }
    }
    UnlockFolder(lock);
    if (!ok) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

} // namespace
} // namespace w32::profile

extern "C" {

W32_EXPORT BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value,
                                                  LPCSTR file) {
    if (section == nullptr) {
        if (key != nullptr || value != nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
        }
        return FALSE; // all null: the flush of a cache that does not exist
    }
    try {
        return w32::profile::Write(section, key, value, file);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

W32_EXPORT BOOL WINAPI WriteProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value) {
    return WritePrivateProfileStringA(section, key, value, "WIN.INI");
}

} // extern "C"
