// The scene's shared value types (points, colours, trace slots) and the sizes of its
// point buffers.
#pragma once

#include <array>
#include <cstdint>

struct TVertex {
    float X = 0;
    float Y = 0;
    float Z = 0;
};

struct TColorRGB {
    float R = 0;
    float G = 0;
    float B = 0;
};

struct TColorRGBA {
    float R = 0;
    float G = 0;
    float B = 0;
    float A = 0;
};

// One remembered position of a figure point; Alpha fades it out.
struct TTracePoint {
    float X = 0;
    float Y = 0;
    float Z = 0;
    float Alpha = 0;
};

constexpr int32_t MaxPoints = 702;     // capacity of a shape buffer
constexpr int32_t FigurePoints = 701;  // points the figure blends and draws
constexpr int32_t MaxTrace = 20;       // longest trace

using TShapePoints = std::array<TVertex, MaxPoints>;
