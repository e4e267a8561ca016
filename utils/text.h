// Small text helpers on the standard library.
#pragma once

#include <string>
#include <string_view>

// text without the characters of blanks at its start and end.
std::string Trim(std::string_view text, std::string_view blanks = " \t");
// text without the characters for which isBlank holds at its start and end.
std::string TrimIf(std::string_view text, bool (*isBlank)(char));
