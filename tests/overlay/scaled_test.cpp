// The overlays on a screen of display scale 2: every length twice what it is at scale 1,
// the text drawn from glyphs of twice the height, so that the picture is the scale-1
// picture at twice the size.
#include <array>
#include <string>

#include "overlay/drawmsg.h"
#include "overlay/glfont.h"
#include "overlay/panelhelp.h"
#include "overlay/panelnavigate.h"
#include "overlay/titlemsg.h"
#include "overlay/volumebar.h"
#include "platform/window/window.h"
#include "tests/overlay/overlay_gl.h"
#include "tests/support/halved_picture.h"

namespace {

TLocalTime FixedTime() { return TLocalTime{12, 34, 56}; }

// Everything the overlays draw, made for one display scale.
struct TOverlays {
    TDrawMsg Messages;
    TPanelHelp Help;
    TPanelNavigate Navigate;
};

class ScaledOverlays : public OverlayGL {
protected:
    void TearDown() override {
        Overlays.reset();
        OverlayGL::TearDown();
        window::SetDisplayScale(1);
    }

    // A new window of 880 x 600 times the scale, as the program opens it, with the
    // overlays made for it and placed as start-up places them; drawnScale, when given,
    // is the scale the overlays are told instead.
    void UseScale(int scale, int drawnScale = 0) {
        Overlays.reset();
        CloseWindow();
        window::SetDisplayScale(drawnScale ? drawnScale : scale);
        ScreenWidth = 880 * scale;
        ScreenHeight = 600 * scale;
        OpenWindow(ScreenWidth, ScreenHeight);
        // An atlas of sixteen colours, so that a piece taken from the wrong place shows.
        std::vector<Rgb> colours;
        for (int i = 0; i < 16; ++i)
            colours.push_back(Rgb{static_cast<uint8_t>(40 + 13 * i),
                                  static_cast<uint8_t>(200 - 11 * i), static_cast<uint8_t>(90)});
        UseTexture(1, MakeCellTexture(128, 4, 4, colours));
        MsgDesc = TMsgDesc();
        Overlays = std::make_unique<TOverlays>();
        TDrawMsg& messages = Overlays->Messages;
        messages.LocalTime = FixedTime;
        MsgDesc.State = 1;  // the ticker shows its second line
        MsgDesc.Alpha = 1.0f;
        MsgDesc.Index = 1;
        TPanelHelp& help = Overlays->Help;
        help.Left = Scaled(10);
        help.Top = Scaled(10);
        help.Visible = true;
        TPanelNavigate& panel = Overlays->Navigate;
        panel.Width = Scaled(320);
        panel.Height = Scaled(64);
        panel.ShowState = ssShown;
        panel.CursorSource = TestCursor::Read;
        panel.VolumeBar->CursorSource = TestCursor::Read;
        panel.PositionSource = [] { return int64_t{83}; };
        panel.LengthSource = [] { return int64_t{245}; };
        panel.Left = (ScreenWidth - panel.Width) / 2;
        panel.Top = ScreenHeight - panel.Height;
        panel.UpdateLayout();
    }

    // One frame of every overlay, the mouse resting on the speaker so that the volume
    // bar stands over it.
    Picture DrawFrame() {
        TPanelNavigate& panel = Overlays->Navigate;
        TestCursor::Place((panel.SpeakerRect.Left + panel.SpeakerRect.Right) / 2,
                          (panel.SpeakerRect.Top + panel.SpeakerRect.Bottom) / 2);
        Clear();
        FPS = 1234;
        Settings.VolumeMusic = 75;
        PlayState = psPlaying;
        Overlays->Messages.Draw();
        Overlays->Help.Draw();
        panel.Left = (ScreenWidth - panel.Width) / 2;
        panel.Top = ScreenHeight - panel.Height;
        panel.UpdateLayout();
        panel.Draw();
        return Snapshot();
    }

