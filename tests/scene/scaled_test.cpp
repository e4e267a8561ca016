// The scene on a screen of display scale 2: stars and figure points twice as large in a
// window twice as large, so that the picture is the scale-1 picture at twice the size.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "audio/music.h"
#include "platform/window/window.h"
#include "resources/textures.h"
#include "scene/figure.h"
#include "scene/stars.h"
#include "shell/mainwindow.h"
#include "support/gl_context.h"
#include "support/scene_gl.h"
#include "tests/support/halved_picture.h"
#include "utils/random.h"

namespace {

struct TScene {
    TVeltra Figure;
    TFigureModule Module;
    TStars Stars;
};

class ScaledScene : public testing::Test {
protected:
    void SetUp() override {
        std::fill(std::begin(FFTData), std::end(FFTData), 0.0f);
        Start = std::make_unique<TScene>();
        // Far enough away that no star is reset (a reset draws new random numbers).
        for (int i = 0; i < Start->Stars.Count; ++i) Start->Stars.Data.Pos[i].Z = -24.0f + (i % 4);
        Start->Figure.SetTrace(4);
        Start->Figure.Playing = true;
        Start->Figure.RandomColor = false;
        Start->Module = FigureModule();
        Start->Module.RollSpeed = 3;
        Start->Module.TiltSpeed = -4;
    }
    void TearDown() override { window::SetDisplayScale(1); }

    // Five frames of the same scene from the same start, in a window of 880 x 600 times
    // the scale; the last one's pixels.
    std::vector<uint8_t> Draw(int scale, bool mode, int drawnScale = 0) {
        window::SetDisplayScale(drawnScale ? drawnScale : scale);
        GLTestContext context(880 * scale, 600 * scale);
        ResizeScene(context.Width, context.Height);
        EXPECT_TRUE(InitOpenGL());
        auto scene = std::make_unique<TScene>(*Start);
        scene->Figure.Mode = mode;
        FigureModule() = scene->Module;
        Randomize(1234);  // twinkling stars draw random steps
        for (int frame = 0; frame < 5; ++frame) {
            BeginSceneFrame();
            scene->Stars.Draw();
            scene->Figure.Draw();
        }
        std::vector<uint8_t> pixels = context.ReadPixels();
        DeleteTextures();
        return pixels;
    }

    std::unique_ptr<TScene> Start;
};

TEST_F(ScaledScene, ThePictureAtScaleTwoReducedByHalfIsThePictureAtScaleOne) {
    for (bool mode : {false, true}) {
        SCOPED_TRACE(mode ? "sprites" : "points");
        const std::vector<uint8_t> one = Draw(1, mode);
        const std::vector<uint8_t> two = Draw(2, mode);
        ASSERT_EQ(two.size(), one.size() * 4);
        ASSERT_GT(LitPixels(one), 5000u);
        const PictureDifference d = Difference(HalvedPicture(two, 1760, 1200), one);
        EXPECT_LT(d.MeanPerChannel, 3.0);
        EXPECT_LT(d.FarApart, 0.01);
        // Four times the pixels lit: every point and sprite twice as wide and tall.
        EXPECT_NEAR(static_cast<double>(LitPixels(two)) / LitPixels(one), 4.0, 0.6);
        if (mode) continue;
        // Points left at their scale-1 size in the large window look clearly different.
        const std::vector<uint8_t> small = Draw(2, mode, 1);
        const PictureDifference apart = Difference(HalvedPicture(small, 1760, 1200), one);
        EXPECT_GT(apart.MeanPerChannel, 2 * d.MeanPerChannel);
        EXPECT_GT(apart.FarApart, 4 * d.FarApart);
        EXPECT_LT(static_cast<double>(LitPixels(small)) / LitPixels(one), 2.0);
    }
}

}  // namespace
