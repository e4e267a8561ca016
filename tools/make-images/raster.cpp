/*
 * Turns a colour function into pixels and pixels into files. Shaders combine the distance
 * functions with the colour helpers, Render() averages their results into straight-alpha floats,
 * and the two writers reduce those to bytes. Nothing is clamped to 0..1 on the way unless a shader
 * does it, so ToByte() is where overbright values are finally cut. WriteJpeg() flattens the
 * picture over black, while WritePam() keeps the alpha.
 */
#include "raster.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace raster {

Color Rgb(float r, float g, float b) { return Color{r, g, b, 1}; }

// Alpha is blended too, and t is not clamped: values outside 0..1 extrapolate past a or b.
Color Mix(const Color& a, const Color& b, float t) {
    return Color{a.R + (b.R - a.R) * t, a.G + (b.G - a.G) * t, a.B + (b.B - a.B) * t,
                 a.A + (b.A - a.A) * t};
}

Color Scale(const Color& c, float k) { return Color{c.R * k, c.G * k, c.B * k, c.A}; }

Color Add(const Color& a, const Color& b) { return Color{a.R + b.R, a.G + b.G, a.B + b.B, a.A}; }

float Clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

// Gives 0 up to edge0 and 1 from edge1 on, with flat ends; a quarter of the way gives 0.156. The
// edges must differ, since their difference is the divisor.
float Smoothstep(float edge0, float edge1, float v) {
    float t = Clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

float CircleDistance(float x, float y, float cx, float cy, float radius) {
    return std::hypot(x - cx, y - cy) - radius;
}

float RoundRectDistance(float x, float y, float left, float top, float right, float bottom,
                        float radius) {
    float cx = (left + right) / 2, cy = (top + bottom) / 2;
    // Measures from the rectangle shrunk by the radius, which must not exceed half the shorter
    // side. For a box 8..248 with radius 52, the middle of the top edge has qy = 120 - 68 = 52,
    // and taking off the radius gives 0; the centre gives -68 - 52 = -120.
    float qx = std::fabs(x - cx) - ((right - left) / 2 - radius);
    float qy = std::fabs(y - cy) - ((bottom - top) / 2 - radius);
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    float inside = std::min(std::max(qx, qy), 0.0f);
    return outside + inside - radius;
}

float SegmentDistance(float x, float y, Point a, Point b) {
    float dx = b.X - a.X, dy = b.Y - a.Y;
    float length2 = dx * dx + dy * dy;
    // Clamping the projection to the segment makes the ends round. A segment of zero length falls
    // back to the distance from point a.
    float t = length2 > 0 ? Clamp01(((x - a.X) * dx + (y - a.Y) * dy) / length2) : 0;
    return std::hypot(x - (a.X + t * dx), y - (a.Y + t * dy));
}

float PolygonDistance(float x, float y, const std::vector<Point>& corners) {
    float nearest = 1e30f;
    bool inside = false;
    // Starting j at the last corner includes the closing edge. With no corners the loop never runs
    // and the point counts as far outside.
    for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
        const Point& a = corners[i];
        const Point& b = corners[j];
        nearest = std::min(nearest, SegmentDistance(x, y, a, b));
        // Counts edges crossed to the right of the point; an odd number means inside. Comparing
        // both ends with the same strict test counts a shared corner once and skips level edges,
        // which would divide by zero.
        if ((a.Y > y) != (b.Y > y) && x < (b.X - a.X) * (y - a.Y) / (b.Y - a.Y) + a.X) {
            inside = !inside;
        }
    }
    return inside ? -nearest : nearest;
}

Image Render(int width, int height, int samples, const std::function<Color(float, float)>& shader) {
    Image image;
    image.Width = width;
    image.Height = height;
    image.Pixels.resize(static_cast<size_t>(width) * height);
    float step = 1.0f / samples;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Color sum{0, 0, 0, 0};
            for (int j = 0; j < samples; ++j) {
                for (int i = 0; i < samples; ++i) {
                    // Samples sit at the centres of the sub-cells: with 8 a side, the offsets run
                    // from 0.0625 to 0.9375.
                    Color c = shader(x + (i + 0.5f) * step, y + (j + 0.5f) * step);
                    sum.R += c.R * c.A;
                    sum.G += c.G * c.A;
                    sum.B += c.B * c.A;
                    sum.A += c.A;
                }
            }
            Color& out = image.Pixels[static_cast<size_t>(y) * width + x];
            out.A = sum.A / (samples * samples);
            // Dividing by the summed alpha undoes the weighting: half opaque red and half clear
            // samples give full red at alpha 0.5. A wholly clear pixel skips this and keeps its
            // default black with alpha 0.
            if (sum.A > 0) out = Color{sum.R / sum.A, sum.G / sum.A, sum.B / sum.A, out.A};
        }
    }
    return image;
}

namespace {

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

// Unpremultiplied colour over black: what a JPEG without alpha shows.
std::vector<uint8_t> OpaqueBytes(const Image& image, bool greyscale) {
    std::vector<uint8_t> bytes;
    for (const Color& c : image.Pixels) {
        // Multiplying by alpha is the same as compositing over black.
        Color shown = Scale(c, c.A);
        if (greyscale) {
            bytes.push_back(ToByte(0.299f * shown.R + 0.587f * shown.G + 0.114f * shown.B));
        } else {
            bytes.push_back(ToByte(shown.R));
            bytes.push_back(ToByte(shown.G));
            bytes.push_back(ToByte(shown.B));
        }
    }
    return bytes;
}

}  // namespace

bool WriteJpeg(const Image& image, const std::string& path, int quality, bool greyscale,
               bool progressive) {
    std::vector<uint8_t> bytes = OpaqueBytes(image, greyscale);
    tjhandle handle = tjInitCompress();
    if (!handle) return false;
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    // Full chroma resolution: the images have thin coloured edges.
    int flags = TJFLAG_ACCURATEDCT | (progressive ? TJFLAG_PROGRESSIVE : 0);
    // The null buffer and zero size let the library allocate the output, hence tjFree() below. A
    // pitch of 0 means the rows are tightly packed, as OpaqueBytes() lays them out.
    int result = tjCompress2(handle, bytes.data(), image.Width, 0, image.Height,
                             greyscale ? TJPF_GRAY : TJPF_RGB, &jpeg, &size,
                             greyscale ? TJSAMP_GRAY : TJSAMP_444, quality, flags);
    bool ok = result == 0;
    // The message belongs to the handle, so it is read before tjDestroy().
    if (!ok) std::fprintf(stderr, "make-images: %s: %s\n", path.c_str(), tjGetErrorStr2(handle));
    if (ok) {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(jpeg), static_cast<std::streamsize>(size));
        ok = static_cast<bool>(file);
    }
    tjFree(jpeg);
    tjDestroy(handle);
    return ok;
}

bool WritePam(const Image& image, const std::string& path) {
    // Binary mode keeps newline bytes in the header and pixels from being translated on Windows.
    std::ofstream file(path, std::ios::binary);
    file << "P7\nWIDTH " << image.Width << "\nHEIGHT " << image.Height
         << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (const Color& c : image.Pixels) {
        uint8_t rgba[4] = {ToByte(c.R), ToByte(c.G), ToByte(c.B), ToByte(c.A)};
        file.write(reinterpret_cast<const char*>(rgba), 4);
    }
    return static_cast<bool>(file);
}

}  // namespace raster