    std::unique_ptr<TOverlays> Overlays;
};

int Height(const Picture::Box& box) { return box.Bottom - box.Top + 1; }

TEST_F(ScaledOverlays, TheClockTheFrameRateAndTheHelpTextAreTwiceAsTall) {
    struct Heights {
        int FrameRate, Clock, Ticker, HelpHeading;
    };
    auto measure = [&](int scale) {
        UseScale(scale);
        const Picture picture = DrawFrame();
        const int w = ScreenWidth, h = ScreenHeight, s = scale;
        // The frame rate at the top right, the clock at the bottom right, the ticker at the
        // bottom left; the help panel's white heading, its only white text.
        Heights heights{};
        heights.FrameRate = Height(picture.LitBox(w - 150 * s, 0, w, 40 * s));
        heights.Clock = Height(picture.LitBox(w - 150 * s, h - 40 * s, w, h));
        heights.Ticker = Height(picture.LitBox(0, h - 40 * s, 250 * s, h));
        int top = h, bottom = -1;
        for (int y = 0; y < Overlays->Help.Height + 10 * s; ++y)
            for (int x = 0; x < Overlays->Help.Width; ++x) {
                const Rgb p = picture.At(x, y);
                if (p[0] > 240 && p[1] > 240 && p[2] > 240) top = std::min(top, y), bottom = y;
            }
        heights.HelpHeading = bottom - top + 1;
        return heights;
    };
    const Heights one = measure(1);
    const Heights two = measure(2);
    ASSERT_GT(one.FrameRate, 5);
    ASSERT_GT(one.HelpHeading, 5);
    EXPECT_NEAR(two.FrameRate, 2 * one.FrameRate, 2);
    EXPECT_NEAR(two.Clock, 2 * one.Clock, 2);
    EXPECT_NEAR(two.Ticker, 2 * one.Ticker, 2);
    EXPECT_NEAR(two.HelpHeading, 2 * one.HelpHeading, 2);
}

TEST_F(ScaledOverlays, ThePanelsAndTheirControlsLieAtTwiceTheirPlaces) {
    const auto panelRects = [this] {
        return std::array<TRect, 7>{Overlays->Navigate.BoundsRect,
                                    Overlays->Navigate.PlayRect,
                                    Overlays->Navigate.PauseRect,
                                    Overlays->Navigate.StopRect,
                                    Overlays->Navigate.PositionRect,
                                    Overlays->Navigate.SpeakerRect,
                                    Overlays->Navigate.VolumeBar->BoundsRect};
    };
    UseScale(1);
    DrawFrame();
    const auto rects1 = panelRects();
    const int help1[2] = {Overlays->Help.Width, Overlays->Help.Height};
    UseScale(2);
    DrawFrame();
    const auto rects2 = panelRects();
    for (size_t i = 0; i < rects1.size(); ++i) {
        EXPECT_EQ(rects2[i].Left, 2 * rects1[i].Left) << i;
        EXPECT_EQ(rects2[i].Top, 2 * rects1[i].Top) << i;
        EXPECT_EQ(rects2[i].Right, 2 * rects1[i].Right) << i;
        EXPECT_EQ(rects2[i].Bottom, 2 * rects1[i].Bottom) << i;
    }
    // The help panel is sized by its text, laid out as at scale 1.
    EXPECT_EQ(Overlays->Help.Width, 2 * help1[0]);
    EXPECT_EQ(Overlays->Help.Height, 2 * help1[1]);
}

TEST_F(ScaledOverlays, ThePictureAtScaleTwoReducedByHalfIsThePictureAtScaleOne) {
    UseScale(1);
    const Picture one = DrawFrame();
    UseScale(2);
    const Picture two = DrawFrame();
    ASSERT_EQ(two.Width, 1760);
    ASSERT_EQ(two.Height, 1200);
    const std::vector<uint8_t> half = HalvedPicture(two.Pixels, two.Width, two.Height);
    const PictureDifference d = Difference(half, one.Pixels);
    ASSERT_GT(LitPixels(one.Pixels), 20000u) << "the overlays were drawn";
    EXPECT_LT(d.MeanPerChannel, 1.5);
    EXPECT_LT(d.FarApart, 0.005);
    // The same window drawn as if its scale were 1 fails the same measure by far.
    UseScale(2, 1);
    const Picture unscaled = DrawFrame();
    const PictureDifference apart =
        Difference(HalvedPicture(unscaled.Pixels, unscaled.Width, unscaled.Height), one.Pixels);
    EXPECT_GT(apart.MeanPerChannel, 4 * d.MeanPerChannel);
    EXPECT_GT(apart.FarApart, 4 * d.FarApart);
}

}  // namespace

TEST_F(ScaledOverlays, TheTitleIsTwiceAsLargeAndLiesTwiceAsFarIn) {
    auto titleBox = [&](int scale) {
        UseScale(scale);
        TTitleMsg title;
        title.Show({"Title", "Artist"}, TitleStandFrames);
        title.Desc.State = 2;  // standing, fully in
        title.Desc.Alpha = 1.0f;
        Clear();
        title.Draw(ScreenWidth - 200 * scale);
        return Snapshot().LitBox(0, 0, ScreenWidth / 2, ScreenHeight / 2);
    };
    const Picture::Box one = titleBox(1);
    const Picture::Box two = titleBox(2);
    ASSERT_GT(Height(one), 10);
    EXPECT_NEAR(Height(two), 2 * Height(one), 3);
    EXPECT_NEAR(two.Right - two.Left, 2 * (one.Right - one.Left), 4);
    EXPECT_NEAR(two.Left, 2 * one.Left, 2);
    EXPECT_NEAR(two.Top, 2 * one.Top, 2);
}
