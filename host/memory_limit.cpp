// memory_limit.cpp: ParseMemoryLimit, the value of --memory-limit (see
// export_options.h).
#include "host/export_options.h"

#include <charconv>

namespace host {

// Reads a decimal number, turns an optional one-letter suffix into a shift, and checks the range
// before storing. It returns "" on success; on a complaint bytes keeps its old value.
std::string ParseMemoryLimit(const std::string& s, uint64_t& bytes) {
    static const char kComplaint[] =
        "--memory-limit takes a size in bytes, or with K, M or G (1024 based), at least 1M";
    uint64_t n = 0;
    const char* end = s.data() + s.size();
    const auto [at, ec] = std::from_chars(s.data(), end, n);
    if (ec != std::errc{} || at == s.data()) {
        return kComplaint;
    }
    unsigned shift = 0;
    if (at != end) {
        // One character at most may follow the digits, so "10MB" is refused.
        if (at + 1 != end) {
            return kComplaint;
        }
        switch (*at) {
        case 'K':
        case 'k':
            shift = 10;
            break;
        case 'M':
        case 'm':
            shift = 20;
            break;
        case 'G':
        case 'g':
            shift = 30;
            break;
        default:
            return kComplaint;
        }
    }
    // Comparing against the shifted maximum first catches overflow before n is shifted. "1K" is
    // 1024 and too small; "1024K" just passes.
    if (n > (UINT64_MAX >> shift) || (n << shift) < (uint64_t{1} << 20)) {
        return kComplaint;
    }
    bytes = n << shift;
    return {};
}

} // namespace host
