// scratch_name.h: reading the name of a scratch file, .qv-OWNER-HOST-PID-START-N.tmp
// (OWNER 1 to 8 lower-case letters, HOST 8 hex digits, PID and START decimal, N hex).
// Header only: the Linux stand-in and the Windows support library each make and
// sweep these files with their own system calls, over this one reading of the name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace common {

constexpr size_t kScratchOwnerMax = 8;

struct ScratchNameFields {
    uint32_t tag = 0;             // HOST
    unsigned long long pid = 0;   // PID, never 0
    unsigned long long start = 0; // START
};

// Reads digits of base 10 or 16 (lower case) at p, at most maxDigits of them, into
// value; false when there is none or too many. p is left after the digits.
inline bool ParseScratchDigits(const char*& p, unsigned base, size_t maxDigits,
                               unsigned long long& value) {
    const char* begin = p;
    value = 0;
    while ((*p >= '0' && *p <= '9') || (base == 16 && *p >= 'a' && *p <= 'f')) {
        const unsigned digit =
            *p <= '9' ? static_cast<unsigned>(*p - '0') : static_cast<unsigned>(*p - 'a') + 10u;
        value = value * base + digit;
        ++p;
        if (static_cast<size_t>(p - begin) > maxDigits) {
            return false;
        }
    }
    return p != begin;
}

// The fields of a scratch name; false for any name not exactly of that form.
inline bool ParseScratchName(const char* name, ScratchNameFields& out) {
    if (std::strncmp(name, ".qv-", 4) != 0) {
        return false;
    }
    const char* p = name + 4;
    size_t owner = 0;
    while (*p >= 'a' && *p <= 'z') {
        ++p;
        ++owner;
    }
    unsigned long long tag = 0, pid = 0, start = 0, counter = 0;
    const char* tagBegin = p + 1;
    if (owner == 0 || owner > kScratchOwnerMax || *p != '-' ||
        !ParseScratchDigits(++p, 16, 8, tag) || p - tagBegin != 8 || *p != '-' ||
        !ParseScratchDigits(++p, 10, 10, pid) || *p != '-' ||
        !ParseScratchDigits(++p, 10, 20, start) || *p != '-' ||
        !ParseScratchDigits(++p, 16, 16, counter) || std::strcmp(p, ".tmp") != 0 || pid == 0) {
        return false;
    }
    out.tag = static_cast<uint32_t>(tag);
    out.pid = pid;
    out.start = start;
    return true;
}

} // namespace common
