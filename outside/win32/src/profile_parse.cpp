// profile_parse.cpp: the line scanner of profile files and the name and value rules
// that reading and writing share (see profile.h for the file model).
//
// The scanner keeps no table of lines: every call walks the bytes once, so memory
// stays at the file's own size whatever the number of lines, and a line of any
// length is one more range of the same buffer.
#include <cstring>

#include "profile.h"

namespace w32::profile {
namespace {

// The UTF-8 byte-order mark. BodyStart steps over its three bytes; left in place, they would
// precede a '[' on the first line and turn that header into a key line.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// '\n' is absent because NextLine splits on it; '\r' counts, so stray carriage returns are trimmed
// from names and values.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Folds ASCII letters only, whatever the locale; bytes above 0x7F must match exactly.
char Fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Offset of the first non-blank byte of [begin, end), or end.
size_t SkipBlanks(std::string_view bytes, size_t begin, size_t end) {
    while (begin < end && IsBlank(bytes[begin])) {
        ++begin;
    }
    return begin;
}

// Needs begin and contentEnd already set by NextLine. The name and value it stores are views into
// bytes, valid only while that buffer lives.
void Classify(std::string_view bytes, Line& line) {
    const size_t first = SkipBlanks(bytes, line.begin, line.contentEnd);
    const std::string_view content = bytes.substr(first, line.contentEnd - first);
    line.name = {};
    line.value = {};
    line.nameEnd = first;
    if (content.empty()) {
        line.kind = LineKind::Blank;
    } else if (content[0] == ';') {
        line.kind = LineKind::Comment;
    } else if (content[0] == '[') {
        // Text after the first ']' is ignored, and "[]" gives a section with an empty name.
        const size_t close = content.find(']');
        if (close == std::string_view::npos) {
            line.kind = LineKind::Broken;
        } else {
            line.kind = LineKind::Section;
            line.name = Trim(content.substr(1, close - 1));
        }
    } else {
        line.kind = LineKind::Key;
        // Without a '=', substr takes the whole content, so "abc" is a key with an empty value.
        const size_t equals = content.find('=');
        line.name = Trim(content.substr(0, equals));
        // Trim returns a view into the same buffer, even when empty, so the subtraction gives an
        // offset. For "  Key = 5" at offset 0 the name starts at 2 and nameEnd is 5; an edit
        // replaces the text from there to contentEnd.
        line.nameEnd = static_cast<size_t>(line.name.data() - bytes.data()) + line.name.size();
        if (equals != std::string_view::npos) {
            line.value = Trim(content.substr(equals + 1));
        }
    }
}

} // namespace

LineScanner ScanLines(std::string_view bytes) {
    return LineScanner{bytes, BodyStart(bytes)};
}

bool NextLine(LineScanner& scanner, Line& line) {
    const std::string_view bytes = scanner.bytes;
    if (scanner.pos >= bytes.size()) {
        return false;
    }
    line.begin = scanner.pos;
    const void* found = std::memchr(bytes.data() + line.begin, '\n', bytes.size() - line.begin);
    // Only a last line without a line end has next equal to contentEnd, which Apply tests before
    // adding a line after it.
    if (found == nullptr) {
        line.contentEnd = bytes.size();
        line.next = bytes.size();
    } else {
        const size_t newline = static_cast<size_t>(static_cast<const char*>(found) - bytes.data());
        line.next = newline + 1;
        // "a=1\r\n" at offset 0 has newline 4, next 5 and contentEnd 3. The newline > begin test
        // keeps an empty line from looking at a byte before its own start.
        line.contentEnd =
            newline > line.begin && bytes[newline - 1] == '\r' ? newline - 1 : newline;
    }
    Classify(bytes, line);
    scanner.pos = line.next;
    return true;
}

size_t BodyStart(std::string_view bytes) {
    return bytes.starts_with(kBom) ? kBom.size() : 0;
}

// The first line end decides for the whole file; with none, the result is CRLF.
std::string_view LineEnd(std::string_view bytes) {
    const size_t newline = bytes.find('\n');
    if (newline == std::string_view::npos || (newline > 0 && bytes[newline - 1] == '\r')) {
        return "\r\n";
    }
    return "\n";
}

std::string_view Trim(std::string_view s) {
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end && IsBlank(s[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(s[end - 1])) {
        --end;
    }
    return s.substr(begin, end - begin);
}

std::string_view TrimRight(std::string_view s) {
    size_t end = s.size();
    while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t')) {
        --end;
    }
    return s.substr(0, end);
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (Fold(a[i]) != Fold(b[i])) {
            return false;
        }
    }
    return true;
}

// Strips one pair of matching quotes, so blanks inside them survive the earlier Trim; a lone quote
// stays because of the size test. The text then stops at the first NUL.
std::string_view ReadValue(std::string_view raw) {
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') &&
        raw.back() == raw.front()) {
        raw = raw.substr(1, raw.size() - 2);
    }
    const size_t nul = raw.find('\0');
    return nul == std::string_view::npos ? raw : raw.substr(0, nul);
}

// Makes one pass: first it looks for the header, then it walks that section's lines up to the next
// header. A null key leaves keyFound false but still fills in the section's bounds.
Location Locate(std::string_view bytes, std::string_view section, const char* key) {
    Location at;
    const std::string_view wantSection = Trim(section);
    const std::string_view wantKey = key == nullptr ? std::string_view() : Trim(key);
    LineScanner scanner = ScanLines(bytes);
    Line line;
    while (NextLine(scanner, line)) {
        if (!at.sectionFound) {
            if (line.kind == LineKind::Section && SameName(line.name, wantSection)) {
                at.sectionFound = true;
                at.header = line;
                // Holds if no other header follows; otherwise the next header's start replaces it.
                at.sectionEnd = bytes.size();
            }
            continue;
        }
        if (line.kind == LineKind::Section) {
            at.sectionEnd = line.begin;
            break;
        }
        if (line.kind != LineKind::Key) {
            continue;
        }
        // Recorded for each key line, even after a match, so the scan runs to the section's end;
        // Apply inserts a new key after this line.
        at.haveLastKey = true;
        at.lastKey = line;
        // The first duplicate wins: with "a=1" then "a=2", key stays on "a=1" while lastKey moves
        // on.
        if (key != nullptr && !at.keyFound && SameName(line.name, wantKey)) {
            at.keyFound = true;
            at.key = line;
        }
    }
    return at;
}

} // namespace w32::profile
