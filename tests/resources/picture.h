// Test helpers: pixels of a loaded bitmap addressed as the drawing code does,
// by picture position (from the top-left) or by texture coordinate (t = 0 at the bottom).
#pragma once

#include <algorithm>
#include <cstdint>

#include "resources/imgload.h"

struct Rgb {
    int R = 0, G = 0, B = 0;
    int Sum() const { return R + G + B; }
    int Spread() const { return std::max({R, G, B}) - std::min({R, G, B}); }
};

// Column x, row y counted from the picture's top row.
inline Rgb PicturePixel(const TBitmap& bitmap, int x, int y) {
    int row = bitmap.Height - 1 - y;  // rows are stored bottom-up
    const uint8_t* p = bitmap.Bits.data() + static_cast<size_t>(row) * bitmap.WidthBytes + x * 3;
    return {p[2], p[1], p[0]};
}

// The texel under texture coordinate (s, t).
inline Rgb TexturePixel(const TBitmap& bitmap, double s, double t) {
    int x = std::clamp(static_cast<int>(s * bitmap.Width), 0, bitmap.Width - 1);
    int rowFromBottom = std::clamp(static_cast<int>(t * bitmap.Height), 0, bitmap.Height - 1);
    return PicturePixel(bitmap, x, bitmap.Height - 1 - rowFromBottom);
}

// Calls visit(pixel) for every texel whose centre lies inside [s0, s1] x [t0, t1].
template <typename Visit>
void ForEachTexel(const TBitmap& bitmap, double s0, double t0, double s1, double t1, Visit visit) {
    for (int x = 0; x < bitmap.Width; ++x) {
        double s = (x + 0.5) / bitmap.Width;
        if (s < s0 || s > s1) continue;
        for (int rowFromBottom = 0; rowFromBottom < bitmap.Height; ++rowFromBottom) {
            double t = (rowFromBottom + 0.5) / bitmap.Height;
            if (t < t0 || t > t1) continue;
            visit(PicturePixel(bitmap, x, bitmap.Height - 1 - rowFromBottom));
        }
    }
}

inline Rgb AverageTexel(const TBitmap& bitmap, double s0, double t0, double s1, double t1) {
    long r = 0, g = 0, b = 0, n = 0;
    ForEachTexel(bitmap, s0, t0, s1, t1, [&](Rgb p) {
        r += p.R;
        g += p.G;
        b += p.B;
        ++n;
    });
    if (n == 0) return {};
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}
