// Numbers typed by people (command-line options, environment variables, tag fields): the
// whole text must be the number, and the number must fit. The INI file is read by
// platform/profile instead, which keeps the old reader's rule of taking the digits a value
// starts with.
#pragma once

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <type_traits>

// text as a number of T from lowest to highest: digits with an optional sign ("-" or one
// "+"), a float also with a fraction and an exponent; nothing before or after it, no
// blanks, no infinity and no NaN. Empty for anything else, and for a number out of range.
template <class T>
std::optional<T> ReadNumber(std::string_view text, T lowest = std::numeric_limits<T>::lowest(),
                            T highest = std::numeric_limits<T>::max()) {
    static_assert(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>);
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(value)) return std::nullopt;
    }
    if (value < lowest || value > highest) return std::nullopt;
    return value;
}
