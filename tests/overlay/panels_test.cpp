// The panels' layout, hide states, volume bar and help-panel size.
#include <vector>

#include "overlay/drawmsg.h"
#include "overlay/panelhelp.h"
#include "overlay/panelnavigate.h"
#include "overlay/volumebar.h"
#include "tests/overlay/overlay_gl.h"

namespace {

// Draws a navigation panel frame by frame, with a cursor the test places, and checks its
// rectangles, its slide out of and back into view, and the volume bar it owns; the last tests
// check the help panel's size. Time is counted in draws, so a test sets the cursor and globals,
// runs some frames and then reads the state. In the 880 by 600 window the panel rests at 280, 536.
// Its rectangles must be laid out before a hover helper reads them.
class Panels : public OverlayGL {
protected:
    void SetUp() override {
        // The base comes first: it opens the window and sets the screen size used below, and the
        // volume bar builds its font lists as it is created.
        OverlayGL::SetUp();
        Navigate = std::make_unique<TPanelNavigate>();
        Navigate->Width = 320;
        Navigate->Height = 64;
        Navigate->ShowState = ssShown;
        Navigate->CursorSource = TestCursor::Read;
        Navigate->VolumeBar->CursorSource = TestCursor::Read;
        Navigate->PositionSource = [] { return int64_t{0}; };
        Navigate->LengthSource = [] { return int64_t{0}; };
        Navigate->Left = (ScreenWidth - Navigate->Width) / 2;
        Navigate->Top = ScreenHeight - Navigate->Height;
        // Fills the rectangles from Left and Top, so HoverSpeaker can aim at SpeakerRect before
        // the first frame is drawn.
        Navigate->UpdateLayout();
    }
    void TearDown() override {
        // The panel goes while its GL context still exists; once the base has run there is none
        // left for its cleanup.
        Navigate.reset();
        OverlayGL::TearDown();
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) Navigate->Draw();
    }
    // A point clear of the speaker, so the volume bar stays out of it. It does not follow
    // SlideOffset, yet it brings a hidden panel back.
    void HoverPanel() { TestCursor::Place(Navigate->Left + 200, Navigate->Top + 5); }
    void HoverSpeaker() {
        TestCursor::Place(Navigate->SpeakerRect.Left + 8, Navigate->SpeakerRect.Top + 8);
    }
    // Needs the bar to be up already. The point, 580, 494, lies above the panel's top at 536, so
    // the panel itself is not hovered and only the bar can keep it shown.
    void HoverVolumeBar() {
        const TRect& r = Navigate->VolumeBar->BoundsRect;
        TestCursor::Place(r.Left + 16, r.Top + 50);
    }

    std::unique_ptr<TPanelNavigate> Navigate;
};

TRect Relative(const TRect& r, int32_t x, int32_t y) {
    return MakeRect(r.Left - x, r.Top - y, r.Right - x, r.Bottom - y);
}

void ExpectRect(const TRect& r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    EXPECT_EQ(r.Left, left);
    EXPECT_EQ(r.Top, top);
    EXPECT_EQ(r.Right, right);
    EXPECT_EQ(r.Bottom, bottom);
}

}  // namespace

TEST_F(Panels, RectanglesOfA320By64Panel) {
    // Each corner, even one off the screen's left edge, must give the same inner layout: buttons
    // 32 pixels square, 45 apart at 12, 57 and 102.
    for (auto [left, top] : {std::pair{280, 536}, std::pair{0, 0}, std::pair{-13, 7}}) {
        Navigate->Left = left;
        Navigate->Top = top;
        Navigate->UpdateLayout();
        const TPanelNavigate& p = *Navigate;
        ExpectRect(p.BoundsRect, left, top, left + 320, top + 64);
        ExpectRect(Relative(p.PlayRect, left, top), 12, 16, 44, 48);
        ExpectRect(Relative(p.PauseRect, left, top), 57, 16, 89, 48);
        ExpectRect(Relative(p.StopRect, left, top), 102, 16, 134, 48);
        ExpectRect(Relative(p.PositionRect, left, top), 148, 39, 278, 49);
        ExpectRect(Relative(p.SpeakerRect, left, top), 292, 24, 308, 40);
    }
}

