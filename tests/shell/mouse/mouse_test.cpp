/*
 * Drives the mouse handlers with packed message parameters and checks the settings, the drag flag
 * and the audio library's state afterwards. The fixture builds on the player world and places the
 * panel and volume bar at fixed coordinates, so expected volumes and seek positions can be worked
 * out by hand. State passes through globals such as Settings, PlayState and VolumeDragging. Clicks
 * take effect at once, but PlayState changes only when a frame ends, so tests end a frame between
 * steps that depend on it. A second fixture repeats the main cases at display scale 2.
 */
#include "shell/mouse.h"

#include <gtest/gtest.h>

#include "audio/speaker.h"
#include "overlay/volumebar.h"
#include "platform/window/window.h"
#include "tests/shell/player_world.h"
#include "utils/rect.h"

namespace {

// Packs x into the low 16 bits and y into the next 16. The masks keep the sign bits of a negative
// x from spilling into y.
intptr_t Point(int x, int y) { return static_cast<intptr_t>((y & 0xFFFF) << 16 | (x & 0xFFFF)); }
// The signed step goes in the high word: -120 becomes 0xFF88 there, and the low word stays zero.
uintptr_t Wheel(int delta) { return static_cast<uintptr_t>(delta & 0xFFFF) << 16; }

void Click(int x, int y) {
    MouseLButtonDown(0, Point(x, y));
    MouseLButtonUp(0, Point(x, y));
}

int CentreX(const TRect& r) { return (r.Left + r.Right) / 2; }
int CentreY(const TRect& r) { return (r.Top + r.Bottom) / 2; }
void ClickOn(const TRect& r) { Click(CentreX(r), CentreY(r)); }

// A button press at the point, with the volume at 50 and no drag going on before it.
void PressFromHalfVolume(int x, int y) {
    // Setting and library volume both start at 50, so a press that misses must leave both there.
    // Nothing releases the button afterwards, so VolumeDragging still shows whether the press hit;
    // the next call clears it.
    Settings.VolumeMusic = 50;
    SetMusicVolume(50);
    VolumeDragging = false;
    MouseLButtonDown(0, Point(x, y));
}

// Objects are created afresh for each test, so a test may overwrite rectangles or settings without
// restoring them.
class Mouse : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        // The panel where the frame loop puts it in an 880 x 600 window, and the volume
        // bar as it pops up: 32 x 106, so its hit area is (505, 305)-(527, 401).
        PanelNavigate->Left = 280;
        // 280 is (880 - 320) / 2 and 536 is 600 - 64, which centres the panel at the bottom edge.
        // The position is set before UpdateLayout, and the tests read the control rectangles only
        // after that call.
        PanelNavigate->Top = 536;
        PanelNavigate->UpdateLayout();
        PanelNavigate->VolumeBar->BoundsRect = MakeRect(500, 300, 532, 406);
        Settings.VolumeMusic = 50;
        SetMusicVolume(50);
    }
    // Looks the global up on every call, so it still gives the current panel after a fixture has
    // freed and recreated the objects.
    const TPanelNavigate& Panel() const { return *PanelNavigate; }
};

