/*
 * Checks how stars start, move, twinkle and are reset, and that batched drawing gives the same
 * picture as drawing them one by one. Draw advances the stars and then paints them, while
 * AdvanceStars only moves them, which the twinkling tests use to do without a picture. The Data
 * arrays run in parallel, one entry per star, so tests overwrite single entries to set up a case.
 * Twinkling and resets draw from the shared random generator, so comparisons seed it before each
 * drawing and keep stars from being reset.
 */
#include "scene/stars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/gl_context.h"
#include "support/scene_gl.h"
#include "tests/scene/scene_window.h"
#include "utils/random.h"

namespace {

class Stars : public SceneWindowTest {
protected:
    void Frames(TStars& stars, int count) {
        for (int i = 0; i < count; ++i) {
            BeginSceneFrame();
            stars.Draw();
        }
    }
    static int LitPixels() {
        // Counts colour bytes that are not zero, so a white pixel adds three.
        const std::vector<uint8_t> pixels = Window->ReadPixels();
        return static_cast<int>(
            std::count_if(pixels.begin(), pixels.end(), [](uint8_t v) { return v != 0; }));
    }
};

// X and Y are RandomScale(16) - 8: -8 plus a whole number of 0.16 steps, 0..99.
bool OnTheGrid(float v) {
    // Turns a coordinate back into its step number: -8 gives 0, 0 gives 50 and 7.84 gives 99,
    // while 8 would give 100 and fail. The tolerance takes up float rounding.
    const double steps = (v + 8.0) / 0.16;
    return std::fabs(steps - std::round(steps)) < 1e-3 && steps > -0.5 && steps < 99.5;
}

// Checks what a reset promises for one star: a whole Z from -25 to -16, a place off the line of
// sight, and size and colour within their start ranges.
void ExpectFreshStart(const TStars& stars, int i) {
    const TVertex& p = stars.Data.Pos[i];
    EXPECT_TRUE(OnTheGrid(p.X)) << i << " " << p.X;
    EXPECT_TRUE(OnTheGrid(p.Y)) << i << " " << p.Y;
    EXPECT_FALSE(p.X == 0 && p.Y == 0) << i;
    EXPECT_EQ(p.Z, std::round(p.Z)) << i;
    EXPECT_GE(p.Z, -25);
    EXPECT_LE(p.Z, -16);
    EXPECT_TRUE(stars.Data.Rising[i]);
    EXPECT_GE(stars.Data.Size[i], 0.8f);
    EXPECT_LT(stars.Data.Size[i], 1.8f);
    const TColorRGB& c = stars.Data.Color[i];
    EXPECT_GE(c.R, 0.5f);
    EXPECT_LT(c.R, 0.7f);
    EXPECT_GE(c.G, 0.4f);
    EXPECT_LT(c.G, 0.6f);
    EXPECT_EQ(c.B, 1.0f);
}

TEST_F(Stars, CreateGives450StarsEachAtAFreshStart) {
    TStars stars;
    EXPECT_EQ(stars.Count, 450);
    EXPECT_EQ(stars.Speed, 0.05f);
    EXPECT_TRUE(stars.Visible);
    ASSERT_EQ(stars.Data.Twinkle.size(), 450u);
    ASSERT_EQ(stars.Data.Rising.size(), 450u);
    ASSERT_EQ(stars.Data.Size.size(), 450u);
    ASSERT_EQ(stars.Data.Color.size(), 450u);
    ASSERT_EQ(stars.Data.Pos.size(), 450u);
    for (int i = 0; i < stars.Count; ++i) ExpectFreshStart(stars, i);
}

// X and Y are each 0 at step 50 of 100, so with even chances about 10 of 100000 resets would hit
// the centre if it were not ruled out. One in twenty means about 5000 twinkling stars, well inside
// the bounds of 4000 and 6000.
TEST_F(Stars, ResetNeverPutsAStarOnTheLineOfSightAndTwinklesOneInTwenty) {
    TStars stars;
    constexpr int Resets = 100000;
    int twinkling = 0, onXAxis = 0;
    for (int n = 0; n < Resets; ++n) {
        stars.ResetStar(7);
        const TVertex& p = stars.Data.Pos[7];
        ASSERT_FALSE(p.X == 0 && p.Y == 0);
        onXAxis += p.Y == 0;
        twinkling += stars.Data.Twinkle[7];
    }
    EXPECT_GT(onXAxis, 0);  // zero alone is allowed
    EXPECT_GT(twinkling, Resets * 4 / 100);
    EXPECT_LT(twinkling, Resets * 6 / 100);
}

// The results are k * 16 / 100 for k from 0 to 99, so the top value is 15.84 and 16 itself is not
// reached.
TEST_F(Stars, RandomScaleGivesWholeHundredthsOfN) {
    TStars stars;
    bool seenZero = false, seenTop = false;
    for (int n = 0; n < 5000; ++n) {
        const float v = stars.RandomScale(16);
        const double hundredths = v * 100.0 / 16;
        ASSERT_NEAR(hundredths, std::round(hundredths), 1e-4);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 15.84f);
        seenZero = seenZero || v == 0.0f;
        seenTop = seenTop || v == 15.84f;
    }
    EXPECT_TRUE(seenZero);
    EXPECT_TRUE(seenTop);
    EXPECT_EQ(stars.RandomScale(0), 0.0f);
}

