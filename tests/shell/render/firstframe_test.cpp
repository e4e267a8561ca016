// A film's frame 0 is the window's first frame: the program's own window (CreateMainWindow
// on the test's display) draws its first frame with a seed and the settings; a film's
// picture of the same size, seed and settings is drawn with no display at all. Outside
// the band at the bottom where the window's ticker and panel lie (a film shows neither),
// the pictures are the same.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "settings/commons.h"
#include "shell/filmpicture.h"
#include "shell/frame.h"
#include "shell/mainwindow.h"
#include "shell/objects.h"
#include "shell/program.h"
#include "tests/support/env_override.h"
#include "tests/support/halved_picture.h"
#include "utils/random.h"

namespace {

constexpr int Width = 880;  // the window's own size
constexpr int Height = 600;
// The navigation panel's height: the ticker's line lies within it too.
constexpr int OverlayBand = 64;

// RGB, the bottom row first, of the window's back buffer before the swap.
std::vector<uint8_t> WindowFirstFrame(uint64_t seed) {
    EXPECT_TRUE(CreateMainWindow());
    EXPECT_EQ(ScreenWidth, Width);
    EXPECT_EQ(ScreenHeight, Height);
    FixSeed(seed);
    CreateObjects();
    DrawScene();
    glFinish();
    std::vector<uint8_t> rgb(static_cast<size_t>(Width) * Height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, Width, Height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    FreeObjects();
    DestroyMainWindow();
    return rgb;
}

std::vector<uint8_t> FilmFrameZero(uint64_t seed) {
    std::vector<uint8_t> rgba(static_cast<size_t>(Width) * Height * 4);
    {
        const EnvOverride noDisplay("DISPLAY", nullptr);
        TFilmPicture picture;
        std::string reason;
        EXPECT_TRUE(picture.Open(Width, Height, seed, reason)) << reason;
        picture.Draw(0);
        picture.Read(0, rgba.data());
    }
    return RgbOf(rgba);
}

struct Comparison {
    size_t Lit = 0;        // pixels of the window's frame that are not black
    size_t Differing = 0;  // pixels whose colour differs
    int MostApart = 0;     // the largest difference of one channel, in levels of 255
};

// Rows from OverlayBand up (the bottom row first): the picture above the band.
Comparison CompareAboveTheBand(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    Comparison result;
    for (int row = OverlayBand; row < Height; ++row) {
        for (int x = 0; x < Width; ++x) {
            const size_t at = (static_cast<size_t>(row) * Width + x) * 3;
            result.Lit += (a[at] | a[at + 1] | a[at + 2]) != 0;
            int most = 0;
            for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(a[at + c] - b[at + c]));
            result.Differing += most != 0;
            result.MostApart = std::max(result.MostApart, most);
        }
    }
    return result;
}

class FirstFrame : public ::testing::TestWithParam<bool> {};

}  // namespace

TEST_P(FirstFrame, OfAFilmIsTheWindowsFirstFrameWithoutItsOverlays) {
    Settings = TSettings();
    Settings.ShowFPS = false;  // the frame rate and the clock sit above the band
    Settings.ShowTime = false;
    Settings.Mode = GetParam();
    Settings.Trace = 20;
    const std::vector<uint8_t> window = WindowFirstFrame(7);
    const std::vector<uint8_t> film = FilmFrameZero(7);
    ASSERT_EQ(window.size(), film.size());
    const Comparison same = CompareAboveTheBand(window, film);
    EXPECT_GT(same.Lit, 2000u) << "the stars and the figure are there to compare";
    // The window's buffer is kept in the display's own pixel layout (blue first, no alpha),
    // and the renderer's blending code for it can round a sum of many sprites one level
    // apart: a handful of pixels, one level at most.
    EXPECT_LE(same.MostApart, 1);
    EXPECT_LE(same.Differing, 20u);
    // Another seed draws other stars and another shape: the comparison can tell.
    const Comparison other = CompareAboveTheBand(window, FilmFrameZero(8));
    EXPECT_GT(other.Differing, 1000u);
}

INSTANTIATE_TEST_SUITE_P(PointsAndSprites, FirstFrame, ::testing::Values(false, true));