TEST_F(Mouse, ButtonDownOnTheVolumeBarSetsTheVolumeByRowFrom100Down) {
    struct Case {
        int X, Y;
        bool Hits;
        int32_t Volume;
    };
    // The volume is 100 minus the rows below 305, so row 400 gives 100 - 95 = 5, the lowest value
    // a press can set. Row 355 gives 50, the starting volume, so there only the drag flag tells a
    // hit from a miss.
    const Case cases[] = {
        {505, 305, true, 100},                         // top-left corner of the hit area
        {526, 400, true, 5},                           // bottom-right corner
        {515, 355, true, 50},  {504, 350, false, 50},  // the 5-pixel border does not count
        {527, 350, false, 50},                         // right and bottom edges are outside
        {515, 401, false, 50}, {515, 304, false, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
        PressFromHalfVolume(c.X, c.Y);
        EXPECT_EQ(VolumeDragging, c.Hits);
        EXPECT_EQ(Settings.VolumeMusic, c.Volume);
        EXPECT_EQ(VolumeHeard(), c.Volume);
    }
}

TEST_F(Mouse, DraggingFollowsThePointerOnlyInsideTheHitArea) {
    MouseMove(0, Point(515, 320));  // not dragging yet
    EXPECT_EQ(Settings.VolumeMusic, 50);
    MouseLButtonDown(0, Point(515, 305));
    EXPECT_EQ(Settings.VolumeMusic, 100);
    // Thirty rows below the top of the hit area: 100 - 30 = 70.
    MouseMove(0, Point(515, 335));
    EXPECT_EQ(Settings.VolumeMusic, 70);
    EXPECT_EQ(VolumeHeard(), 70);
    MouseMove(0, Point(515, 450));  // below the bar: the volume stays
    MouseMove(0, Point(600, 320));  // beside it
    EXPECT_EQ(Settings.VolumeMusic, 70);
    // Leaving the hit area does not end the drag, so the move back inside sets the volume again
    // without a new press: row 390 gives 100 - 85 = 15.
    EXPECT_TRUE(VolumeDragging);
    MouseMove(0, Point(520, 390));  // back inside
    EXPECT_EQ(Settings.VolumeMusic, 15);
    MouseLButtonUp(0, Point(520, 390));
    EXPECT_FALSE(VolumeDragging);
    // Row 305 would set 100 if the drag had outlived the release.
    MouseMove(0, Point(520, 305));
    EXPECT_EQ(Settings.VolumeMusic, 15);
}

TEST_F(Mouse, VolumeBarNeverLaidOutIsNeverHit) {
    PanelNavigate->VolumeBar->BoundsRect = TRect{};
    // Taking the 5-pixel border off an empty rectangle leaves its right edge left of its left
    // edge, so no point can be inside, not even (5, 5), where the area would begin.
    for (int xy : {0, 4, 5}) MouseLButtonDown(0, Point(xy, xy));
    EXPECT_FALSE(VolumeDragging);
    EXPECT_EQ(Settings.VolumeMusic, 50);
}

TEST_F(Mouse, WheelOverTheBarStepsByOnePerMessageWithinLimits) {
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(Gl.Window, &wx, &wy);
    struct Case {
        int32_t Before;
        int Delta;
        int32_t After;
    };
    // Only the sign of the delta counts: 240 moves the volume from 50 to 51, not 52. At 0 and 100
    // a step outwards changes nothing.
    const Case cases[] = {{50, 120, 51},   {50, -120, 49}, {50, 240, 51}, {50, -240, 49},
                          {100, 120, 100}, {0, -120, 0},   {0, 120, 1}};
    Settings.EnableSound = false;  // the mouse does not look at it, nor at the music
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Before << " " << c.Delta);
        Settings.VolumeMusic = c.Before;
        // 33 matches none of the expected results, so the check on VolumeHeard passes only if the
        // wheel passes the volume on to the library, even at a limit where the setting stays the
        // same.
        BASS_SetVolume(0.33f);
        MouseWheel(WindowHandle, Wheel(c.Delta), Point(wx + 515, wy + 350));
        EXPECT_EQ(Settings.VolumeMusic, c.After);
        EXPECT_EQ(VolumeHeard(), c.After);
    }
    // Screen coordinates: the client point (515, 350) moved by the window's place.
    Settings.VolumeMusic = 50;
    // Client row 402 lies below the hit area, which ends before row 401.
    MouseWheel(WindowHandle, Wheel(120), Point(wx + 515, wy + 402));
    EXPECT_EQ(Settings.VolumeMusic, 50);
}

TEST_F(Mouse, WithNoMusicNoPanelControlReacts) {
    ASSERT_EQ(PlayState, psNone);
    const bool muted = SpeakerMuted;
    for (const TRect* r : {&Panel().PlayRect, &Panel().PauseRect, &Panel().StopRect,
                           &Panel().PositionRect, &Panel().SpeakerRect}) {
        // Set before each click to show that a click ends a drag even when no control reacts.
        VolumeDragging = true;
        ClickOn(*r);
        EXPECT_FALSE(VolumeDragging);
    }
    EXPECT_EQ(SpeakerMuted, muted);
    EXPECT_EQ(Channel, 0u);
}

TEST_F(Mouse, PlayRestartsStoppedMusicResumesPausedMusicAndLeavesPlayingMusic) {
    LoadConfiguredMusic(WriteWave("a.wav", 30), true);
    BassNoSoundAdvance(5.0);
    ClickOn(Panel().PlayRect);  // playing: nothing
    EXPECT_EQ(MusicPosition(), 5);
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_PLAYING);

    BASS_ChannelStop(Channel);
    // Refreshes PlayState after the direct library call; without it the next click would be
    // handled with the state from before the stop.
    EndFrame();
    ClickOn(Panel().PlayRect);
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_PLAYING);
    // Position 0, not 5, shows a restart from the beginning.
    EXPECT_EQ(MusicPosition(), 0);

    BassNoSoundAdvance(7.0);
    BASS_ChannelPause(Channel);
    EndFrame();
    ClickOn(Panel().PlayRect);
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_PLAYING);
    // Seven seconds were played since the restart, so 7 shows that paused music resumes where it
    // was.
    EXPECT_EQ(MusicPosition(), 7);
}

