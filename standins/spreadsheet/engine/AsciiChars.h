#pragma once

namespace spreadsheet {

// The character classes of the formula and address grammars and of the
// entered-value keywords, which are ASCII whatever the process's locale: the C
// library's forms would read a UTF-8 text's bytes by that locale, and cost a
// call for every character of every cell.
inline bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

inline bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline bool isAsciiLetterOrDigit(char c) {
    return isAsciiLetter(c) || isAsciiDigit(c);
}

inline char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace spreadsheet
