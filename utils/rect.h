// Rectangles in client pixels. A point is inside when Left <= x < Right and
// Top <= y < Bottom.
#pragma once

#include <cstdint>

struct TRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
};

inline bool PtInRect(const TRect& r, int32_t x, int32_t y) {
    return r.Left <= x && x < r.Right && r.Top <= y && y < r.Bottom;
}

// Grows the rectangle by dx, dy on every side (negative values shrink it).
inline TRect InflateRect(TRect r, int32_t dx, int32_t dy) {
    r.Left -= dx;
    r.Top -= dy;
    r.Right += dx;
    r.Bottom += dy;
    return r;
}

inline TRect MakeRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return TRect{left, top, right, bottom};
}
