// Text from a pattern and a list of 32-bit arguments, by the rules of the Windows
// wvsprintfA formatter: %d %i %u %x %X %c %s with the flags '-', '0' and '#', a width,
// a precision (digits for numbers, characters for strings), and "%%". No floating
// point. The output is cut at 1024 characters.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

class FormatArg {
public:
    FormatArg(int32_t value) : Int(static_cast<uint32_t>(value)) {}
    FormatArg(uint32_t value) : Int(value) {}
    FormatArg(const char* text) : Text(text), IsText(true) {}
    FormatArg(const std::string& text) : Text(text.c_str()), IsText(true) {}

    uint32_t Int = 0;
    const char* Text = nullptr;
    bool IsText = false;
};

constexpr size_t FormatMaxLength = 1024;

std::string Format(const std::string& pattern, std::initializer_list<FormatArg> args);
