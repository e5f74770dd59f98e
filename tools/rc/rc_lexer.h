// rc_lexer.h: the tokens of a resource script.
//
// Comments (// and /* */), white space and a leading UTF-8 byte order mark
// are dropped; lines end with LF or CR LF. A '#' that begins a line
// (after white space) starts a directive: the lexer returns a Directive token
// with the directive's name, the tokens of the rest of the line, and an EndOfLine
// token; elsewhere line ends are not tokens. Strings take "" and \" for a quote
// and the escapes \n \t \r \a \\; numbers are decimal or 0x hexadecimal, with
// optional L and U suffixes (L marks a 32-bit value where the size matters).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rc_model.h"

namespace rc {

enum class Tok {
    Identifier,
    Number,
    String,
    Comma,
    Pipe,
    Plus,
    Minus,
    Tilde,
    LParen,
    RParen,
    LBrace,
    RBrace,
    Directive,
    EndOfLine, // only after a directive's tokens
    End,
};

struct Token {
    Tok kind = Tok::End;
    int line = 0;
    std::string text; // identifier, directive name or decoded string
    uint32_t value = 0;
    bool isLong = false; // number written with an L suffix
};

// Splits text into tokens. Returns false with error set on the first fault.
bool Tokenize(const std::string& file, const std::string& text, std::vector<Token>& out,
              Error& error);

} // namespace rc
