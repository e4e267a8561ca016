// The two 16-bit halves of a window message's parameter, as the window procedure and
// the dialog procedures read them and the window module packs them.
#pragma once

#include <cstdint>

inline uint16_t LowWord(uintptr_t value) { return static_cast<uint16_t>(value & 0xFFFF); }
inline uint16_t HighWord(uintptr_t value) { return static_cast<uint16_t>((value >> 16) & 0xFFFF); }

// Screen coordinates and wheel deltas are signed halves.
inline int16_t SignedLowWord(uintptr_t value) { return static_cast<int16_t>(LowWord(value)); }
inline int16_t SignedHighWord(uintptr_t value) { return static_cast<int16_t>(HighWord(value)); }

// low | high << 16, each cut to 16 bits.
inline uintptr_t MakeWords(int32_t low, int32_t high) {
    return (static_cast<uint32_t>(low) & 0xFFFF) | ((static_cast<uint32_t>(high) & 0xFFFF) << 16);
}