TEST_F(Panels, HidesAfter500FramesSlidingDownOnePixelAFrame) {
    // Frame 500 only switches the state, frames 501 to 559 move the panel from 1 to 59, and frame
    // 560 finds it at the end and marks it hidden. 59 is the height of 64 less the 5 pixels left
    // in view.
    Frames(499);
    EXPECT_EQ(Navigate->ShowState, ssShown);
    Frames(1);
    EXPECT_EQ(Navigate->ShowState, ssHiding);
    EXPECT_EQ(Navigate->SlideOffset, 0);
    for (int offset = 1; offset <= 59; ++offset) {
        Frames(1);
        ASSERT_EQ(Navigate->SlideOffset, offset);
        ASSERT_EQ(Navigate->ShowState, ssHiding);
    }
    Frames(1);
    EXPECT_EQ(Navigate->ShowState, ssHidden);
    EXPECT_EQ(Navigate->SlideOffset, 59) << "5 pixels stay above the bottom edge";
    EXPECT_EQ(Navigate->Counter, 0);
    Frames(1000);
    EXPECT_EQ(Navigate->ShowState, ssHidden);
}

TEST_F(Panels, ComesBackUpTwoPixelsAFrameAndStopsAtMinusOne) {
    Frames(560);
    ASSERT_EQ(Navigate->ShowState, ssHidden);
    HoverPanel();
    std::vector<int32_t> offsets;
    // The limit ends the loop if the panel never comes up; the expected way back takes 31 frames.
    while (Navigate->ShowState != ssShown && offsets.size() < 100) {
        Frames(1);
        offsets.push_back(Navigate->SlideOffset);
    }
    std::vector<int32_t> expected;
    for (int32_t offset = 57; offset >= -1; offset -= 2) expected.push_back(offset);
    expected.push_back(-1);  // the frame that finds it at -1 and ends the slide
    EXPECT_EQ(offsets, expected);

    // The next hide starts again from 0.
    TestCursor::Away();
    // 500 frames use up the wait and one slides, so an offset of 1 shows that the -1 left by the
    // way up was put back to 0.
    Frames(501);
    EXPECT_EQ(Navigate->ShowState, ssHiding);
    EXPECT_EQ(Navigate->SlideOffset, 1);
}

TEST_F(Panels, HoverKeepsItShown) {
    HoverPanel();
    Frames(1200);
    EXPECT_EQ(Navigate->ShowState, ssShown);
    EXPECT_EQ(Navigate->Counter, 1) << "reset by the hover, then counted by the frame";
    // Just outside the panel's rectangle counts as away.
    TestCursor::Place(Navigate->BoundsRect.Left - 1, Navigate->BoundsRect.Top + 5);
    // With the counter already at 1, frame 499 starts the hide and the last one slides it by a
    // pixel.
    Frames(500);
    EXPECT_EQ(Navigate->ShowState, ssHiding);
}

TEST_F(Panels, HoverWhileHidingBringsItBack) {
    Frames(520);
    ASSERT_EQ(Navigate->ShowState, ssHiding);
    HoverPanel();
    Frames(1);
    EXPECT_EQ(Navigate->ShowState, ssShowing);
}

TEST_F(Panels, WithAutoHideOffItNeverHidesButAHideUnderWayFinishes) {
    Settings.AutoHide = false;
    Frames(2000);
    EXPECT_EQ(Navigate->ShowState, ssShown);

    Settings.AutoHide = true;
    Frames(510);
    ASSERT_EQ(Navigate->ShowState, ssHiding);
    Settings.AutoHide = false;
    // A hide takes at most 60 frames from its start, so 100 finish it from wherever it stood.
    Frames(100);
    EXPECT_EQ(Navigate->ShowState, ssHidden);
}

