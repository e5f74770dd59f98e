// rc_parse.h: reads a resource script into a Script.
//
// The language: top-level statements STRINGTABLE, "name DIALOG" and
// "name VERSIONINFO", with BEGIN/END or braces; #define NAME value; the
// constants of rc_constants.h; numeric expressions with | + - ~ and
// parentheses, and NOT inside a style to remove bits from the statement's
// default style. Keywords are case-insensitive, constants case-sensitive.
#pragma once

#include <string>

#include "rc_model.h"

namespace rc {

// Parses text (the contents of file, named in diagnostics). Returns false with
// error set (file, line, message) on the first fault; out then holds what was read before it.
bool ParseScript(const std::string& file, const std::string& text, Script& out, Error& error);

} // namespace rc
