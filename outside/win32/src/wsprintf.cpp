// wsprintf.cpp: wsprintfA, formatting without the C library's locale.
//
// Conversions: %d %i %u %x %X %c %s %%, each with the flags '-' (left-justify),
// '0' (pad numbers with zeros), '#' (0x / 0X before a non-zero hex value), a
// width, a precision (".n": at least n digits for numbers, at most n characters
// for %s) and the size prefixes 'l' and 'h'. As in Win32, 'l' means a 32-bit
// LONG, so "%ld" and "%d" both read a 32-bit argument; 'h' reads a 16-bit one.
// A null %s prints "(null)". An unknown conversion character is copied as it is.
// The output, NUL included, never exceeds 1024 bytes: longer output is cut at
// 1023 characters. Returns the characters stored, NUL not counted.
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "w32/w32.h"

namespace {

constexpr size_t kMaxOutput = 1024; // Win32's limit, NUL included

struct Output {
    char* out;
    size_t length = 0;
    void Put(char c) {
        if (length + 1 < kMaxOutput) {
            out[length++] = c;
        }
    }
    void Repeat(char c, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            Put(c);
        }
    }
};

struct Conversion {
    bool left = false, zero = false, alternate = false;
    size_t width = 0;
    bool hasPrecision = false;
    size_t precision = 0;
    char size = 0; // 'l', 'h' or 0
};

size_t ReadCount(const char*& p) {
    size_t n = 0;
    while (*p >= '0' && *p <= '9') {
        if (n < kMaxOutput) { // larger widths cannot show anyway
            n = n * 10 + static_cast<size_t>(*p - '0');
        }
        ++p;
    }
    return n;
}

void PutNumber(Output& o, const Conversion& s, uint32_t magnitude, bool negative, unsigned base,
               bool upper) {
    char digits[16];
    size_t n = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
        digits[n++] = set[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    if (s.hasPrecision && s.precision == 0 && n == 1 && digits[0] == '0') {
        n = 0; // C's rule: precision 0 prints no digits for 0
    }
    size_t zeros = s.hasPrecision && s.precision > n ? s.precision - n : 0;
    const char* prefix = negative ? "-" : "";
    bool nonZero = n > 1 || (n == 1 && digits[0] != '0');
    if (s.alternate && base == 16 && nonZero) {
        prefix = upper ? "0X" : "0x";
    }
    size_t body = std::strlen(prefix) + zeros + n;
    size_t pad = s.width > body ? s.width - body : 0;
    if (!s.left && s.zero && !s.hasPrecision) {
        zeros += pad;
        pad = 0;
    }
    if (!s.left) {
        o.Repeat(' ', pad);
    }
    for (const char* q = prefix; *q != '\0'; ++q) {
        o.Put(*q);
    }
    o.Repeat('0', zeros);
    while (n > 0) {
        o.Put(digits[--n]);
    }
    if (s.left) {
        o.Repeat(' ', pad);
    }
}

void PutText(Output& o, const Conversion& s, const char* text, size_t n) {
    size_t pad = s.width > n ? s.width - n : 0;
    if (!s.left) {
        o.Repeat(s.zero ? '0' : ' ', pad);
    }
    for (size_t i = 0; i < n; ++i) {
        o.Put(text[i]);
    }
    if (s.left) {
        o.Repeat(' ', pad);
    }
}

uint32_t ReadUnsigned(const Conversion& s, va_list& args) {
    auto v = static_cast<uint32_t>(va_arg(args, unsigned int));
    return s.size == 'h' ? (v & 0xFFFFu) : v;
}

int32_t ReadSigned(const Conversion& s, va_list& args) {
    int v = va_arg(args, int);
    return s.size == 'h' ? static_cast<int16_t>(v) : static_cast<int32_t>(v);
}

INT Format(LPSTR out, LPCSTR format, va_list& args) {
    Output o{out};
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            o.Put(*p);
            continue;
        }
        ++p;
        Conversion s;
        for (;; ++p) {
            if (*p == '-') {
                s.left = true;
            } else if (*p == '0') {
                s.zero = true;
            } else if (*p == '#') {
                s.alternate = true;
            } else {
                break;
            }
        }
        s.width = ReadCount(p);
        if (*p == '.') {
            ++p;
            s.hasPrecision = true;
            s.precision = ReadCount(p);
        }
        if (*p == 'l' || *p == 'h') {
            s.size = *p++;
        }
        switch (*p) {
        case 'd':
        case 'i': {
            int32_t v = ReadSigned(s, args);
            uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
            PutNumber(o, s, magnitude, v < 0, 10, false);
            break;
        }
        case 'u':
            PutNumber(o, s, ReadUnsigned(s, args), false, 10, false);
            break;
        case 'x':
        case 'X':
            PutNumber(o, s, ReadUnsigned(s, args), false, 16, *p == 'X');
            break;
        case 'c': {
            char c = static_cast<char>(va_arg(args, int));
            PutText(o, s, &c, 1);
            break;
        }
        case 's': {
            const char* text = va_arg(args, const char*);
            if (text == nullptr) {
                text = "(null)";
            }
            size_t n = 0;
            size_t limit = s.hasPrecision ? s.precision : SIZE_MAX;
            while (n < limit && text[n] != '\0') {
                ++n;
            }
            PutText(o, s, text, n);
            break;
        }
        case '\0':
            --p; // a lone '%' at the end prints nothing
            break;
        default:
            o.Put(*p); // "%%" and unknown conversions
            break;
        }
    }
    out[o.length] = '\0';
    return static_cast<INT>(o.length);
}

} // namespace

extern "C" {

W32_EXPORT INT CDECL wsprintfA(LPSTR out, LPCSTR format, ...) {
    if (out == nullptr) {
        return 0;
    }
    if (format == nullptr) {
        out[0] = '\0';
        return 0;
    }
    va_list args;
    va_start(args, format);
    INT n = Format(out, format, args);
    va_end(args);
    return n;
}

} // extern "C"
