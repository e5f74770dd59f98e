// rc_lexer.cpp: Tokenize, the scanner of resource scripts (see rc_lexer.h).
#include "rc_lexer.h"

#include <cctype>

namespace rc {
namespace {

// Turns a whole script into a flat token list in one forward pass. Tokenize lends the caller's
// text, token list and error to a Scanner, whose Run looks at the current character and hands over
// to a helper that moves pos past the item and pushes its token. Line ends produce a token only
// inside a directive, and a successful scan finishes with End. The first fault fills the error and
// returns false up through every caller, leaving the tokens found so far in the list.
constexpr size_t kMaxTokenText = 65536;

struct Scanner {
    // The references borrow the caller's objects, so a Scanner must not outlive the Tokenize call
    // that builds it.
    const std::string& file;
    const std::string& text;
    std::vector<Token>& out;
    Error& error;
    size_t pos = 0;
    int line = 1;
    bool lineStart = true; // only white space and comments so far on this line
    // Set after '#' and cleared by NewLine; while set, the line end matters and becomes a token.
    bool inDirective = false;

    // Returns false so that a helper can record the error and leave in one statement.
    bool Fail(int at, std::string message) {
        error = Error{file, at, std::move(message)};
        return false;
    }
    // Reading past the end gives '\0', which lets callers look ahead without a bounds check. A
    // real NUL byte in the text looks the same, so loops that must find the true end compare pos
    // with the size.
    char At(size_t i) const { return i < text.size() ? text[i] : '\0'; }
    void Push(Tok kind, std::string value = std::string()) {
        Token t;
        t.kind = kind;
        t.line = line;
        t.text = std::move(value);
        out.push_back(std::move(t));
    }
    void NewLine() {
        // Pushed before the line count rises, so EndOfLine carries the directive's own line
        // number.
        if (inDirective) {
            Push(Tok::EndOfLine);
            inDirective = false;
        }
        ++line;
        lineStart = true;
    }

    bool BlockComment() {
        int startLine = line;
        pos += 2;
        while (pos < text.size()) {
            if (text[pos] == '*' && At(pos + 1) == '/') {
                pos += 2;
                return true;
            }
            if (text[pos] == '\n') {
                // Swallowing this newline would hide the end of the directive from NewLine.
                // Elsewhere the line is just counted and lineStart is left alone, so a '#' after a
                // multi-line comment is accepted only if nothing but comments and space came
                // before it.
                if (inDirective) {
                    return Fail(startLine, "comment in a directive runs past the end of the line");
                }
                ++line;
            }
            ++pos;
        }
        return Fail(startLine, "unterminated comment");
    }

    bool StringLiteral() {
        int startLine = line;
        std::string value;
        ++pos;
        for (;;) {
            // Tested before each read, so a string has to close on the line where it began, with
            // either LF or CRLF endings.
            if (pos >= text.size() || text[pos] == '\n' || text[pos] == '\r') {
                return Fail(startLine, "unterminated string");
            }
            char c = text[pos++];
            if (c == '"') {
                if (At(pos) != '"') {
                    break;
                }
                ++pos; // "" stands for one quote
                value += '"';
            } else if (c == '\\') {
                // A backslash as the last character gives '\0' here and moves pos beyond the end;
                // no case matches it, so the default returns before pos is used again.
                char e = At(pos++);
                switch (e) {
                case 'n':
                    value += '\n';
                    break;
                case 't':
                    value += '\t';
                    break;
                case 'r':
                    value += '\r';
                    break;
                case 'a':
                    value += '\a';
                    break;
                case '\\':
                    value += '\\';
                    break;
                case '"':
                    value += '"';
                    break;
                default:
                    return Fail(startLine,
                                std::string("unknown escape \\") +
                                    (e == '\0' || e == '\n' ? std::string() : std::string(1, e)));
                }
            } else {
                value += c;
            }
            // The text grows by at most one character a pass, so exactly 65536 characters are
            // accepted and the next one fails.
            if (value.size() > kMaxTokenText) {
                return Fail(startLine, "string too long");
            }
        }
        Push(Tok::String, std::move(value));
        return true;
    }

