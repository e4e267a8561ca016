// A tiny supersampling rasteriser: a picture is a function from a point to a colour,
// averaged over a grid of samples in each pixel; shapes are signed distance functions.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace raster {

struct Color {
    float R = 0, G = 0, B = 0, A = 1;
};

Color Rgb(float r, float g, float b);
Color Mix(const Color& a, const Color& b, float t);  // t = 0 gives a, 1 gives b
Color Scale(const Color& c, float k);                // RGB times k, alpha kept
Color Add(const Color& a, const Color& b);           // RGB summed, alpha of a

float Clamp01(float v);
float Smoothstep(float edge0, float edge1, float v);

struct Point {
    float X = 0, Y = 0;
};

// Signed distances in pixels: negative inside the shape.
float CircleDistance(float x, float y, float cx, float cy, float radius);
float RoundRectDistance(float x, float y, float left, float top, float right, float bottom,
                        float radius);
float SegmentDistance(float x, float y, Point a, Point b);  // unsigned
float PolygonDistance(float x, float y, const std::vector<Point>& corners);

// An image in top-down rows of straight (not premultiplied) RGBA floats.
struct Image {
    int Width = 0;
    int Height = 0;
    std::vector<Color> Pixels;
    const Color& At(int x, int y) const { return Pixels[y * Width + x]; }
};

// Pixel (x, y) covers [x, x + 1) x [y, y + 1); the shader is called at
// samples x samples points inside it and the results are averaged (colour weighted
// by alpha, so transparent samples do not darken the edges).
Image Render(int width, int height, int samples, const std::function<Color(float, float)>& shader);

// Quality 0..100. Greyscale keeps only the luminance (one component).
bool WriteJpeg(const Image& image, const std::string& path, int quality, bool greyscale,
               bool progressive);
// A PAM file (RGB_ALPHA) that ImageMagick's convert turns into a PNG.
bool WritePam(const Image& image, const std::string& path);

}  // namespace raster