// Showing the stars again moves them by a single step of 0.05, with no catching up for the hidden
// frames. Fresh stars are at -16 or farther, so no reset can disturb the comparison.
TEST_F(Stars, HiddenStarsNeitherMoveNorDrawAndCarryOnWhenShownAgain) {
    TStars stars;
    stars.Visible = false;
    const std::vector<TVertex> before = stars.Data.Pos;
    Frames(stars, 10);
    EXPECT_EQ(LitPixels(), 0);
    for (int i = 0; i < stars.Count; ++i) ASSERT_EQ(stars.Data.Pos[i].Z, before[i].Z);
    stars.Visible = true;
    Frames(stars, 1);
    EXPECT_GT(LitPixels(), 100);
    for (int i = 0; i < stars.Count; ++i) {
        ASSERT_EQ(stars.Data.Pos[i].X, before[i].X);
        ASSERT_EQ(stars.Data.Pos[i].Z, before[i].Z + 0.05f);
    }
}

// A star moves first and is tested afterwards, and the near bound is strict. The case of -1.25 +
// 0.25 is exact in floats, so it lands on -1 itself and the star stays.
TEST_F(Stars, AStarIsResetInTheFrameItPassesMinus1ButNotAtMinus1) {
    const struct {
        float Z;
        float Speed;
        bool Reset;
    } cases[] = {
        {-1.03f, 0.05f, true},   // moves to -0.98
        {-1.25f, 0.25f, false},  // moves to exactly -1.0
        {-1.10f, 0.05f, false},
        {-25.2f, 0.05f, true},  // still beyond the far end after the move
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Z);
        TStars stars;
        stars.Speed = c.Speed;
        stars.Data.Pos[3] = {1.6f, 3.2f, c.Z};
        Frames(stars, 1);
        const TVertex& p = stars.Data.Pos[3];
        if (c.Reset) {
            EXPECT_LE(p.Z, -16.0f);
            EXPECT_GE(p.Z, -25.0f);
        } else {
            EXPECT_EQ(p.Z, c.Z + c.Speed);
            EXPECT_EQ(p.X, 1.6f);
        }
    }
}

