// profile_lookup.cpp: reading profile files: GetPrivateProfileStringA (a value, the
// key list of a section, the section list), GetPrivateProfileIntA,
// GetPrivateProfileSectionNamesA, and GetProfileStringA / GetProfileIntA on WIN.INI.
//
// Copy rules, as Win32 has them:
//   - a value (or the default) longer than the buffer is cut to size - 1 characters
//     and a NUL; the result is the number of characters copied without the NUL;
//   - a list holds each name followed by a NUL, and one more NUL at its end; a list
//     that does not fit is cut inside its last name, ends with two NULs, and the
//     result is size - 2; an empty list is two NULs (one when size is 1) and 0;
//   - size 0 copies nothing and returns 0;
//   - a missing file, section or key copies the default (null is ""), without its
//     trailing spaces and tabs, and sets ERROR_FILE_NOT_FOUND; so does the key list
//     of a section that does not exist.
// Lists show the names in file order, one entry per header or key line (duplicates
// included); empty names and names holding a NUL are left out, since either would
// end the list early. The key list is that of the first section of the name.
//
// Integers: an optional sign and the leading decimal digits of the value ("102abc"
// is 102, "0x1A" is 0, "abc" is 0), wrapping modulo 2^32, a negative number coming
// back as its 32-bit two's complement (so that a signed value written with "%d"
// reads back as itself). A missing key and an empty value give the default.
#include <cstring>

#include "profile.h"

namespace w32::profile {
namespace {

DWORD ToDword(size_t n) {
    return static_cast<DWORD>(n);
} // n < size, itself a DWORD

DWORD CopyString(std::string_view text, char* out, DWORD size) {
    const size_t n = text.size() < size ? text.size() : size - 1;
    if (n > 0) {
        std::memcpy(out, text.data(), n);
    }
    out[n] = '\0';
    return ToDword(n);
}

// Writes names into a caller's buffer by the list rules above.
struct ListWriter {
    char* out;
    size_t size; // at least 1
    size_t used = 0;
    bool cut = false;

    void Add(std::string_view name) {
        if (cut || name.empty() || name.find('\0') != std::string_view::npos) {
            return;
        }
        if (size >= 1 && used + name.size() + 1 <= size - 1) {
            std::memcpy(out + used, name.data(), name.size());
            used += name.size();
            out[used++] = '\0';
            return;
        }
        cut = true;
        if (size < 2) {
            out[0] = '\0';
            used = 0;
            return;
        }
        if (used < size - 2) {
            std::memcpy(out + used, name.data(), size - 2 - used);
        }
        out[size - 2] = '\0';
        out[size - 1] = '\0';
        used = size - 2;
    }

    DWORD Finish() {
        if (!cut) {
            out[used] = '\0';
            if (used == 0 && size >= 2) {
                out[1] = '\0';
            }
        }
        return ToDword(used);
    }
};

DWORD SectionList(std::string_view bytes, char* out, DWORD size) {
    ListWriter list{out, size};
    LineScanner scanner = ScanLines(bytes);
    Line line;
    while (!list.cut && NextLine(scanner, line)) {
        if (line.kind == LineKind::Section) {
            list.Add(line.name);
        }
    }
    return list.Finish();
}

DWORD KeyList(std::string_view bytes, const Location& at, char* out, DWORD size) {
    ListWriter list{out, size};
    LineScanner scanner{bytes, at.header.next};
    Line line;
    while (!list.cut && scanner.pos < at.sectionEnd && NextLine(scanner, line)) {
        if (line.kind == LineKind::Key) {
            list.Add(line.name);
        }
    }
    return list.Finish();
}

struct Contents {
    std::string bytes;
    bool readable = false;
    DWORD error = ERROR_SUCCESS;
};

Contents Load(const char* file) {
    Contents c;
    const ProfilePath path = ResolvePath(file);
    c.error = path.error;
    if (path.exists) {
        c.readable = ReadFile(path.path, c.bytes, c.error);
    }
    return c;
}

DWORD CopyDefault(const char* deflt, const Contents& c, char* out, DWORD size) {
    SetLastError(c.readable ? ERROR_FILE_NOT_FOUND : c.error);
    return CopyString(TrimRight(deflt == nullptr ? "" : deflt), out, size);
}

UINT ParseInt(std::string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    uint32_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10u + static_cast<uint32_t>(text[i] - '0'); // wraps, as documented above
    }
    return negative ? 0u - n : n;
}

DWORD GetString(const char* section, const char* key, const char* deflt, char* out, DWORD size,
                const char* file) {
    const Contents c = Load(file);
    if (section == nullptr) {
        if (!c.readable) {
            SetLastError(c.error);
        }
        return SectionList(c.bytes, out, size);
    }
    const Location at = Locate(c.bytes, section, key);
    if (key == nullptr) {
        return at.sectionFound ? KeyList(c.bytes, at, out, size) : CopyDefault(deflt, c, out, size);
    }
    if (at.keyFound) {
        return CopyString(ReadValue(at.key.value), out, size);
    }
    return CopyDefault(deflt, c, out, size);
}

UINT GetInt(const char* section, const char* key, INT deflt, const char* file) {
    if (section == nullptr || key == nullptr) {
        return static_cast<UINT>(deflt);
    }
    const Contents c = Load(file);
    const Location at = Locate(c.bytes, section, key);
    if (!at.keyFound) {
        SetLastError(c.readable ? ERROR_FILE_NOT_FOUND : c.error);
        return static_cast<UINT>(deflt);
    }
    const std::string_view value = ReadValue(at.key.value);
    return value.empty() ? static_cast<UINT>(deflt) : ParseInt(value);
}

} // namespace
} // namespace w32::profile

using namespace w32::profile;

extern "C" {

W32_EXPORT DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR deflt,
                                                 LPSTR out, DWORD size, LPCSTR file) {
    if (out == nullptr || size == 0) {
        return 0;
    }
    try {
        return GetString(section, key, deflt, out, size, file);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        out[0] = '\0';
        return 0;
    }
}

W32_EXPORT UINT WINAPI GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT deflt, LPCSTR file) {
    try {
        return GetInt(section, key, deflt, file);
    } catch (...) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return static_cast<UINT>(deflt);
    }
}

W32_EXPORT DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR out, DWORD size, LPCSTR file) {
    return GetPrivateProfileStringA(nullptr, nullptr, nullptr, out, size, file);
}

W32_EXPORT DWORD WINAPI GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR deflt, LPSTR out,
                                          DWORD size) {
    return GetPrivateProfileStringA(section, key, deflt, out, size, "WIN.INI");
}

W32_EXPORT UINT WINAPI GetProfileIntA(LPCSTR section, LPCSTR key, INT deflt) {
    return GetPrivateProfileIntA(section, key, deflt, "WIN.INI");
}

} // extern "C"
