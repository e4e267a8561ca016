// The starfield behind the figure: bluish points that fly toward the viewer and start
// again far away; about one in twenty twinkles.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/types.h"

// One byte per flag (std::vector<bool> would pack them into bits).
using TFlags = std::vector<uint8_t>;

// The per-star arrays, each Count long.
struct TStarsData {
    TFlags Twinkle;                // the star changes colour and size
    TFlags Rising;                 // a twinkling star is brightening
    std::vector<float> Size;       // point size in pixels
    std::vector<TColorRGB> Color;  // blue is always 1
    std::vector<TVertex> Pos;      // camera at the origin looking down -z
};

class TStars {
public:
    // Create: 450 stars, each given a fresh start.
    TStars();

    // Sets every array to Count entries; new entries are zero.
    void AllocateStars();
    // Gives every star a fresh start.
    void InitStars();
    // A new start for star Index: far away, off the line of sight, one in twenty twinkling.
    void ResetStar(int32_t Index);
    // Draws and moves the stars while Visible; hidden stars neither draw nor move.
    void Draw();
    // Draws every star and moves it toward the viewer: the steady stars of one
    // on-screen size in one call, the twinkling ones one by one.
    void RenderStars();
    // Draw with every star in a call of its own: the picture RenderStars must match.
    void DrawReference();
    void RenderStarsOneByOne();
    // N * Random(100) / 100: with N = 16 one of 0.00, 0.16, ..., 15.84.
    float RandomScale(int32_t N) const;
    // What RenderStars does to the stars, without any OpenGL call: for measuring the
    // update alone.
    void AdvanceStars();

    TStarsData Data;
    bool Visible = true;
    int32_t Count = 0;
    float Speed = 0;

private:
    // The steady stars drawn at one point size, gathered during a frame.
    struct TBatch {
        float PointSize = 0;
        std::vector<TVertex> Pos;
        std::vector<TColorRGB> Color;
    };
    // A star as this frame draws it, and the draw call that draws it.
    struct TDrawnStar {
        TVertex Pos;
        TColorRGB Color;
        float PointSize = 0;
        bool Smooth = false;
        int32_t Call = 0;  // the batch's index, or -1 - the star's index when drawn alone
    };

    void TwinkleStar(int32_t Index);
    void MoveStar(int32_t Index);
    void DrawTwinklingStar(int32_t Index);
    void AddToBatch(int32_t Index);
    void DrawBatches();
    void RedrawTies();
    void DrawPoint(const TDrawnStar& star) const;

    // Kept from frame to frame so that drawing allocates nothing.
    std::vector<TBatch> Batches;
    std::vector<TDrawnStar> Drawn;
    std::vector<int32_t> ByDepth;
    std::vector<float> Depths;
    std::vector<int32_t> Group;
    std::vector<uint8_t> Mixed;
};

// The point size a steady (square, unsmoothed) star is drawn at: OpenGL rounds such
// a size to the nearest whole pixel, at least 1, so every size that rounds alike
// draws the same square. A size within 1/64 of a half is left to the driver as it
// is, and such a star is drawn alone.
float SteadyPointSize(float size);