TEST_F(Panels, VolumeBarComesUpOnlyWhenHoveredUnmutedAndShown) {
    struct Case {
        bool OnSpeaker;
        bool Muted;
        TShowState State;
        bool Visible;
    };
    // The first row meets every condition; each later row changes one field of it, enough to keep
    // the bar down.
    const Case cases[] = {
        {true, false, ssShown, true},   {true, true, ssShown, false},
        {false, false, ssShown, false}, {true, false, ssShowing, false},
        {true, false, ssHiding, false}, {true, false, ssHidden, false},
    };
    for (const Case& c : cases) {
        // One panel serves all the rows, so the bar brought up by the first would still be visible
        // in the next.
        Navigate->VolumeBar->Visible = false;
        Navigate->ShowState = c.State;
        // A panel still sliding up is some pixels below its place.
        Navigate->SlideOffset = c.State == ssShowing ? 20 : 0;
        SpeakerMuted = c.Muted;
        if (c.OnSpeaker)
            HoverSpeaker();
        else
            TestCursor::Away();
        // Hovering the panel turns hiding into showing; the bar is decided before that matters.
        if (c.State == ssHiding || c.State == ssHidden) TestCursor::Away();
        Navigate->Draw();
        EXPECT_EQ(Navigate->VolumeBar->Visible, c.Visible)
            << c.OnSpeaker << c.Muted << int(c.State);
    }
}

TEST_F(Panels, VolumeBarStandsCentredOverTheSpeaker) {
    HoverSpeaker();
    Navigate->Draw();
    const TVolumeBar& bar = *Navigate->VolumeBar;
    ASSERT_TRUE(bar.Visible);
    const TRect& speaker = Navigate->SpeakerRect;
    // The bar is 32 wide and the speaker 16, so 8 pixels stick out on each side. With the speaker
    // at 572, 560 the bar stands at 564, 444 and ends 10 pixels above it.
    EXPECT_EQ(bar.Left, speaker.Left - 8);
    EXPECT_EQ(bar.Top, speaker.Top - 106 - 10);
    ExpectRect(bar.BoundsRect, bar.Left, bar.Top, bar.Left + 32, bar.Top + 106);
}

TEST_F(Panels, VolumeBarFadesAfter99OpaqueFramesAndHides) {
    HoverSpeaker();
    Navigate->Draw();
    TestCursor::Away();
    TVolumeBar& bar = *Navigate->VolumeBar;
    ASSERT_TRUE(bar.Visible);
    // The frame that brought it up drew it once already.
    Frames(98);
    EXPECT_EQ(bar.Counter, 99);
    EXPECT_EQ(bar.Alpha, 1.0f);
    // Counting from the draw that brought the bar up, draw 100 leaves 0.99, draw 199 a sliver
    // above 0, and draw 200 hides it.
    Frames(1);
    EXPECT_FLOAT_EQ(bar.Alpha, 0.99f) << "the 100th frame starts the fade";
    // 0.01 steps stored as 32-bit floats reach 0 or below on the 101st fading frame.
    Frames(99);
    EXPECT_TRUE(bar.Visible);
    EXPECT_GT(bar.Alpha, 0.0f);
    Frames(1);
    EXPECT_FALSE(bar.Visible);
    // Hiding puts both values back, so the next time up starts opaque with the full wait.
    EXPECT_EQ(bar.Alpha, 1.0f);
    EXPECT_EQ(bar.Counter, 0);
    Frames(10);
    EXPECT_FALSE(bar.Visible) << "it stays hidden";
}

TEST_F(Panels, HoveringOrDraggingTheVolumeBarKeepsItOpaqueAndThePanelUp) {
    for (bool dragging : {false, true}) {
        Navigate->ShowState = ssShown;
        HoverSpeaker();
        Navigate->Draw();
        if (dragging) {
            VolumeDragging = true;
            TestCursor::Away();
        } else {
            HoverVolumeBar();
        }
        // Far beyond the 200 draws an unattended bar lasts and the 560 an unattended panel takes
        // to hide.
        Frames(1500);
        EXPECT_TRUE(Navigate->VolumeBar->Visible) << dragging;
        EXPECT_EQ(Navigate->VolumeBar->Alpha, 1.0f) << dragging;
        EXPECT_EQ(Navigate->ShowState, ssShown) << "the bar resets the panel's counter";
        VolumeDragging = false;
    }
}

