// text.cpp: fixed-buffer copies and locale-independent number text (see text.h).
#include "setup/text.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace qv {

bool CopyText(char* dst, size_t size, const char* src) {
    if (dst == nullptr || size == 0) {
        return false;
    }
    dst[0] = '\0';
    return AppendText(dst, size, src);
}

bool AppendText(char* dst, size_t size, const char* src) {
    if (dst == nullptr || size == 0) {
        return false;
    }
    const size_t used = strnlen(dst, size - 1);
    if (src == nullptr) {
        dst[used] = '\0';
        return true;
    }
    const size_t room = size - 1 - used;
    const size_t len = strnlen(src, room + 1);
    const size_t n = len < room ? len : room;
    std::memcpy(dst + used, src, n);
    dst[used + n] = '\0';
    return len <= room;
}

NumberText FormatInt(int32_t value) {
    NumberText out{};
    const auto r = std::to_chars(out.text, out.text + sizeof out.text - 1, value);
    *r.ptr = '\0';
    return out;
}

NumberText FormatG(double value, int precision) {
    NumberText out{};
    if (precision < 1) {
        precision = 1;
    } else if (precision > 17) {
        precision = 17;
    }
    // to_chars with a precision prints exactly as printf's %g does in the C locale.
    const auto r = std::to_chars(out.text, out.text + sizeof out.text - 1, value,
                                 std::chars_format::general, precision);
    *(r.ec == std::errc() ? r.ptr : out.text) = '\0';
    return out;
}

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The number at the start of text (after white space): its value and the first
// character after it; false (value 0) when there is none.
bool ReadDecimal(const char* text, double& value, const char*& end) {
    value = 0.0;
    if (text == nullptr) {
        return false;
    }
    const char* p = text;
    while (IsSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Only digits or a point may start the number: from_chars would also take
    // "inf" and "nan", which are no sizes.
    if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9'))) {
        return false;
    }
    double read = 0.0;
    const auto r = std::from_chars(p, p + std::strlen(p), read, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(read)) {
        return false;
    }
    value = negative ? -read : read;
    end = r.ptr;
    return true;
}

} // namespace

double ParseDecimal(const char* text) {
    double value = 0.0;
    const char* end = nullptr;
    ReadDecimal(text, value, end);
    return value;
}

bool ParseWholeDecimal(const char* text, double* value) {
    double read = 0.0;
    const char* end = nullptr;
    bool whole = ReadDecimal(text, read, end);
    while (whole && IsSpace(*end)) {
        ++end;
    }
    whole = whole && *end == '\0';
    if (value != nullptr) {
        *value = whole ? read : 0.0;
    }
    return whole;
}

int16_t Low16(uint32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu));
}

} // namespace qv
