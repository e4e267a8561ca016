#include "pictures.h"

#include <algorithm>
#include <cmath>
#include <vector>

using raster::Add;
using raster::Clamp01;
using raster::Color;
using raster::Mix;
using raster::Point;
using raster::Rgb;
using raster::Scale;
using raster::Smoothstep;

namespace pictures {
namespace {

constexpr int Samples = 8;  // 8 x 8 samples a pixel
constexpr float Pi = 3.14159265f;

const Color Black = Rgb(0, 0, 0);

// ---- Star sprite ----------------------------------------------------------------

float SpikeAlong(float along, float across, float length) {
    float fade = std::max(0.0f, 1.0f - std::fabs(along) / length);
    float width = 0.25f + 0.9f * fade;
    return std::pow(fade, 1.6f) * std::exp(-(across * across) / (2 * width * width));
}

float StarIntensity(float x, float y) {
    float dx = x - 16, dy = y - 16;
    float r = std::hypot(dx, dy);
    float core = std::exp(-(r * r) / (2 * 1.7f * 1.7f));
    float glow = 0.42f * std::exp(-r / 3.0f) * (1 - Smoothstep(10, 15.5f, r));
    float spikes = SpikeAlong(dx, dy, 15.5f) + SpikeAlong(dy, dx, 15.5f);
    return Clamp01(core + glow + 0.85f * spikes);
}

// ---- Panel atlas ----------------------------------------------------------------
// Picture rows counted from the top. The frame border is 16 pixels wide and the same
// on all four sides (the frame is drawn flipped top to bottom); inside it, in columns
// 16..112: the HELP header (rows 16..38), the footer box (42..64), the green bar
// (68..80), the red bar (80..88, carried on to 96 where nothing samples it) and panel
// grey below (96..112).

const Color PanelGrey = Rgb(0.50f, 0.52f, 0.56f);
const Color FrameRim = Rgb(0.82f, 0.87f, 0.96f);
const Color Outline = Rgb(0.85f, 0.90f, 1.00f);

Color FrameBorder(float x, float y) {
    float d = raster::RoundRectDistance(x, y, 0.5f, 0.5f, 127.5f, 127.5f, 11);
    if (d > 0) return Black;
    if (d > -1.6f) return FrameRim;
    float inside = -d - 1.6f;
    // A soft bevel just inside the rim, gone well before the 16th pixel.
    return Add(PanelGrey, Scale(Rgb(1, 1, 1), 0.16f * std::exp(-inside / 2.2f)));
}

// "HELP" as strokes, each letter 5 wide and 10 high, from (left, top).
float HelpLettersDistance(float x, float y, float left, float top) {
    struct Stroke {
        float X0, Y0, X1, Y1;
    };
    static const std::vector<Stroke> letters[4] = {
        {{0, 0, 0, 10}, {5, 0, 5, 10}, {0, 5, 5, 5}},                       // H
        {{0, 0, 0, 10}, {0, 0, 4.8f, 0}, {0, 5, 4, 5}, {0, 10, 4.8f, 10}},  // E
        {{0, 0, 0, 10}, {0, 10, 4.6f, 10}},                                 // L
        {{0, 0, 0, 10}, {0, 0, 2.6f, 0}, {0, 5.4f, 2.6f, 5.4f}},            // P, bowl below
    };
    float nearest = 1e30f;
    for (int i = 0; i < 4; ++i) {
        float ox = left + i * 7.4f;
        for (const Stroke& s : letters[i]) {
            nearest = std::min(nearest, raster::SegmentDistance(x, y, {ox + s.X0, top + s.Y0},
                                                                {ox + s.X1, top + s.Y1}));
        }
    }
    // The bowl of the P: a half ring on the right of its upper strokes.
    float px = left + 3 * 7.4f + 2.6f, py = top + 2.7f;
    if (x >= px) nearest = std::min(nearest, std::fabs(std::hypot(x - px, y - py) - 2.7f));
    return nearest;
}

float HeaderTabDistance(float x, float y) {
    static const std::vector<Point> slanted = {{30, 18},  {50, 18},  {62, 30},
                                               {106, 30}, {106, 36}, {30, 36}};
    float d = raster::PolygonDistance(x, y, slanted);
    d = std::min(d, raster::RoundRectDistance(x, y, 19, 18, 44, 36, 3));
    d = std::min(d, raster::RoundRectDistance(x, y, 96, 30, 110, 36, 3));
    return d;
}

Color HelpHeader(float x, float y) {
    float d = HeaderTabDistance(x, y);
    if (d >= 0) return Black;
    if (d > -1.1f) return Outline;
    if (HelpLettersDistance(x, y, 22.5f, 22) < 0.85f) return Rgb(1, 1, 1);
    return Mix(Rgb(0.50f, 0.55f, 0.66f), Rgb(0.34f, 0.38f, 0.48f), (y - 18) / 18);
}

Color FooterBox(float x, float y) {
    float d = raster::RoundRectDistance(x, y, 18, 44, 110, 62, 5);
    if (d >= 0) return Black;
    if (d > -1.1f) return Rgb(0.42f, 0.48f, 0.62f);
    return Mix(Rgb(0.13f, 0.15f, 0.21f), Rgb(0.07f, 0.08f, 0.12f), (y - 44) / 18);
}

Color GreenBar(float x, float y) {
    bool border = x < 18 || x >= 110 || y < 70 || y >= 78;
    if (border) return Rgb(0.52f, 1.0f, 0.55f);
    float middle = 1 - std::fabs(y - 74) / 4;
    return Mix(Rgb(0.12f, 0.42f, 0.16f), Rgb(0.22f, 0.62f, 0.27f), middle);
}

Color RedBar(float x, float y) {
    float across = (y - 84) / 4;  // -1 at one edge, 1 at the other
    float tube = 1 - across * across;
    Color c = Mix(Rgb(0.42f, 0.03f, 0.03f), Rgb(1.0f, 0.24f, 0.16f), tube);
    return Scale(c, 0.72f + 0.28f * (x - 16) / 96);
}

// The pieces inside the border, black around and between them.
Color InnerPiece(float x, float y) {
    if (y < 38) return HelpHeader(x, y);
    if (y >= 42 && y < 64) return FooterBox(x, y);
    if (y >= 68 && y < 80) return GreenBar(x, y);
    if (y >= 80 && y < 88) return RedBar(x, y);
    if (y >= 88 && y < 96) return RedBar(x, 86);  // no quad shows it: it keeps mipmaps red
    return Black;                                 // the gaps between the pieces
}

// Mipmaps average a texel of the side edges with its inner neighbours: so that no
// black bleeds into the frame, the 4 columns next to the border take the border's
// own colour wherever a piece would leave them black.
constexpr float Gutter = 4;

Color AtlasPixel(float x, float y) {
    bool inside = x >= 16 && x < 112 && y >= 16 && y < 112;
    if (!inside || y >= 96) return FrameBorder(x, y);
    Color piece = InnerPiece(x, y);
    const bool nextToBorder = x < 16 + Gutter || x >= 112 - Gutter;
    if (nextToBorder && piece.R + piece.G + piece.B < 0.05f) return FrameBorder(x, y);
    return piece;
}

// ---- Transport buttons ----------------------------------------------------------

struct ButtonLook {
    Color DiscDark, DiscLight, Rim, Symbol;
    float Glow;
};

const ButtonLook ButtonLooks[3] = {
    {Rgb(0.04f, 0.08f, 0.20f), Rgb(0.15f, 0.27f, 0.56f), Rgb(0.40f, 0.54f, 0.88f),
     Rgb(0.70f, 0.80f, 1.00f), 0.0f},  // normal (top row)
    {Rgb(0.07f, 0.13f, 0.32f), Rgb(0.26f, 0.44f, 0.86f), Rgb(0.72f, 0.84f, 1.00f),
     Rgb(1.00f, 1.00f, 1.00f), 0.30f},  // hover
    {Rgb(0.02f, 0.18f, 0.05f), Rgb(0.14f, 0.66f, 0.22f), Rgb(0.55f, 1.00f, 0.60f),
     Rgb(0.90f, 1.00f, 0.90f), 0.35f},  // active, green (bottom row)
};

float SymbolDistance(int column, float u, float v) {
    switch (column) {
        case 0:
            return raster::PolygonDistance(u, v, {{-7, -12}, {-7, 12}, {13, 0}});
        case 1:
            return std::min(raster::RoundRectDistance(u, v, -9.5f, -11, -3, 11, 1.5f),
                            raster::RoundRectDistance(u, v, 3, -11, 9.5f, 11, 1.5f));
        default:
            return raster::RoundRectDistance(u, v, -9.5f, -9.5f, 9.5f, 9.5f, 2);
    }
}

Color ButtonPixel(float x, float y) {
    int column = std::min(2, static_cast<int>(x / 64));
    int row = std::min(2, static_cast<int>(y / 64));
    const ButtonLook& look = ButtonLooks[row];
    float u = x - (column * 64 + 32), v = y - (row * 64 + 32);
    float d = std::hypot(u, v) - 27;
    if (d > 0) {
        float glow = look.Glow * std::exp(-d / 1.8f) * (1 - Smoothstep(2.5f, 4.5f, d));
        return Scale(look.Rim, glow);
    }
    if (d > -2.2f) return Scale(look.Rim, 0.65f + 0.35f * (1 - (v + 27) / 54));
    float t = Clamp01(std::hypot(u, v + 10) / 36);
    Color disc = Mix(look.DiscLight, look.DiscDark, t);
    // A gloss across the top half.
    float gloss = std::hypot(u / 18, (v + 13) / 9.5f);
    if (gloss < 1) disc = Add(disc, Scale(Rgb(1, 1, 1), 0.14f * (1 - gloss)));
    float s = SymbolDistance(column, u, v);
    if (s < 0) return look.Symbol;
    if (s < 1.4f) return Scale(disc, 0.55f);  // a thin dark edge keeps the symbol crisp
    return disc;
}

// ---- Speaker icons --------------------------------------------------------------

// Distance to an arc of the circle around (cx, cy) between -span and +span radians
// from the positive x axis, with round ends.
float ArcDistance(float x, float y, float cx, float cy, float radius, float span) {
    float angle = std::atan2(y - cy, x - cx);
    if (std::fabs(angle) <= span) return std::fabs(std::hypot(x - cx, y - cy) - radius);
    float end = angle > 0 ? span : -span;
    return std::hypot(x - (cx + radius * std::cos(end)), y - (cy + radius * std::sin(end)));
}

Color SpeakerPixel(float x, float y) {
    int icon = std::min(3, static_cast<int>(x / 32));
    float u = x - icon * 32;
    bool lit = icon == 1 || icon == 3;
    bool muted = icon >= 2;
    Color body = lit ? Rgb(0.90f, 0.96f, 1.0f) : Rgb(0.48f, 0.62f, 0.95f);
    Color cross = lit ? Rgb(1.0f, 0.42f, 0.34f) : Rgb(0.86f, 0.15f, 0.13f);

    float speaker =
        std::min(raster::RoundRectDistance(u, y, 4, 12, 11, 20, 1),
                 raster::PolygonDistance(u, y, {{10, 12}, {17, 5.5f}, {17, 26.5f}, {10, 20}}));
    float mark;  // the waves or the cross
    if (muted) {
        mark = std::min(raster::SegmentDistance(u, y, {20, 11.5f}, {27.5f, 20.5f}),
                        raster::SegmentDistance(u, y, {20, 20.5f}, {27.5f, 11.5f})) -
               1.6f;
    } else {
        mark = std::min(ArcDistance(u, y, 17, 16, 5.5f, 0.85f),
                        ArcDistance(u, y, 17, 16, 10.5f, 0.85f)) -
               1.3f;
    }
    if (mark < 0) return muted ? cross : body;
    if (speaker < 0) return body;
    if (!lit) return Black;
    // A halo around the lit icon, gone before the icon's own edges so that the
    // neighbours stay apart in the small mipmaps.
    float nearest = std::min(speaker, mark);
    float keepInside = (1 - Smoothstep(27, 30.5f, u)) * Smoothstep(1.5f, 4.5f, u) *
                       (1 - Smoothstep(27.5f, 30.5f, y)) * Smoothstep(1.5f, 4.5f, y);
    return Scale(muted && mark < speaker ? cross : Rgb(0.35f, 0.55f, 1.0f),
                 0.45f * std::exp(-nearest / 1.6f) * keepInside);
}

// ---- Volume fill ----------------------------------------------------------------
// Left half: the level, lit stripes from green (top row, low volume) to red (bottom
// row, full volume), since the bar maps the picture's top to its own bottom. Right
// half: the dim green background.

Color LevelColor(float level) {
    const Color green = Rgb(0.15f, 0.88f, 0.22f);
    const Color yellow = Rgb(0.95f, 0.85f, 0.15f);
    const Color red = Rgb(1.0f, 0.18f, 0.12f);
    if (level < 0.5f) return green;
    if (level < 0.78f) return Mix(green, yellow, (level - 0.5f) / 0.28f);
    return Mix(yellow, red, std::min(1.0f, (level - 0.78f) / 0.17f));
}

Color VolumePixel(float x, float y) {
    bool levelHalf = x < 48;
    float across = levelHalf ? x / 48 : (x - 48) / 48;
    float tube = 0.68f + 0.32f * std::sin(Pi * across);
    if (!levelHalf) {
        return Scale(Mix(Rgb(0.04f, 0.20f, 0.07f), Rgb(0.015f, 0.08f, 0.03f), y / 96), tube);
    }
    // Segments of 12 pixels: the bar is drawn 22 pixels wide from 48 columns, so it
    // is seen through a small mipmap, where finer stripes would blur away.
    float phase = std::fmod(y, 12.0f);
    bool lit = phase >= 2.5f && phase < 9.5f;
    Color c = LevelColor(y / 96);
    return Scale(c, (lit ? 1.0f : 0.12f) * tube);
}

}  // namespace

raster::Image StarSprite() {
    return raster::Render(32, 32, Samples, [](float x, float y) {
        float v = StarIntensity(x, y);
        return Rgb(v, v, v);
    });
}

raster::Image PanelAtlas() { return raster::Render(128, 128, Samples, AtlasPixel); }

raster::Image TransportButtons() { return raster::Render(192, 192, Samples, ButtonPixel); }

raster::Image SpeakerIcons() { return raster::Render(128, 32, Samples, SpeakerPixel); }

raster::Image VolumeFill() { return raster::Render(96, 96, Samples, VolumePixel); }

}  // namespace pictures
