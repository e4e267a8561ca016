// The Windows-1252 code page: the Unicode character of each 8-bit text byte, for the
// fonts and the tag reader alike.
#pragma once

#include <cstdint>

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
