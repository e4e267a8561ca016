/*
 * Builds one picture in two forms from the same constants and the same Dots() and StarCorners().
 * Svg() writes it as text elements, while Render() samples Shade(), which works out the colour of
 * a single point in 256-unit space. Both paint back to front in the same order: tile, rim, far
 * dots, glow, star, near dots. A change to the order or to a shape in one has to be repeated in
 * the other, or the two forms drift apart.
 */
#include "icon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using raster::Color;
using raster::Point;

namespace icon {
namespace {

// The design in 256-unit coordinates: a rounded dark-blue tile, a ring of points
// around a glowing four-pointed star.
constexpr float TileLeft = 8, TileRight = 248, TileRadius = 52, RimWidth = 3;
const Color TileTop{0.10f, 0.20f, 0.45f, 1};
const Color TileBottom{0.03f, 0.07f, 0.20f, 1};
const Color Rim{0.35f, 0.55f, 0.95f, 0.8f};
const Color GlowColor{0.50f, 0.80f, 1.00f, 0.55f};
constexpr float GlowRadius = 74;
const Color StarColor{0.92f, 0.97f, 1.00f, 1};
const Color DotColor{0.45f, 0.85f, 1.00f, 1};
constexpr float Centre = 128;

struct Dot {
    float X, Y, Radius, Opacity;
    bool Front;
};

// Fourteen points on a tilted ellipse; the near half larger and brighter.
std::vector<Dot> Dots() {
    // Y grows downwards, so a positive sine is the lower, near half. For i = 0 the angle is 0.2
    // and the sine about 0.2, so depth is 0.6, the radius 7.2, the opacity 0.78 and Front is true.
    std::vector<Dot> dots;
    const float tilt = -0.35f;
    for (int i = 0; i < 14; ++i) {
        float a = 2 * 3.14159265f * i / 14 + 0.2f;
        float ex = 84 * std::cos(a), ey = 30 * std::sin(a);
        float depth = (std::sin(a) + 1) / 2;  // 0 far, 1 near
        dots.push_back({Centre + ex * std::cos(tilt) - ey * std::sin(tilt),
                        Centre + ex * std::sin(tilt) + ey * std::cos(tilt), 4.5f + 4.5f * depth,
                        0.45f + 0.55f * depth, std::sin(a) > 0});
    }
    return dots;
}

std::vector<Point> StarCorners() {
    std::vector<Point> corners;
    for (int i = 0; i < 8; ++i) {
        // Starting at minus a quarter turn puts the first tip straight up, at (128, 62). Even
        // corners are tips at radius 66 and odd ones are notches at 13, so the first notch lands
        // near (137.2, 118.8).
        float a = 3.14159265f / 4 * i - 3.14159265f / 2;
        float r = i % 2 == 0 ? 66 : 13;
        corners.push_back({Centre + r * std::cos(a), Centre + r * std::sin(a)});
    }
    return corners;
}

// Drops alpha, so callers write it as a separate opacity attribute. Clamping keeps each channel to
// two digits, which with the '#' and the terminator exactly fills the 8 bytes; TileTop gives
// "#1a3373".
std::string Hex(const Color& c) {
    char text[8];
    auto byte = [](float v) { return static_cast<int>(std::lround(raster::Clamp01(v) * 255)); };
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c.R), byte(c.G), byte(c.B));
    return text;
}

std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// Straight-alpha "over".
Color Over(const Color& top, const Color& below) {
    float a = top.A + below.A * (1 - top.A);
    // Two fully transparent colours would otherwise divide by zero below.
    if (a <= 0) return Color{0, 0, 0, 0};
    auto channel = [&](float t, float b) { return (t * top.A + b * below.A * (1 - top.A)) / a; };
    return Color{channel(top.R, below.R), channel(top.G, below.G), channel(top.B, below.B), a};
}

Color WithAlpha(Color c, float alpha) {
    c.A = alpha;
    return c;
}

