// text.h: fixed-buffer text and number helpers of the setup code.
//
//   CopyText      copies a C string into a fixed buffer, cutting it to fit
//   AppendText    appends to a C string in a fixed buffer; false when it was cut
//   FormatInt     "%d"
//   FormatG       "%g" / "%.Ng" as the C library prints them in the C locale
//   ParseDecimal  a leading decimal number, as the profile file stores inches
//   ParseWholeDecimal  the same, when the text holds that number and nothing else
//   Low16         the low 16 bits of a profile integer, as a signed value
//
// Numbers never depend on the process locale: "6.67" is read and written with a
// point whatever LC_NUMERIC says.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// dst: buffer of size bytes (size >= 1); src: null copies an empty string.
// At most size - 1 characters are copied and the result is always terminated.
// Returns true when src fitted whole.
bool CopyText(char* dst, size_t size, const char* src);

template <size_t N>
bool CopyText(char (&dst)[N], const char* src) {
    return CopyText(dst, N, src);
}

// dst: a terminated string in a buffer of size bytes; src: text to add (null adds
// nothing). The result is always terminated; returns false when src was cut.
bool AppendText(char* dst, size_t size, const char* src);

template <size_t N>
bool AppendText(char (&dst)[N], const char* src) {
    return AppendText(dst, N, src);
}

// Small text results: big enough for any int32 and any "%g" of a double.
struct NumberText {
    char text[32];
};

NumberText FormatInt(int32_t value);
// precision: significant digits, 1..17 (the "%g" default is 6).
NumberText FormatG(double value, int precision = 6);

// text: null or a string. Leading white space is skipped, then an optional sign and
// a decimal number with an optional exponent are read; the rest is ignored. Text that
// is no number, or a value that is not finite, gives 0.
double ParseDecimal(const char* text);

// text: null or a string; value: the number (out, 0 unless the result is true).
// True when the text is one decimal number as ParseDecimal reads it, with nothing
// but white space before and after it.
bool ParseWholeDecimal(const char* text, double* value);

// The value a 16-bit field keeps of a profile integer (two's complement low bits).
int16_t Low16(uint32_t value);

} // namespace qv
