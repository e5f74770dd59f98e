// script_text.h: reading the words of a dialog script's line, and finding a control
// text's mnemonic. Header only: the stand-in's dialog manager and the Windows host's
// player of the same scripts read them alike.
#pragma once

#include <cstddef>
#include <string>

namespace common {

// Skips the blanks (spaces, tabs) at pos, then reads the word up to the next blank;
// pos is left after it.
inline std::string ScriptWord(const std::string& t, size_t& pos) {
    while (pos < t.size() && (t[pos] == ' ' || t[pos] == '\t')) {
        ++pos;
    }
    const size_t start = pos;
    while (pos < t.size() && t[pos] != ' ' && t[pos] != '\t') {
        ++pos;
    }
    return t.substr(start, pos - start);
}

// The rest of the line from pos, without blanks around it and without one pair of
// double quotes around the whole; pos is left at the end of the line.
inline std::string ScriptRest(const std::string& t, size_t& pos) {
    size_t start = pos;
    while (start < t.size() && (t[start] == ' ' || t[start] == '\t')) {
        ++start;
    }
    size_t end = t.size();
    while (end > start && (t[end - 1] == ' ' || t[end - 1] == '\t')) {
        --end;
    }
    std::string rest = t.substr(start, end - start);
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
        rest = rest.substr(1, rest.size() - 2);
    }
    pos = t.size();
    return rest;
}

// The position of the mnemonic's '&' in text ("&&" is a plain '&'), or npos.
inline size_t MnemonicIndex(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] == '&') {
                ++i;
                continue;
            }
            return i;
        }
    }
    return std::string::npos;
}

} // namespace common