TEST_F(Stars, SteadyStarsKeepTheirColourAndSize) {
    TStars stars;
    for (int i = 0; i < stars.Count; ++i) {
        stars.Data.Twinkle[i] = false;
        stars.Data.Pos[i].Z = -24.0f;  // 200 frames from the near end
    }
    const std::vector<float> sizes = stars.Data.Size;
    const std::vector<TColorRGB> colors = stars.Data.Color;
    Frames(stars, 150);
    for (int i = 0; i < stars.Count; ++i) {
        ASSERT_EQ(stars.Data.Size[i], sizes[i]);
        ASSERT_EQ(stars.Data.Color[i].R, colors[i].R);
        ASSERT_EQ(stars.Data.Color[i].G, colors[i].G);
        ASSERT_EQ(stars.Data.Color[i].B, colors[i].B);
    }
}

// One random step goes to both red and green, so their difference stays as it began, and the size
// follows as red * green * 4. AdvanceStars is called without drawing, and a reset would give a new
// colour in the middle of the swing.
TEST_F(Stars, ATwinklingStarSwingsWithRedAndGreenMovingTogether) {
    TStars stars;
    stars.Data.Twinkle[0] = true;
    const float difference = stars.Data.Color[0].R - stars.Data.Color[0].G;
    float smallest = 10, largest = 0;
    int turns = 0;
    bool rising = stars.Data.Rising[0];
    for (int frame = 0; frame < 600; ++frame) {
        stars.Data.Pos[0].Z = -20.0f;  // keep it from being reset
        stars.AdvanceStars();
        const TColorRGB& c = stars.Data.Color[0];
        ASSERT_NEAR(c.R - c.G, difference, 1e-4);
        ASSERT_EQ(stars.Data.Size[0], c.R * c.G * 4);
        EXPECT_EQ(c.B, 1.0f);
        smallest = std::min(smallest, stars.Data.Size[0]);
        largest = std::max(largest, stars.Data.Size[0]);
        turns += stars.Data.Rising[0] != rising;
        rising = stars.Data.Rising[0];
    }
    EXPECT_GE(turns, 4);
    // Dimming stops with red at most 0.4 and green at most 0.3, brightening with both
    // at 1 or above; red and green keep their start difference of -0.1..0.3.
    EXPECT_GT(smallest, 0.0f);
    // Dimming can end no higher than 0.4 * 0.3 * 4 = 0.48.
    EXPECT_LT(smallest, 0.6f);
    EXPECT_GT(largest, 3.8f);
    // The worst case is red 1.3 with green 1.0, plus one step of under 0.05 each: 1.35 * 1.05 * 4
    // = 5.67.
    EXPECT_LT(largest, 6.0f);
}

// Both colours must reach their bound before the star turns, so 1.02 with 0.98 keeps rising and
// 0.3 with 0.35 keeps dimming. The turning frame only flips Rising; the new direction shows from
// the next frame on. The size is computed in that frame all the same.
TEST_F(Stars, ATwinklingStarTurnsAtItsBoundsWithoutChangingColourInThatFrame) {
    const struct {
        bool Rising;
        TColorRGB Color;
        bool RisingAfter;
        int Direction;  // +1 brighter, -1 dimmer, 0 unchanged
    } cases[] = {
        {true, {0.9f, 0.7f, 1}, true, +1},
        {true, {1.02f, 0.98f, 1}, true, +1},  // red past 1 while green is still below
        {true, {1.1f, 1.0f, 1}, false, 0},
        {false, {0.5f, 0.2f, 1}, false, -1},
        {false, {0.3f, 0.35f, 1}, false, -1},
        {false, {0.4f, 0.3f, 1}, true, 0},
        {false, {0.2f, 0.1f, 1}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Rising << " " << c.Color.R << " " << c.Color.G);
        TStars stars;
        stars.Data.Twinkle[0] = true;
        stars.Data.Rising[0] = c.Rising;
        stars.Data.Color[0] = c.Color;
        stars.Data.Pos[0].Z = -20.0f;
        stars.AdvanceStars();
        const TColorRGB& after = stars.Data.Color[0];
        EXPECT_EQ(static_cast<bool>(stars.Data.Rising[0]), c.RisingAfter);
        const float step = after.R - c.Color.R;
        EXPECT_NEAR(after.G - c.Color.G, step, 1e-6);
        EXPECT_EQ((step > 0) - (step < 0), c.Direction);
        EXPECT_LT(std::fabs(step), 0.05f);
        EXPECT_EQ(stars.Data.Size[0], after.R * after.G * 4);
    }
}

