// result_text.cpp: VxResultText, the message text of each result code, from the one
// table of platform/result_codes.h.
//
// An export function returns the low 16 bits of its status; a negative code that
// arrives in that form (65484 for -52) finds the same text.
#include <cstdio>

#include "platform/result_codes.h"
#include "vornex32/vornex32.h"

namespace {

const char* Find(int32_t code) {
    for (const qv::ResultCodeText& row : qv::kResultCodeTexts) {
        if (row.code == code) {
            return row.text;
        }
    }
    return nullptr;
}

} // namespace

extern "C" VX_EXPORT LPCSTR VxResultText(int32_t code) {
    const char* text = Find(code);
    if (text == nullptr && code > 0x7FFF && code <= 0xFFFF) {
        text = Find(code - 0x10000);
    }
    if (text != nullptr) {
        return text;
    }
    static thread_local char unknown[48];
    if (code >= qv::kSourceCodeFirst && code <= qv::kSourceCodeLast) {
        std::snprintf(unknown, sizeof unknown, "import filter failure %d", static_cast<int>(code));
    } else {
        std::snprintf(unknown, sizeof unknown, "unknown result code %d", static_cast<int>(code));
    }
    return unknown;
}
