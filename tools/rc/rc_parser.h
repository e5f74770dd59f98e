// rc_parser.h: the parser's state and the helpers that rc_parse.cpp (tokens,
// directives, expressions, the string table), rc_parse_dialog.cpp and
// rc_parse_version.cpp share. Internal to the compiler.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rc_lexer.h"
#include "rc_model.h"

namespace rc {

// Thrown inside the parser for the first fault; ParseScript turns it into a result.
struct ParseFailure {
    Error error;
};

// A numeric expression's value, and whether a number in it had the L suffix.
struct Value {
    int64_t number = 0;
    bool isLong = false;
};

struct Parser {
    std::string file;
    std::vector<Token> tokens;
    size_t pos = 0;
    std::map<std::string, uint32_t> defines;
    Script* script = nullptr;

    [[noreturn]] void Fail(int line, const std::string& message) const;
    [[noreturn]] void Unexpected(const Token& t, const std::string& wanted) const;
    static std::string Describe(const Token& t);

    // The next token after any directives (which are carried out on the way).
    const Token& Peek();
    Token Next();
    Token Expect(Tok kind, const std::string& wanted);
    bool IsKeyword(const Token& t, const char* keyword) const;
    bool PeekKeyword(const char* keyword) { return IsKeyword(Peek(), keyword); }
    bool PeekBegin();
    bool PeekEnd();
    void ExpectBegin();
    bool TakeComma();
    std::string ExpectString(const std::string& wanted);
    void SkipMemoryFlags();

    void Directive();
    bool Lookup(const std::string& name, uint32_t& value) const;

    // Expressions. NOT is allowed only in Style.
    Value Expression();
    Value Term();
    Value Unary();
    uint32_t Style(uint32_t base);
    uint32_t Unsigned32(const std::string& what);
    uint16_t Id16(const std::string& what);
    int16_t Coordinate(const std::string& what);

    void Statement();
    void StringTable();
    void Dialog(const std::string& name, uint16_t id, int line);
    void DialogControl(rc::Dialog& dialog);
    void VersionInfo(int line);
    void VersionBody(std::vector<VersionNode>& nodes);
};

} // namespace rc