// The same frame drawn batched and one star at a time from one starting state, with the
// same random numbers for the twinkling stars: both pictures and the states after.
struct TBothWays {
    std::vector<uint8_t> Batched;
    std::vector<uint8_t> Reference;
    TStars BatchedAfter;
    TStars ReferenceAfter;
};

// Each way draws its own copy, since drawing advances the stars, and start stays untouched. The
// seed is set right before each drawing, so twinkling star i gets the same step in both.
TBothWays DrawBothWays(const TStars& start, GLTestContext& window) {
    TBothWays both{{}, {}, start, start};
    BeginSceneFrame();
    Randomize(99);
    both.BatchedAfter.Draw();
    both.Batched = window.ReadPixels();
    BeginSceneFrame();
    Randomize(99);
    both.ReferenceAfter.DrawReference();
    both.Reference = window.ReadPixels();
    return both;
}

int DifferingPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int n = 0;
    for (size_t i = 0; i + 2 < a.size(); i += 3)
        n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return n;
}

void ExpectSameStars(const TStars& a, const TStars& b) {
    for (int i = 0; i < a.Count; ++i) {
        ASSERT_EQ(a.Data.Size[i], b.Data.Size[i]) << i;
        ASSERT_EQ(a.Data.Color[i].R, b.Data.Color[i].R) << i;
        ASSERT_EQ(a.Data.Pos[i].Z, b.Data.Pos[i].Z) << i;
        ASSERT_EQ(a.Data.Rising[i], b.Data.Rising[i]) << i;
    }
}

TEST(StarPointSize, SteadySizesRoundToTheWholePixelOpenGLDrawsAndNeverBelowOne) {
    const struct {
        float Size;
        float Drawn;
    } cases[] = {{0.8f, 1},          {0.2f, 1},          {1.0f, 1},     {1.48f, 1},   {1.52f, 2},
                 {1.79f, 2},         {2.4f, 2},          {2.6f, 3},     {1.5f, 1.5f}, {2.5f, 2.5f},
                 {1.5004f, 1.5004f}, {1.4990f, 1.4990f}, {1.51f, 1.51f}};
    for (const auto& c : cases) EXPECT_EQ(SteadyPointSize(c.Size), c.Drawn) << c.Size;
}