TEST_F(Panels, MutedSpeakerCannotBringTheBarUpButAShownBarFinishesItsFade) {
    HoverSpeaker();
    Navigate->Draw();
    SpeakerMuted = true;
    // The cursor stays on the speaker throughout. Draw 151 falls within the fade, draw 201 after
    // its end, and the last 20 would show the bar coming back.
    Frames(150);
    EXPECT_TRUE(Navigate->VolumeBar->Visible) << "hovering a muted speaker does not stop the fade";
    Frames(50);
    EXPECT_FALSE(Navigate->VolumeBar->Visible);
    Frames(20);
    EXPECT_FALSE(Navigate->VolumeBar->Visible);
}

TEST_F(Panels, VolumeBarRebuildsItsFontAtItsFirstDraw) {
    TVolumeBar& bar = *Navigate->VolumeBar;
    EXPECT_EQ(bar.FontDC, HDC{0});
    const uint32_t old = bar.Font.ListBase;
    HoverSpeaker();
    Navigate->Draw();
    EXPECT_EQ(bar.FontDC, DeviceContext);
    // A list's name is ListBase plus the character code, so the list for A speaks for the font.
    EXPECT_FALSE(glIsList(old + 'A')) << "the lists built at creation are deleted first";
    EXPECT_TRUE(glIsList(bar.Font.ListBase + 'A'));
}

TEST_F(Panels, ANewDeviceContextRebuildsTheFontAndLeavesTheOldNamesAlone) {
    Navigate->Draw();
    const uint32_t old = Navigate->Font.ListBase;
    ASSERT_EQ(Navigate->FontDC, DeviceContext);
    // Only the handle changes, not the GL context, so glIsList can still see the old lists and
    // tell whether they were deleted.
    DeviceContext += 1;
    Navigate->Draw();
    EXPECT_EQ(Navigate->FontDC, DeviceContext);
    EXPECT_NE(Navigate->Font.ListBase, old);
    EXPECT_TRUE(glIsList(Navigate->Font.ListBase + 'A'));
    // The old names belonged to the old window's context; in a new one they may
    // already be another object's lists, so they are not deleted here.
    EXPECT_TRUE(glIsList(old + 'A'));
}

TEST_F(Panels, HelpPanelFitsTheTwentyFourBuiltInLines) {
    TDrawMsg messages;
    TPanelHelp help;
    EXPECT_FALSE(help.Visible);
    EXPECT_EQ(help.FontDC, DeviceContext);
    EXPECT_GE(help.Width, 45 * help.Font.CharWidth + 15);
    // With characters 16 high this gives 24 * 22 + 60 = 588, which ends at 598 and fits; at 17 it
    // would be 612 and fail the window check below.
    EXPECT_EQ(help.Height, 24 * (help.Font.CharHeight + 6) + 60);
    EXPECT_LE(10 + help.Height, 600) << "the whole panel inside the window, at 10, 10";
    EXPECT_GT(help.Font.CharWidth, 0);
}

TEST_F(Panels, EveryHelpLineEndsInsideThePanel) {
    TDrawMsg messages;
    TPanelHelp help;
    help.Left = 10;
    help.Top = 10;
    help.Visible = true;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    help.Draw();
    const Picture picture(*Context);
    // The frame and its strips light the panel itself; text past them would light
    // columns to its right.
    const Picture::Box outside =
        picture.LitBox(help.Left + help.Width, help.Top, picture.Width, help.Top + help.Height);
    EXPECT_EQ(outside.Count, 0) << "text runs " << outside.Right - (help.Left + help.Width) + 1
                                << " pixels past the panel's right edge";
}

TEST_F(Panels, AHelpTextThatFitsKeepsThePanelWidthOfItsLongestLine) {
    TDrawMsg messages;
    // Lines padded to 40 characters, far longer than what they hold.
    MsgDesc.Lines = {std::string(16, ' ') + "Keys:" + std::string(19, ' '),
                     std::string(14, ' ') + "\"F1\" - Help" + std::string(15, ' ')};
    TPanelHelp help;
    EXPECT_EQ(help.Width, 40 * help.Font.CharWidth + 15);
}