Color Shade(float x, float y) {
    // Built on the first call and kept, because Shade runs once for every sample of every pixel.
    static const std::vector<Dot> dots = Dots();
    static const std::vector<Point> star = StarCorners();
    Color c{0, 0, 0, 0};
    float tile =
        raster::RoundRectDistance(x, y, TileLeft, TileLeft, TileRight, TileRight, TileRadius);
    if (tile < 0) c = raster::Mix(TileTop, TileBottom, (y - TileLeft) / (TileRight - TileLeft));
    // The band reaches 1.5 units to each side of the edge, as an SVG stroke does. Its outer half
    // lies over nothing and so keeps the rim's own 0.8 alpha.
    if (std::fabs(tile) < RimWidth / 2) c = Over(Rim, c);
    auto drawDots = [&](bool front) {
        for (const Dot& d : dots) {
            if (d.Front == front && raster::CircleDistance(x, y, d.X, d.Y, d.Radius) < 0) {
                c = Over(WithAlpha(DotColor, d.Opacity), c);
            }
        }
    };
    drawDots(false);
    float r = std::hypot(x - Centre, y - Centre);
    // Alpha falls in a straight line from 0.55 at the centre to 0 at the radius, 0.275 halfway,
    // matching the two stops of the SVG gradient.
    if (r < GlowRadius) c = Over(WithAlpha(GlowColor, GlowColor.A * (1 - r / GlowRadius)), c);
    if (raster::PolygonDistance(x, y, star) < 0) c = Over(StarColor, c);
    drawDots(true);
    return c;
}

}  // namespace

std::string Svg() {
    std::string s;
    s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
         "viewBox=\"0 0 256 256\">\n";
    s += "  <defs>\n";
    s += "    <linearGradient id=\"tile\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n";
    s += "      <stop offset=\"0\" stop-color=\"" + Hex(TileTop) + "\"/>\n";
    s += "      <stop offset=\"1\" stop-color=\"" + Hex(TileBottom) + "\"/>\n";
    s += "    </linearGradient>\n";
    // Without coordinates the gradient spans the bounding box of the shape it fills, so it ends
    // exactly at the glow circle's edge.
    s += "    <radialGradient id=\"glow\">\n";
    s += "      <stop offset=\"0\" stop-color=\"" + Hex(GlowColor) + "\" stop-opacity=\"" +
         Number(GlowColor.A) + "\"/>\n";
    s += "      <stop offset=\"1\" stop-color=\"" + Hex(GlowColor) + "\" stop-opacity=\"0\"/>\n";
    s += "    </radialGradient>\n";
    s += "  </defs>\n";
    float size = TileRight - TileLeft;
    s += "  <rect x=\"" + Number(TileLeft) + "\" y=\"" + Number(TileLeft) + "\" width=\"" +
         Number(size) + "\" height=\"" + Number(size) + "\" rx=\"" + Number(TileRadius) +
         "\" fill=\"url(#tile)\" stroke=\"" + Hex(Rim) + "\" stroke-opacity=\"" + Number(Rim.A) +
         "\" stroke-width=\"" + Number(RimWidth) + "\"/>\n";
    auto dots = [&](bool front) {
        for (const Dot& d : Dots()) {
            if (d.Front != front) continue;
            s += "  <circle cx=\"" + Number(d.X) + "\" cy=\"" + Number(d.Y) + "\" r=\"" +
                 Number(d.Radius) + "\" fill=\"" + Hex(DotColor) + "\" fill-opacity=\"" +
                 Number(d.Opacity) + "\"/>\n";
        }
    };
    dots(false);
    s += "  <circle cx=\"128\" cy=\"128\" r=\"" + Number(GlowRadius) + "\" fill=\"url(#glow)\"/>\n";
    s += "  <polygon fill=\"" + Hex(StarColor) + "\" points=\"";
    for (const Point& p : StarCorners()) s += Number(p.X) + "," + Number(p.Y) + " ";
    // The loop leaves a space after the last corner; it is turned into the quote that closes the
    // points attribute.
    s.back() = '"';
    s += "/>\n";
    dots(true);
    s += "</svg>\n";
    return s;
}

raster::Image Render(int size) {
    float scale = 256.0f / size;
    // A pixel of a small icon covers more of the design: at 48 it spans 5.33 units, so 16 samples
    // a side lie a third of a unit apart and still catch the 3-unit rim.
    int samples = size <= 64 ? 16 : 8;
    return raster::Render(size, size, samples,
                          [scale](float x, float y) { return Shade(x * scale, y * scale); });
}

}  // namespace icon