    // Run calls this with pos on a digit. A leading zero does not mean octal: 010 is 10, while
    // 0x1F is 1 * 16 + 15 = 31.
    bool NumberLiteral() {
        uint64_t value = 0;
        bool hex = text[pos] == '0' && (At(pos + 1) == 'x' || At(pos + 1) == 'X');
        size_t digits = 0;
        if (hex) {
            pos += 2;
        }
        for (;; ++pos, ++digits) {
            char c = At(pos);
            int d = -1;
            if (c >= '0' && c <= '9') {
                d = c - '0';
            } else if (hex && c >= 'a' && c <= 'f') {
                d = c - 'a' + 10;
            } else if (hex && c >= 'A' && c <= 'F') {
                d = c - 'A' + 10;
            }
            if (d < 0) {
                break;
            }
            value = value * (hex ? 16u : 10u) + static_cast<uint64_t>(d);
            // Checked after each digit, so the 64-bit value cannot wrap however long the literal
            // is: 4294967295 passes and 4294967296 fails.
            if (value > UINT32_MAX) {
                return Fail(line, "number too large");
            }
        }
        if (digits == 0) {
            return Fail(line, "hexadecimal number without digits");
        }
        bool isLong = false;
        // Suffix letters may come in any number and order, but only L is remembered: 10UL sets
        // isLong, 10U does not.
        while (At(pos) == 'L' || At(pos) == 'l' || At(pos) == 'U' || At(pos) == 'u') {
            isLong = isLong || At(pos) == 'L' || At(pos) == 'l';
            ++pos;
        }
        // Rejects "12abc" as a whole instead of splitting it into a number and a name.
        if (std::isalnum(static_cast<unsigned char>(At(pos))) || At(pos) == '_') {
            return Fail(line, "malformed number");
        }
        Push(Tok::Number);
        out.back().value = static_cast<uint32_t>(value);
        out.back().isLong = isLong;
        return true;
    }

    // The caller has already checked the first character, so the word is not empty. For a
    // directive pos is past the '#', which therefore stays out of the token's text.
    bool Word(Tok kind) {
        size_t start = pos;
        while (std::isalnum(static_cast<unsigned char>(At(pos))) || At(pos) == '_') {
            ++pos;
        }
        if (pos - start > kMaxTokenText) {
            return Fail(line, "name too long");
        }
        Push(kind, text.substr(start, pos - start));
        return true;
    }

    bool Run() {
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            pos = 3; // a byte order mark some editors write
        }
        while (pos < text.size()) {
            char c = text[pos];
            if (c == '\n') {
                ++pos;
                NewLine();
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++pos;
                continue;
            }
            if (c == '/' && At(pos + 1) == '/') {
                // Stops on the newline without consuming it, so the main loop still calls NewLine
                // and closes a directive that ends in a comment.
                while (pos < text.size() && text[pos] != '\n') {
                    ++pos;
                }
                continue;
            }
            if (c == '/' && At(pos + 1) == '*') {
                if (!BlockComment()) {
                    return false;
                }
                continue;
            }
            bool first = lineStart;
            lineStart = false;
            if (c == '#') {
                if (!first) {
                    return Fail(line, "'#' is only allowed at the start of a line");
                }
                ++pos;
                while (At(pos) == ' ' || At(pos) == '\t') {
                    ++pos;
                }
                if (!std::isalpha(static_cast<unsigned char>(At(pos)))) {
                    return Fail(line, "directive name expected after '#'");
                }
                inDirective = true;
                if (!Word(Tok::Directive)) {
                    return false;
                }
                continue;
            }
            if (c == '"') {
                if (!StringLiteral()) {
                    return false;
                }
                continue;
            }
            if (std::isdigit(static_cast<unsigned char>(c))) {
                if (!NumberLiteral()) {
                    return false;
                }
                continue;
            }
            if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                if (!Word(Tok::Identifier)) {
                    return false;
                }
                continue;
            }
            Tok kind;
            switch (c) {
            case ',':
                kind = Tok::Comma;
                break;
            case '|':
                kind = Tok::Pipe;
                break;
            case '+':
                kind = Tok::Plus;
                break;
            case '-':
                kind = Tok::Minus;
                break;
            case '~':
                kind = Tok::Tilde;
                break;
            case '(':
                kind = Tok::LParen;
                break;
            case ')':
                kind = Tok::RParen;
                break;
            case '{':
                kind = Tok::LBrace;
                break;
            case '}':
                kind = Tok::RBrace;
                break;
            default: {
                unsigned char u = static_cast<unsigned char>(c);
                // The unsigned cast keeps isprint defined for bytes above 127. Unprintable bytes
                // are given in decimal, so 0x01 reads "unexpected byte 1".
                return Fail(line, std::isprint(u) ? std::string("unexpected character '") + c + "'"
                                                  : "unexpected byte " + std::to_string(u));
            }
            }
            ++pos;
            Push(kind);
        }
        // A directive on a last line without a newline still gets its EndOfLine, before End.
        if (inDirective) {
            Push(Tok::EndOfLine);
        }
        Push(Tok::End);
        return true;
    }
};

} // namespace

// Gives, for example, "a.rc:12: unterminated string".
std::string Describe(const Error& error) {
    return error.file + ":" + std::to_string(error.line) + ": " + error.message;
}

// Earlier contents of out are dropped even if the scan then fails; error is written only on
// failure.
bool Tokenize(const std::string& file, const std::string& text, std::vector<Token>& out,
              Error& error) {
    out.clear();
    Scanner scanner{file, text, out, error};
    return scanner.Run();
}

} // namespace rc