TEST_F(Mouse, PlayNeedsTheSoundSwitch) {
    LoadConfiguredMusic(WriteWave("a.wav", 10), false);
    Settings.EnableSound = false;
    // The music is loaded but not started, a state in which this click does start it when sound is
    // enabled.
    ClickOn(Panel().PlayRect);
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_STOPPED);
}

TEST_F(Mouse, PausePausesButNeverResumes) {
    LoadConfiguredMusic(WriteWave("a.wav", 10), true);
    ClickOn(Panel().PauseRect);
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_PAUSED);
    // Lets the second click see the music as paused, not as still playing.
    EndFrame();
    ClickOn(Panel().PauseRect);
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_PAUSED);
}

TEST_F(Mouse, StopStopsPlayingOrPausedMusic) {
    for (bool pause : {false, true}) {
        LoadConfiguredMusic(WriteWave("a.wav", 10), true);
        if (pause) BASS_ChannelPause(Channel);
        // Needed in both rounds, so that PlayState matches the channel whether or not it was just
        // paused.
        EndFrame();
        ClickOn(Panel().StopRect);
        EXPECT_EQ(ChannelState(), BASS_ACTIVE_STOPPED);
    }
}

// The pixel offset is scaled by the length cut to whole seconds, and the result is cut again.
// Offset 129 tells the two lengths apart: 200 gives 198, while 200.7 would give 199.
TEST_F(Mouse, PositionBarSeeksByTheWholeSecondLength) {
    ASSERT_EQ(Panel().PositionRect.Right - Panel().PositionRect.Left, 130);
    LoadConfiguredMusic(WriteWave("long.wav", 200.7), true);
    ASSERT_EQ(MusicLength(), 200);
    const int left = Panel().PositionRect.Left;
    const int y = CentreY(Panel().PositionRect);
    struct Case {
        int Offset;
        int64_t Seconds;
    };
    // 65 * 200 / 130 = 100; 129 * 200 / 130 = 198.46; 13 * 200 / 130 = 20.
    for (Case c : {Case{65, 100}, Case{0, 0}, Case{129, 198}, Case{13, 20}}) {
        SCOPED_TRACE(c.Offset);
        Click(left + c.Offset, y);
        EXPECT_EQ(MusicPosition(), c.Seconds);
    }
    BASS_ChannelPause(Channel);  // paused: still seeks
    EndFrame();
    // The last case left the position at 20, so reading 100 proves that this click moved it.
    Click(left + 65, y);
    EXPECT_EQ(MusicPosition(), 100);
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_PAUSED);
}

TEST_F(Mouse, PositionBarDoesNothingWhileStopped) {
    LoadConfiguredMusic(WriteWave("long.wav", 20), false);
    // On playing music of 20 seconds this offset would seek to 65 * 20 / 130 = 10.
    Click(Panel().PositionRect.Left + 65, CentreY(Panel().PositionRect));
    EXPECT_EQ(MusicPosition(), 0);
}

TEST_F(Mouse, OnlyTheFirstControlHitActs) {
    LoadConfiguredMusic(WriteWave("a.wav", 10), true);
    // With both rectangles equal, one point hits both buttons, and the result shows which is
    // tested first. Pause does not depend on the sound switch, so it takes over once play's
    // condition fails.
    PanelNavigate->PauseRect = PanelNavigate->PlayRect;
    ClickOn(Panel().PlayRect);  // play wins and does nothing while playing
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_PLAYING);
    Settings.EnableSound = false;  // now play's test fails and pause's holds
    ClickOn(Panel().PlayRect);
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_PAUSED);
}

TEST_F(Mouse, SpeakerButtonTogglesTheSystemMute) {
    LoadConfiguredMusic(WriteWave("a.wav", 10), false);
    SpeakerMuted = false;
    // The flag and the system mute are separate states, so both are set to the same start before
    // the toggling. Stopped music is enough for this button, but some music must be loaded.
    SetSpeakerMute(false);
    ClickOn(Panel().SpeakerRect);
    EXPECT_TRUE(SpeakerMuted);
    EXPECT_TRUE(GetSpeakerMute());
    ClickOn(Panel().SpeakerRect);
    EXPECT_FALSE(SpeakerMuted);
    EXPECT_FALSE(GetSpeakerMute());
}

