// rc_parse.cpp: ParseScript and the parser's common parts: token access with
// directives carried out on the way, numeric and style expressions, the
// top-level statements and STRINGTABLE.
//
// Expressions: items joined by '|' are ORed; an item is a sum of terms joined
// by '+' and '-'; a term is a number, a constant, '-' or '~' of a term, or an
// expression in parentheses. In a style, an item "NOT x" clears the bits of x
// from what the items before it (and the statement's default style) gave.
#include "rc_parse.h"

#include <cctype>

#include "rc_constants.h"
#include "rc_parser.h"
#include "resource_format.h"

namespace rc {

// Turns the token list of one script into a Script by recursive descent, looking one token ahead.
// ParseScript tokenizes the text and runs Statement until the End token; Statement picks a rule by
// keyword, and the rules read their numbers through Expression or Style, which share Term and
// Unary. All of them work on one position in the token list and one table of defined names. A
// #define takes effect when the parser reaches it, even in the middle of a statement. Fail throws
// a ParseFailure that ParseScript catches, so code after a Fail does not run.
void Parser::Fail(int line, const std::string& message) const {
    throw ParseFailure{Error{file, line, message}};
}

std::string Parser::Describe(const Token& t) {
    switch (t.kind) {
    case Tok::Identifier:
        return "'" + t.text + "'";
    case Tok::Number:
        // The value is printed in decimal, so 0x10 in the script is reported as "number 16".
        return "number " + std::to_string(t.value);
    case Tok::String:
        return "a string";
    case Tok::Comma:
        return "','";
    case Tok::Pipe:
        return "'|'";
    case Tok::Plus:
        return "'+'";
    case Tok::Minus:
        return "'-'";
    case Tok::Tilde:
        return "'~'";
    case Tok::LParen:
        return "'('";
    case Tok::RParen:
        return "')'";
    case Tok::LBrace:
        return "'{'";
    case Tok::RBrace:
        return "'}'";
    case Tok::Directive:
        return "'#" + t.text + "'";
    case Tok::EndOfLine:
        return "the end of the line";
    case Tok::End:
        return "the end of the file";
    }
    // Each Tok has its case above; this covers only a kind outside the enum.
    return "a token";
}

void Parser::Unexpected(const Token& t, const std::string& wanted) const {
    Fail(t.line, wanted + " expected, found " + Describe(t));
}

// Looks at the token at pos without taking it. The loop is needed because several #define lines
// can follow one another; each Directive call moves pos past one of them.
const Token& Parser::Peek() {
    while (tokens[pos].kind == Tok::Directive) {
        Directive();
    }
    return tokens[pos];
}

Token Parser::Next() {
    const Token& t = Peek();
    // End is never stepped over, so repeated calls at the end of the file keep returning it and
    // pos stays within the list.
    if (t.kind != Tok::End) {
        ++pos;
    }
    return t;
}

Token Parser::Expect(Tok kind, const std::string& wanted) {
    if (Peek().kind != kind) {
        Unexpected(Peek(), wanted);
    }
    return Next();
}

// Compares the whole word and folds only the script's side, so keyword must be passed in upper
// case: "Begin" matches BEGIN, while "BEG" and "BEGINS" do not. A quoted "BEGIN" is a String token
// and never matches.
bool Parser::IsKeyword(const Token& t, const char* keyword) const {
    if (t.kind != Tok::Identifier) {
        return false;
    }
    size_t i = 0;
    for (; keyword[i] != '\0'; ++i) {
        if (i >= t.text.size() ||
            std::toupper(static_cast<unsigned char>(t.text[i])) != keyword[i]) {
            return false;
        }
    }
    return i == t.text.size();
}

bool Parser::PeekBegin() {
    return Peek().kind == Tok::LBrace || PeekKeyword("BEGIN");
}
bool Parser::PeekEnd() {
    return Peek().kind == Tok::RBrace || PeekKeyword("END");
}

void Parser::ExpectBegin() {
    if (!PeekBegin()) {
        Unexpected(Peek(), "BEGIN");
    }
    Next();
}

bool Parser::TakeComma() {
    if (Peek().kind != Tok::Comma) {
        return false;
    }
    Next();
    return true;
}

std::string Parser::ExpectString(const std::string& wanted) {
    return Expect(Tok::String, wanted).text;
}

// Takes flags in any number and order and records nothing about them.
void Parser::SkipMemoryFlags() {
    static constexpr const char* kFlags[] = {"DISCARDABLE", "MOVEABLE", "FIXED",     "PURE",
                                             "IMPURE",      "PRELOAD",  "LOADONCALL"};
    for (;;) {
        bool found = false;
        for (const char* flag : kFlags) {
            found = found || PeekKeyword(flag);
        }
        if (!found) {
            return;
        }
        Next();
    }
}

// Leaves value untouched when the name is unknown. The spelling must match exactly, since the name
// is not folded.
bool Parser::Lookup(const std::string& name, uint32_t& value) const {
    auto it = defines.find(name);
    if (it != defines.end()) {
        value = it->second;
        return true;
    }
    if (auto predefined = PredefinedConstant(name)) {
        value = *predefined;
        return true;
    }
    return false;
}

// Runs from inside Peek, so it steps past the Directive token first; otherwise the Peek calls made
// by Expression would enter it again for the same line. The EndOfLine token stops the expression
// from running into the next line.
void Parser::Directive() {
    const Token directive = tokens[pos++];
    if (directive.text != "define") {
        Fail(directive.line, "unsupported directive #" + directive.text);
    }
    if (tokens[pos].kind != Tok::Identifier) {
        Unexpected(tokens[pos], "a name after #define");
    }
    const Token name = tokens[pos++];
    if (tokens[pos].kind == Tok::EndOfLine) {
        Fail(directive.line, "#define " + name.text + " needs a numeric value");
    }
    Value v = Expression();
    if (tokens[pos].kind != Tok::EndOfLine) {
        Unexpected(tokens[pos], "the end of the #define line");
    }
    ++pos;
    if (v.number < INT32_MIN || v.number > static_cast<int64_t>(UINT32_MAX)) {
        Fail(directive.line, "value of " + name.text + " does not fit 32 bits");
    }
    // Negative values are kept as their 32-bit pattern: -1 is stored as 0xFFFFFFFF.
    uint32_t value = static_cast<uint32_t>(v.number & 0xFFFFFFFF);
    uint32_t old = 0;
    // Lookup also finds the predefined constants, so a script may repeat one with the same value
    // but cannot change it.
    if (Lookup(name.text, old) && old != value) {
        Fail(directive.line, name.text + " redefined with another value");
    }
    defines[name.text] = value;
}

// Reads one operand. Signs nest by recursion, so "- -5" gives 5, and a parenthesis starts a full
// Expression again.
Value Parser::Unary() {
    Token t = Next();
    switch (t.kind) {
    case Tok::Number:
        return Value{t.value, t.isLong};
    case Tok::Minus: {
        Value v = Unary();
        return Value{-v.number, v.isLong};
    }
    case Tok::Tilde: {
        Value v = Unary();
        // The complement is taken in 32 bits and widened without a sign: ~1 gives 4294967294, not
        // -2.
        return Value{static_cast<int64_t>(~static_cast<uint32_t>(v.number & 0xFFFFFFFF)), v.isLong};
    }
    case Tok::LParen: {
        Value v = Expression();
        Expect(Tok::RParen, "')'");
        return v;
    }
    case Tok::Identifier: {
        if (IsKeyword(t, "NOT")) {
            Fail(t.line, "NOT is only allowed in a style");
        }
        uint32_t value = 0;
        if (!Lookup(t.text, value)) {
            Fail(t.line, "unknown name '" + t.text + "'");
        }
        return Value{value, false};
    }
    default:
        // Unexpected throws, so control does not run off the end of the function.
        Unexpected(t, "a number");
    }
}

Value Parser::Term() {
    Value v = Unary();
    for (;;) {
        Tok op = Peek().kind;
        if (op != Tok::Plus && op != Tok::Minus) {
            return v;
        }
        Next();
        Value r = Unary();
        v.number = op == Tok::Plus ? v.number + r.number : v.number - r.number;
        v.isLong = v.isLong || r.isLong;
        // Checking after each step keeps both operands within 32 bits of magnitude, so the 64-bit
        // sum or difference cannot overflow.
        if (v.number < -static_cast<int64_t>(UINT32_MAX) ||
            v.number > static_cast<int64_t>(UINT32_MAX)) {
            Fail(Peek().line, "value out of range");
        }
    }
}

// The sign survives only without '|': "-1" stays -1 for the callers' range checks, while "-1 | 0"
// becomes 4294967295. One operand with L makes the whole result long.
Value Parser::Expression() {
    Value v = Term();
    while (Peek().kind == Tok::Pipe) {
        Next();
        Value r = Term();
        v.number = static_cast<int64_t>(static_cast<uint32_t>(v.number & 0xFFFFFFFF) |
                                        static_cast<uint32_t>(r.number & 0xFFFFFFFF));
        v.isLong = v.isLong || r.isLong;
    }
    return v;
}

// Works from left to right, so order matters: from base 0x50010000, "NOT 0x10000 | 1" gives
// 0x50000001, while "NOT 0x10000 | 0x10000" leaves the bit set. It reads each item with Term
// because Expression would swallow the '|' and then reject a NOT after it.
uint32_t Parser::Style(uint32_t base) {
    uint32_t style = base;
    for (;;) {
        if (PeekKeyword("NOT")) {
            Next();
            style &= ~static_cast<uint32_t>(Term().number & 0xFFFFFFFF);
        } else {
            style |= static_cast<uint32_t>(Term().number & 0xFFFFFFFF);
        }
        if (Peek().kind != Tok::Pipe) {
            return style;
        }
        Next();
    }
}

uint32_t Parser::Unsigned32(const std::string& what) {
    // Noted before the expression is read, so a range error names the line where the value starts.
    int line = Peek().line;
    Value v = Expression();
    if (v.number < INT32_MIN || v.number > static_cast<int64_t>(UINT32_MAX)) {
        Fail(line, what + " does not fit 32 bits");
    }
    return static_cast<uint32_t>(v.number & 0xFFFFFFFF);
}

// Accepts -32768 to 65535 and keeps the low 16 bits, so -1 and 65535 are the same id.
uint16_t Parser::Id16(const std::string& what) {
    int line = Peek().line;
    Value v = Expression();
    if (v.number < INT16_MIN || v.number > UINT16_MAX) {
        Fail(line, what + " " + std::to_string(v.number) + " does not fit 16 bits");
    }
    return static_cast<uint16_t>(v.number & 0xFFFF);
}

int16_t Parser::Coordinate(const std::string& what) {
    int line = Peek().line;
    Value v = Expression();
    if (v.number < INT16_MIN || v.number > INT16_MAX) {
        Fail(line, what + " " + std::to_string(v.number) + " out of range");
    }
    return static_cast<int16_t>(v.number);
}

void Parser::StringTable() {
    Next();
    SkipMemoryFlags();
    ExpectBegin();
    while (!PeekEnd()) {
        int line = Peek().line;
        // Without this test a missing END would be reported as a missing number.
        if (Peek().kind == Tok::End) {
            Unexpected(Peek(), "END of STRINGTABLE");
        }
        Value v = Expression();
        if (v.number < 0 || v.number > UINT16_MAX) {
            Fail(line, "string id " + std::to_string(v.number) + " out of range 0 to 65535");
        }
        uint16_t id = static_cast<uint16_t>(v.number);
        // The comma between id and text is optional, so the result is ignored.
        TakeComma();
        std::string text = ExpectString("a string");
        if (text.size() > w32::resfmt::kMaxStringLength) {
            Fail(line, "string " + std::to_string(id) + " longer than " +
                           std::to_string(w32::resfmt::kMaxStringLength) + " characters");
        }
        // emplace does not overwrite, so the first text for an id is the one left in the script.
        if (!script->strings.emplace(id, std::move(text)).second) {
            Fail(line, "string id " + std::to_string(id) + " defined twice");
        }
    }
    Next();
}

// Reads a resource's name or id, then its type. An identifier with a known value counts as a
// number: after "#define DLG 101", "DLG DIALOG" has id 101; without the define the dialog is named
// "DLG".
void Parser::Statement() {
    if (PeekKeyword("STRINGTABLE")) {
        StringTable();
        return;
    }
    Token t = Next();
    std::string name;
    uint16_t id = 0;
    uint32_t value = 0;
    if (t.kind == Tok::Identifier && (IsKeyword(t, "BEGIN") || IsKeyword(t, "END"))) {
        Unexpected(t, "a resource statement");
    } else if (t.kind == Tok::Identifier && !Lookup(t.text, value)) {
        name = t.text;
    } else if (t.kind == Tok::String) {
        name = t.text;
        if (name.empty()) {
            Fail(t.line, "empty resource name");
        }
    } else if (t.kind == Tok::Number || t.kind == Tok::Identifier) {
        // For an identifier, the Lookup in the condition above has already filled value.
        value = t.kind == Tok::Number ? t.value : value;
        if (value == 0 || value > UINT16_MAX) {
            Fail(t.line, "resource id " + std::to_string(value) + " out of range 1 to 65535");
        }
        id = static_cast<uint16_t>(value);
    } else {
        Unexpected(t, "a resource statement");
    }
    Token type = Next();
    if (IsKeyword(type, "DIALOG")) {
        Dialog(name, id, t.line);
    } else if (IsKeyword(type, "VERSIONINFO")) {
        // VERSIONINFO gets only the line; its id is checked above but not stored.
        VersionInfo(t.line);
    } else if (type.kind == Tok::Identifier) {
        Fail(type.line, "unsupported resource type '" + type.text + "'");
    } else {
        Unexpected(type, "a resource type");
    }
}

bool ParseScript(const std::string& file, const std::string& text, Script& out, Error& error) {
    // Cleared before tokenizing, so results of an earlier call do not remain even when the lexer
    // fails.
    out = Script();
    Parser parser;
    parser.file = file;
    parser.script = &out;
    if (!Tokenize(file, text, parser.tokens, error)) {
        return false;
    }
    try {
        while (parser.Peek().kind != Tok::End) {
            parser.Statement();
        }
    } catch (const ParseFailure& failure) {
        error = failure.error;
        return false;
    }
    return true;
}

} // namespace rc