// Every steady size from 0.8 to 1.8 and every twinkling size from 0.3 to 5.3, half
// of the stars hidden behind or in front of another one on the same line of sight.
TEST_F(Stars, BatchedStarsGiveTheSamePixelsAsOneCallPerStar) {
    TStars stars;
    for (int i = 0; i < stars.Count; ++i) {
        const bool twinkle = i % 5 == 0;
        stars.Data.Twinkle[i] = twinkle;
        stars.Data.Rising[i] = i % 3 != 0;
        stars.Data.Size[i] =
            twinkle ? 0.3f + 5.0f * i / stars.Count : 0.8f + 1.0f * i / stars.Count;
        stars.Data.Color[i] = {0.5f + 0.5f * (i % 7) / 7, 0.3f + 0.6f * (i % 11) / 11, 1.0f};
        // Pairs on one ray from the eye: star 2k+1 at 1.5 times the depth of star 2k.
        const int ray = i / 2;
        const float depth = -10.0f - (ray % 9) - (i % 2 ? 5.0f : 0.0f);
        // The rays form a grid of 28 columns. Scaling X and Y by the depth puts both stars of a
        // pair on one screen position: for ray 0, X is -3.75 at depth 10 and -5.625 at depth 15, a
        // ratio of 0.375 each time.
        const float x = -6.0f + 0.43f * (ray % 28), y = -4.0f + 1.1f * (ray / 28);
        stars.Data.Pos[i] = {x * -depth / 16, y * -depth / 16, depth};
    }
    stars.Data.Size[1] = 1.5f;  // half way and just past it: drawn at their own sizes
    stars.Data.Size[3] = 1.5004f;
    // Stars at one place and depth, of both sizes and twinkling, in turn: the one drawn
    // last shows where they overlap.
    // Pairs on one ray a hundredth apart in depth, which the 16-bit depth buffer cannot
    // tell apart.
    for (int i = 420; i < 430; ++i) {
        // Where depth cannot decide, the drawing order does, and sorting stars into batches by
        // size could change that order. The pairs therefore mix sizes 2 and 1, and one star
        // twinkles.
        const float depth = -24.0f - (i % 2) * 0.01f;
        const float x = -3.0f + 0.5f * (i / 2 - 210);
        stars.Data.Pos[i] = {x * -depth / 24, 2.5f * -depth / 24, depth};
        stars.Data.Twinkle[i] = i == 425;
        stars.Data.Size[i] = i % 2 ? 1.0f : 2.0f;
    }
    for (int i = 430; i < 450; ++i) {
        stars.Data.Pos[i] = {2.0f + (i % 4 == 3 ? 0.01f : 0.0f), 1.0f, -12.0f};
        stars.Data.Twinkle[i] = i % 5 == 2;
        stars.Data.Size[i] = i % 5 == 2 ? 3.0f : i % 2 ? 1.0f : 1.8f;
    }
    stars.Speed = 0;  // nothing reset, so both ways draw the same random numbers
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        TBothWays both = DrawBothWays(stars, *Window);
        EXPECT_GT(std::count_if(both.Batched.begin(), both.Batched.end(),
                                [](uint8_t v) { return v != 0; }),
                  1000);
        EXPECT_EQ(DifferingPixels(both.Batched, both.Reference), 0);
        ExpectSameStars(both.BatchedAfter, both.ReferenceAfter);
        // Goes on from the state after the frame, so the twinkling stars have new sizes and
        // colours in the next comparison.
        stars = both.BatchedAfter;
    }
}

// The real starfield over its whole life: every tenth frame drawn both ways.
TEST_F(Stars, ARunningStarfieldLooksTheSameBatched) {
    TStars stars;
    int compared = 0, differing = 0;
    for (int frame = 0; frame < 500; ++frame) {
        if (frame % 10 == 0) {
            // The comparison works on a standing copy, so its two extra drawings do not move the
            // running stars. Over 500 frames of 0.05 even a star from -25 passes -1, so resets are
            // part of what is compared.
            TStars still = stars;
            still.Speed = 0;
            TBothWays both = DrawBothWays(still, *Window);
            differing += DifferingPixels(both.Batched, both.Reference);
            ++compared;
        }
        BeginSceneFrame();
        stars.Draw();
    }
    EXPECT_EQ(compared, 50);
    EXPECT_EQ(differing, 0);
}

TEST_F(Stars, DrawingPutsBackTheStateItChanges) {
    TStars stars;
    stars.Data.Twinkle[0] = true;
    // A size other than OpenGL's default of 1, so that putting back a fixed 1 would be noticed.
    // Star 0 twinkles to make sure that kind of star is drawn too.
    glPointSize(3.0f);
    Frames(stars, 1);
    GLfloat size = 0;
    glGetFloatv(GL_POINT_SIZE, &size);
    EXPECT_EQ(size, 3.0f);
    EXPECT_FALSE(glIsEnabled(GL_POINT_SMOOTH));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    // The window is shared by the whole suite, so the default goes back for the tests that follow.
    glPointSize(1.0f);
}

}  // namespace
