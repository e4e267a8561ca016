// Small text helpers on the standard library. Case is ASCII case: the names and keys
// compared here are ASCII, and a byte of UTF-8 text has no case of its own (the C
// library's tolower would follow the locale GTK sets).
#pragma once

#include <string>
#include <string_view>

// text without the characters of blanks at its start and end.
std::string Trim(std::string_view text, std::string_view blanks = " \t");
// text without the characters for which isBlank holds at its start and end.
std::string TrimIf(std::string_view text, bool (*isBlank)(char));

// 'A'..'Z' as 'a'..'z'; every other byte as it is.
constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
// 'a'..'z' as 'A'..'Z'; every other byte as it is.
constexpr char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
// text with its ASCII capitals in lower case.
std::string AsciiLower(std::string_view text);

// a and b are the same but for ASCII case ("Volume" and "VOLUME").
bool EqualsNoCase(std::string_view a, std::string_view b);
// text starts with prefix but for ASCII case ("FILE:///a" with "file://").
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
