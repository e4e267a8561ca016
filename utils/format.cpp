/*
 * Expands a pattern from left to right into one string. For each '%', Format reads flags, width
 * and precision into a fresh Spec, takes the next argument where the type needs one, and lets Pad
 * bring the converted text to its width; Number prepares sign and digits for the numeric types.
 * Arguments are used strictly in order, and the types do not have to match: a text given to a
 * numeric type prints as 0.
 */
#include "utils/format.h"

#include <algorithm>
#include <cstring>

namespace {

struct Spec {
    bool LeftAlign = false;
    bool ZeroPad = false;
    bool Prefix = false;
    int Width = 0;
    // -1 means no precision was given, which differs from 0: "%.0s" prints no characters, "%s" the
    // whole text.
    int Precision = -1;
};

std::string Digits(uint32_t value, unsigned base, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    // The body runs once even for 0, which so gives "0" and not an empty string.
    do {
        out.insert(out.begin(), set[value % base]);
        value /= base;
    } while (value != 0);
    return out;
}

// Pads a converted field to its width. Zero padding goes between the sign or
// prefix and the digits, as the Windows formatter does; '-' wins over '0'.
std::string Pad(const std::string& sign, std::string body, const Spec& spec, bool numeric) {
    int length = static_cast<int>(sign.size() + body.size());
    // The width is a minimum; a longer field is never cut here.
    if (length >= spec.Width) return sign + body;
    std::string fill(spec.Width - length, ' ');
    if (spec.LeftAlign) return sign + body + fill;
    // For -5 with "%05d" the length is 2 and the fill 3, giving "-0005".
    if (spec.ZeroPad && numeric) return sign + std::string(fill.size(), '0') + body;
    return fill + sign + body;
}

std::string Number(uint32_t raw, char type, const Spec& spec) {
    std::string sign;
    std::string body;
    if (type == 'd' || type == 'i') {
        int32_t value = static_cast<int32_t>(raw);
        // Negating as unsigned avoids signed overflow for the lowest value: 0x80000000 gives
        // 2147483648.
        uint32_t magnitude = value < 0 ? 0u - raw : raw;
        if (value < 0) sign = "-";
        body = Digits(magnitude, 10, false);
    } else if (type == 'u') {
        body = Digits(raw, 10, false);
    } else {
        body = Digits(raw, 16, type == 'X');
        if (spec.Prefix && raw != 0) sign = type == 'X' ? "0X" : "0x";
    }
    // Precision counts digits without the sign or prefix, so "%.3d" of -5 gives "-005". It must
    // come before Pad, which measures the finished body.
    if (spec.Precision >= 0 && static_cast<int>(body.size()) < spec.Precision)
        body.insert(0, spec.Precision - body.size(), '0');
    return Pad(sign, body, spec, true);
}

}  // namespace

std::string Format(const std::string& pattern, std::initializer_list<FormatArg> args) {
    std::string out;
    auto next = args.begin();
    auto take = [&]() -> FormatArg {
        // A missing argument reads as the number 0, which %s shows as "(null)".
        if (next == args.end()) return FormatArg(0u);
        return *next++;
    };

    size_t i = 0;
    while (i < pattern.size() && out.size() < FormatMaxLength) {
        char c = pattern[i++];
        if (c != '%') {
            out += c;
            continue;
        }
        Spec spec;
        for (; i < pattern.size(); ++i) {
            if (pattern[i] == '-')
                spec.LeftAlign = true;
            else if (pattern[i] == '0')
                spec.ZeroPad = true;
            else if (pattern[i] == '#')
                spec.Prefix = true;
            else
                break;
        }
        // The flag loop has already taken leading zeros: in "%08x" the 0 is a flag and the 8 the
        // width. The cap at 4096 keeps the multiplication from overflowing on long digit runs.
        while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9')
            spec.Width = std::min(spec.Width * 10 + (pattern[i++] - '0'), 4096);
        if (i < pattern.size() && pattern[i] == '.') {
            ++i;
            spec.Precision = 0;
            while (i < pattern.size() && pattern[i] >= '0' && pattern[i] <= '9')
                spec.Precision = std::min(spec.Precision * 10 + (pattern[i++] - '0'), 4096);
        }
        // Size prefixes are accepted and ignored: every argument is 32 bits wide.
        while (i < pattern.size() && (pattern[i] == 'l' || pattern[i] == 'h')) ++i;
        // A pattern that ends inside a specification prints nothing for it: "50%" gives "50".
        if (i >= pattern.size()) break;
        char type = pattern[i++];
        switch (type) {
            case 'd':
            case 'i':
            case 'u':
            case 'x':
            case 'X':
                out += Number(take().Int, type, spec);
                break;
            case 'c':
                out += Pad("", std::string(1, static_cast<char>(take().Int & 0xFF)), spec, false);
                break;
            case 's': {
                FormatArg arg = take();
                // A number passed to %s is not treated as an address; it gives "(null)", as a null
                // text does.
                const char* text = arg.IsText && arg.Text ? arg.Text : "(null)";
                std::string body(text);
                if (spec.Precision >= 0 && static_cast<int>(body.size()) > spec.Precision)
                    body.resize(spec.Precision);
                out += Pad("", body, spec, false);
                break;
            }
            default:
                // "%%" and any unknown type letter give the letter itself.
                out += type;
                break;
        }
    }
    // The loop checks the length only between items, so one wide field can overshoot the limit.
    if (out.size() > FormatMaxLength) out.resize(FormatMaxLength);
    return out;
}
