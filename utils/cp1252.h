// The Windows-1252 code page: the Unicode character of each 8-bit text byte, for the
// fonts and the tag reader alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Bytes outside 0x80..0x9F are Latin-1 and map to themselves; the five codes that
// Windows-1252 leaves undefined there also map to themselves, as Windows does.
inline uint32_t Cp1252ToUnicode(uint8_t byte) {
    // 0x80..0x9F; 0 marks a code the code page leaves undefined.
    constexpr uint16_t High[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
    };
    if (byte >= 0x80 && byte <= 0x9F && High[byte - 0x80] != 0) return High[byte - 0x80];
    return byte;
}

// The Windows-1252 byte of a Unicode character; '?' for one the code page lacks.
inline char UnicodeToCp1252(uint32_t code) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) return static_cast<char>(code);
    for (uint32_t byte = 0x80; byte <= 0x9F; ++byte)
        if (Cp1252ToUnicode(static_cast<uint8_t>(byte)) == code) return static_cast<char>(byte);
    return '?';
}

// The length of the UTF-8 sequence that starts with lead (1 to 4), 0 for a byte no
// strict sequence starts with (a continuation byte, an overlong lead, one past U+10FFFF).
inline size_t Utf8SequenceLength(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// UTF-8 text (the tags' text) as Windows-1252 bytes, the overlay fonts' code page: a
// character the code page lacks becomes '?', and so does each byte of a broken sequence.
inline std::string Utf8ToCp1252(const std::string& text) {
    constexpr uint32_t Lowest[5] = {0, 0, 0x80, 0x800, 0x10000};  // no overlong forms
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto lead = static_cast<uint8_t>(text[at]);
        const size_t length = Utf8SequenceLength(lead);
        bool valid = length > 0 && at + length <= text.size();
        uint32_t code = length <= 1 ? lead : lead & (0x7F >> length);
        for (size_t i = 1; valid && i < length; ++i) {
            const auto next = static_cast<uint8_t>(text[at + i]);
            valid = (next & 0xC0) == 0x80;
            code = code << 6 | (next & 0x3F);
        }
        valid = valid && code >= Lowest[length] && code <= 0x10FFFF &&
                !(code >= 0xD800 && code <= 0xDFFF);
        out += valid ? UnicodeToCp1252(code) : '?';
        at += valid ? length : 1;
    }
    return out;
}
