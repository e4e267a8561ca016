// Decodes a JPEG held in memory into the pixels of a 24-bit device-independent
// bitmap: rows bottom-up, B, G, R per pixel, each row padded to a multiple of 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace image {

struct Dib {
    int Width = 0;
    int Height = 0;
    int BitsPerPixel = 0;       // always 24 after a successful decode
    int Stride = 0;             // bytes per row, a multiple of 4
    std::vector<uint8_t> Bits;  // Stride x Height bytes, the picture's bottom row first
};

// True and the decoded picture in out; false (out left empty, the reason on standard
// error) when the bytes are not a complete, readable JPEG. Greyscale pictures come
// out as B = G = R.
bool DecodeJpeg(const uint8_t* data, size_t size, Dib& out);

// Row length in bytes of a bitmap of that width and bit count: whole 32-bit words.
int DibStride(int width, int bitsPerPixel);

}  // namespace image
