// symbol_map.h: the characters of the Symbol character set as Unicode.
//
// Text in a font of SYMBOL_CHARSET names glyphs by their codes in the Symbol
// font's encoding (0x61 is alpha, 0x3D the equals sign). When no installed font
// has a symbol character map of its own, text.cpp draws each code as the Unicode
// character that the standard Symbol-to-Unicode table gives it.
#pragma once

#include <cstdint>

namespace w32::gdi {

// The Unicode characters for one Symbol code: the table's, and a second choice
// for fonts that lack it (0: none). The table puts a few glyphs into the private
// use area (bracket pieces, the serif and sans serif registered, copyright and
// trademark signs, the extenders); their second choice is the standard character
// of the same glyph.
struct SymbolChar {
    uint32_t unicode;   // 0: the code has no character
    uint32_t alternate; // 0: none
};

// code: a byte of the text. Codes below 0x20, 0x7F to 0x9F, 0xF0 and 0xFF have no
// character.
SymbolChar SymbolToUnicode(uint8_t code);

} // namespace w32::gdi