// The same panel on a screen of display scale 2, as start-up makes it there: every
// rectangle twice as large at twice its place, in a 1760 x 1200 window.
class MouseAtScaleTwo : public Mouse {
protected:
    void SetUp() override {
        Mouse::SetUp();
        for (const TRect* r : {&Panel().BoundsRect, &Panel().PlayRect, &Panel().PauseRect,
                               &Panel().StopRect, &Panel().PositionRect, &Panel().SpeakerRect})
            AtScaleOne.push_back(*r);
        // The rectangles were copied by value above because this frees the panel they belong to.
        // The scale changes while no objects exist, so the new ones are created under it.
        FreeObjects();
        window::SetDisplayScale(2);
        CreateObjects();
        PanelNavigate->Left = (1760 - PanelNavigate->Width) / 2;
        PanelNavigate->Top = 1200 - PanelNavigate->Height;
        PanelNavigate->UpdateLayout();
        PanelNavigate->VolumeBar->BoundsRect = MakeRect(1000, 600, 1064, 812);
    }
    void TearDown() override {
        // Objects are freed while their own scale still applies. The scale is global, so it must
        // go back to 1 or later tests would run at 2.
        Mouse::TearDown();
        window::SetDisplayScale(1);
    }
    static TRect Twice(const TRect& r) {
        return MakeRect(2 * r.Left, 2 * r.Top, 2 * r.Right, 2 * r.Bottom);
    }
    // Scale 1 rectangles in the order bounds, play, pause, stop, position, speaker; the tests
    // index them by that order.
    std::vector<TRect> AtScaleOne;
};

TEST_F(MouseAtScaleTwo, EveryControlLiesAtTwiceItsPlace) {
    ASSERT_EQ(Panel().Width, 640);
    ASSERT_EQ(Panel().Height, 128);
    const TRect* rects[] = {&Panel().BoundsRect, &Panel().PlayRect,     &Panel().PauseRect,
                            &Panel().StopRect,   &Panel().PositionRect, &Panel().SpeakerRect};
    for (size_t i = 0; i < std::size(rects); ++i) {
        const TRect twice = Twice(AtScaleOne[i]);
        EXPECT_EQ(rects[i]->Left, twice.Left) << i;
        EXPECT_EQ(rects[i]->Top, twice.Top) << i;
        EXPECT_EQ(rects[i]->Right, twice.Right) << i;
        EXPECT_EQ(rects[i]->Bottom, twice.Bottom) << i;
    }
    EXPECT_EQ(PanelNavigate->VolumeBar->Width, 64);
    EXPECT_EQ(PanelNavigate->VolumeBar->Height, 212);
}

TEST_F(MouseAtScaleTwo, AClickAtTwiceTheCoordinatesOfEachButtonWorks) {
    LoadConfiguredMusic(WriteWave("long.wav", 200.7), false);
    EndFrame();
    // Ends a frame after every click, so each button meets the state the one before it left. The
    // order matters: the position bar is tried before stop, because it does not seek while
    // stopped.
    auto twiceTheCentre = [](const TRect& r) {
        Click(2 * CentreX(r), 2 * CentreY(r));
        EndFrame();
    };
    twiceTheCentre(AtScaleOne[1]);  // play
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_PLAYING);
    twiceTheCentre(AtScaleOne[2]);  // pause
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_PAUSED);
    // The middle of the position bar: 130 pixels of a 96-dpi screen.
    Click(2 * (AtScaleOne[4].Left + 65), 2 * CentreY(AtScaleOne[4]));
    // The click lands 130 pixels into a bar now 260 wide: 130 * 200 / 260 = 100.
    EXPECT_EQ(MusicPosition(), 100);
    twiceTheCentre(AtScaleOne[3]);  // stop
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_STOPPED);
    SpeakerMuted = false;
    SetSpeakerMute(false);
    twiceTheCentre(AtScaleOne[5]);  // the speaker
    EXPECT_TRUE(SpeakerMuted);
    EXPECT_TRUE(GetSpeakerMute());
}

// Half the row offset, rounded down, is taken from 100: row 611 gives 100 - 0, row 706 gives 100 -
// 48 = 52 and row 801 gives 100 - 95 = 5. The range is therefore the same as at scale 1.
TEST_F(MouseAtScaleTwo, TheVolumeBarCountsAPercentEveryTwoRows) {
    // The hit area is the bar less its 10-pixel border: (1010, 610)-(1054, 802).
    struct Case {
        int X, Y;
        bool Hits;
        int32_t Volume;
    } const cases[] = {
        {1010, 610, true, 100}, {1010, 611, true, 100}, {1053, 612, true, 99},
        {1030, 801, true, 5},   {1030, 706, true, 52},  {1009, 700, false, 50},
        {1030, 609, false, 50}, {1030, 802, false, 50}, {1054, 700, false, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.X << "," << c.Y);
        PressFromHalfVolume(c.X, c.Y);
        EXPECT_EQ(VolumeDragging, c.Hits);
        EXPECT_EQ(Settings.VolumeMusic, c.Volume);
    }
}

}  // namespace
