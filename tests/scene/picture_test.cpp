/*
 * Compares pictures read back from the test window to show that drawing the figure in one batch
 * gives the same pixels as drawing it primitive by primitive. Drawing a frame also moves the
 * animation on, so a fair comparison saves the figure, the shared module and the stars, draws one
 * way, puts everything back with the same random seed and draws the other way. Further tests
 * compare points with sprites and check the OpenGL state left after a draw.
 */
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "audio/music.h"
#include "scene/figure.h"
#include "scene/stars.h"
#include "shell/objects.h"
#include "support/gl_context.h"
#include "support/scene_gl.h"
#include "tests/scene/scene_window.h"
#include "utils/random.h"

namespace {

// The scene as the frame loop draws it: stars first, then the figure.
class Picture : public SceneWindowTest {
protected:
    // At the speed of 0.05 that new stars have, the nearest ones go from -21 to about -15.9 in the
    // 103 frames of the longest test, far from the reset at -1.
    void SetUp() override {
        std::fill(std::begin(FFTData), std::end(FFTData), 0.0f);
        Figure = std::make_unique<TVeltra>();
        Stars = std::make_unique<TStars>();
        // A reset draws new random numbers; keep every star far enough away that none is
        // reset during a test, so that a repeated frame shows the same stars.
        for (int i = 0; i < Stars->Count; ++i) Stars->Data.Pos[i].Z = -24.0f + (i % 4);
    }

    void Frame(void (TVeltra::*draw)()) {
        BeginSceneFrame();
        Stars->Draw();
        ((*Figure).*draw)();
    }

    struct TSnapshot {
        TVeltra Figure;
        TFigureModule Module;
        TStars Stars;
    };

    // Draws the next frame once batched and once primitive by primitive from the same
    // state, and returns both pictures.
    std::pair<std::vector<uint8_t>, std::vector<uint8_t>> BothWays() {
        // The figure's points, angles and trace live in the module, so a copy of the object alone
        // would not bring back the same frame. The stars are saved too, since drawing moves them.
        const auto start = std::make_unique<TSnapshot>(TSnapshot{*Figure, FigureModule(), *Stars});
        Randomize(1234);  // twinkling stars draw random steps
        Frame(&TVeltra::Draw);
        // Read before the second drawing replaces the picture in the window.
        std::vector<uint8_t> batched = Window->ReadPixels();
        *Figure = start->Figure;
        FigureModule() = start->Module;
        *Stars = start->Stars;
        Randomize(1234);
        Frame(&TVeltra::DrawReference);
        return {std::move(batched), Window->ReadPixels()};
    }

    // Counts pixels, not bytes: a pixel is three bytes and counts once however many of them
    // differ. Both pictures must have the same size.
    static int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); i += 3)
            n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
        return n;
    }
    static int Lit(const std::vector<uint8_t>& pixels) {
        int n = 0;
        for (size_t i = 0; i < pixels.size(); i += 3)
            n += pixels[i] || pixels[i + 1] || pixels[i + 2];
        return n;
    }

    // A spinning figure with a full trace, half way through a transition.
    void SpinWithTrace(bool mode, int32_t trace) {
        Figure->Mode = mode;
        Figure->SetTrace(trace);
        Figure->Playing = true;
        FigureModule().RollSpeed = 3;
        FigureModule().TiltSpeed = -4;
        // The shape has 25 frames left, so the transition starts in frame 25 of the loop and
        // stands at step 76 after 100. The frames compared afterwards are still within its 150
        // steps, and the trace, at most 20 long, has long been full.
        Figure->Life = 300 - 25;
        for (int i = 0; i < 100; ++i) Frame(&TVeltra::Draw);
        ASSERT_TRUE(Figure->Blending);
    }

    std::unique_ptr<TVeltra> Figure;
    std::unique_ptr<TStars> Stars;
};

// The count of lit pixels guards against two black pictures passing as equal.
TEST_F(Picture, BatchedSpritesWithATraceGiveTheSamePixelsAsOneCallPerPrimitive) {
    SpinWithTrace(true, MaxTrace);
    for (int frame = 0; frame < 3; ++frame) {
        const auto [batched, reference] = BothWays();
        EXPECT_GT(Lit(batched), 20000);
        EXPECT_EQ(Differing(batched, reference), 0) << frame;
    }
}

TEST_F(Picture, BatchedPointsWithATraceGiveTheSamePixelsAsOneCallPerPrimitive) {
    SpinWithTrace(false, MaxTrace);
    for (int frame = 0; frame < 3; ++frame) {
        const auto [batched, reference] = BothWays();
        EXPECT_GT(Lit(batched), 20000);
        EXPECT_EQ(Differing(batched, reference), 0) << frame;
    }
}

TEST_F(Picture, BatchedDrawingMatchesInTheFixedColourWithoutATrace) {
    Figure->RandomColor = false;
    for (bool mode : {false, true}) {
        SCOPED_TRACE(mode);
        Figure->Mode = mode;
        Figure->SetTrace(0);
        Frame(&TVeltra::Draw);
        const auto [batched, reference] = BothWays();
        EXPECT_GT(Lit(batched), 1000);
        EXPECT_EQ(Differing(batched, reference), 0);
    }
}

// Both modes draw the same saved frame, and the stars are hidden, so each differing pixel comes
// from the mode.
TEST_F(Picture, PointsModeLooksClearlyDifferentFromSprites) {
    Stars->Visible = false;
    Figure->SetTrace(0);
    Figure->Mode = true;
    const auto start = std::make_unique<TFigureModule>(FigureModule());
    const TVeltra figure = *Figure;
    Frame(&TVeltra::Draw);
    const std::vector<uint8_t> sprites = Window->ReadPixels();
    *Figure = figure;
    FigureModule() = *start;
    Figure->Mode = false;
    Frame(&TVeltra::Draw);
    const std::vector<uint8_t> points = Window->ReadPixels();
    EXPECT_GT(Lit(sprites), 1000);
    EXPECT_GT(Lit(points), 1000);
    EXPECT_GT(Differing(sprites, points), 1000);
}

// A translation is left in the matrix, so whatever is drawn next has to set up its own. Element 14
// of the column-major matrix is the Z translation; it equals Depth exactly only because
// BeginSceneFrame gives each pass a fresh start.
TEST_F(Picture, FigurePutsBackItsStateButLeavesItsDepthInTheMatrix) {
    for (bool mode : {false, true}) {
        SCOPED_TRACE(mode);
        Figure->Mode = mode;
        for (auto draw : {&TVeltra::Draw, &TVeltra::DrawReference}) {
            BeginSceneFrame();
            ((*Figure).*draw)();
            GLfloat modelview[16];
            glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
            EXPECT_EQ(modelview[14], Figure->Depth);
            EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
            EXPECT_FALSE(glIsEnabled(GL_BLEND));
            EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
            EXPECT_FALSE(glIsEnabled(GL_POINT_SMOOTH));
            EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
            EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }
}

}  // namespace
