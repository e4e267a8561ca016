// Compares a picture drawn at display scale 2 with the one drawn at scale 1: the large
// one is reduced to half its size, each pixel the mean of a 2 x 2 block, and the two are
// then compared pixel by pixel. RGB rows, bottom row first, as glReadPixels gives them.
// Also the small helpers the picture tests share (lit pixels, RGB of RGBA).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

inline std::vector<uint8_t> HalvedPicture(const std::vector<uint8_t>& pixels, int width,
                                          int height) {
    const int w = width / 2;
    const int h = height / 2;
    std::vector<uint8_t> half(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum += pixels[((static_cast<size_t>(2 * y + dy) * width) + 2 * x + dx) * 3 +
                                      c];
                half[(static_cast<size_t>(y) * w + x) * 3 + c] = static_cast<uint8_t>(sum / 4);
            }
        }
    }
    return half;
}

struct PictureDifference {
    double MeanPerChannel = 0;  // mean absolute difference of all channels, 0..255
    double FarApart = 0;        // share of pixels with a channel more than 96 apart
};

inline PictureDifference Difference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    PictureDifference d;
    if (a.size() != b.size() || a.empty()) return {255, 1};
    uint64_t total = 0;
    size_t far = 0;
    for (size_t i = 0; i < a.size(); i += 3) {
        bool apart = false;
        for (size_t c = 0; c < 3; ++c) {
            const int delta = std::abs(a[i + c] - b[i + c]);
            total += static_cast<uint64_t>(delta);
            apart = apart || delta > 96;
        }
        far += apart;
    }
    d.MeanPerChannel = static_cast<double>(total) / static_cast<double>(a.size());
    d.FarApart = static_cast<double>(far) / static_cast<double>(a.size() / 3);
    return d;
}

// Pixels lit (not black) in the picture.
inline size_t LitPixels(const std::vector<uint8_t>& pixels) {
    size_t n = 0;
    for (size_t i = 0; i < pixels.size(); i += 3) n += pixels[i] || pixels[i + 1] || pixels[i + 2];
    return n;
}

// RGB of an RGBA picture, the alpha dropped.
inline std::vector<uint8_t> RgbOf(const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) rgb.insert(rgb.end(), &rgba[i], &rgba[i + 3]);
    return rgb;
}
