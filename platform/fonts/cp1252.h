// The Windows-1252 code page: the Unicode character of each 8-bit text byte.
#pragma once

#include <cstdint>

namespace fonts {

// Bytes outside 0x80..0x9F are Latin-1 and map to themselves; the five codes that
// Windows-1252 leaves undefined there also map to themselves, as Windows does.
uint32_t Cp1252ToUnicode(uint8_t byte);

}  // namespace fonts
