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

double ParseDecimal(const char* text) {
    if (text == nullptr) {
        return 0.0;
    }
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') {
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
        return 0.0;
    }
    double value = 0.0;
    const auto r = std::from_chars(p, p + std::strlen(p), value, std::chars_format::general);
    if (r.ec != std::errc() || !std::isfinite(value)) {
        return 0.0;
    }
    return negative ? -value : value;
}

int16_t Low16(uint32_t value) {
    return static_cast<int16_t>(static_cast<uint16_t>(value & 0xFFFFu));
}

} // namespace qv
