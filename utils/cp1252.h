// The Windows-1252 code page: the Unicode character of each 8-bit text byte, for the
// fonts and the tag reader alike, and strict UTF-8 to and from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// The character of the strict UTF-8 sequence at text[at] into code, and its length
// (1 to 4); 0 for bytes no strict sequence is (a stray continuation byte, a sequence cut
// short, an overlong form, a surrogate, anything past U+10FFFF).
inline size_t DecodeUtf8(std::string_view text, size_t at, uint32_t& code) {
    const auto lead = static_cast<uint8_t>(text[at]);
    constexpr uint32_t Lowest[5] = {0, 0, 0x80, 0x800, 0x10000};
    const size_t length = lead < 0x80                    ? 1
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (length == 0 || at + length > text.size()) return 0;
    code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(text[at + i]);
        if ((next & 0xC0) != 0x80) return 0;
        code = code << 6 | (next & 0x3F);
    }
    if (code < Lowest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

// True when the whole text is strict UTF-8.
inline bool IsValidUtf8(std::string_view text) {
    uint32_t code = 0;
    for (size_t at = 0, length; at < text.size(); at += length)
        if ((length = DecodeUtf8(text, at, code)) == 0) return false;
    return true;
}

// UTF-8 text (the tags' text) as Windows-1252 bytes, the overlay fonts' code page: a
// character the code page lacks becomes '?', and so does each byte of a broken sequence.
inline std::string Utf8ToCp1252(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        const size_t length = DecodeUtf8(text, at, code);
        out += length > 0 ? UnicodeToCp1252(code) : '?';
        at += length > 0 ? length : 1;
    }
    return out;
}

// Windows-1252 text as UTF-8 (the tags' 8-bit text).
inline std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const uint32_t code = Cp1252ToUnicode(static_cast<uint8_t>(c));
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}
