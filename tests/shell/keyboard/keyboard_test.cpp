/*
 * Tests what a call of KeyboardCommands does with the keys set in the global Keys array. A test
 * sets entries, makes the call that stands for one frame, and checks the settings, the objects on
 * screen, the BASS channel and which entries were cleared. A command clears its keys, while a key
 * whose turn did not come stays set for the next call. Where a test changes the channel directly,
 * it calls EndFrame before the next key, so that the player has taken note of the new state.
 * Playback time is moved on with BassNoSoundAdvance instead of waiting.
 */
#include "shell/keyboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

#include "audio/opendialog.h"
#include "overlay/titlemsg.h"
#include "platform/window/vkeys.h"
#include "shell/mediacommands.h"
#include "shell/nowplaying.h"
#include "shell/program.h"
#include "shell/tracks.h"
#include "tests/shell/player_world.h"
#include "tests/shell/xdotool_user.h"

// The window re-creation belongs to the frame loop; here it only counts and answers.
namespace {
int FullscreenToggles = 0;
bool FullscreenWorks = true;
}  // namespace

// Has the name and signature the keyboard code calls, so the linker binds that call to this
// function. It flips Fullscreen even when it answers false.
bool ToggleFullscreen() {
    ++FullscreenToggles;
    Fullscreen = !Fullscreen;
    return FullscreenWorks;
}

namespace {

// Sets keys and clears none, so whatever an earlier call left set is still there beside the new
// ones.
void Press(std::initializer_list<int> keys) {
    for (int key : keys) Keys[key] = true;
}

// Lets a test show that nothing was left set, whichever key it might have been.
int PressedCount() {
    int n = 0;
    for (bool key : Keys) n += key;
    return n;
}

class Keyboard : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        // These two are globals and keep their values between tests, unlike DialogsShown, which is
        // new with each fixture.
        FullscreenToggles = 0;
        FullscreenWorks = true;
        DialogsShown = 0;
        // Counts the dialog and returns 0 at once, so the settings dialog needs no user to close
        // it.
        dialogs::SetDialogHook([this](uintptr_t, dialogs::DialogProc) {
            ++DialogsShown;
            return 0;
        });
    }
    int DialogsShown = 0;
};

// The switch commands: the key flips a setting and copies it into its object.
struct SwitchCase {
    const char* Name;
    int Key;
    // A pointer to member, so one loop can read a different flag for each row through
    // Settings.*Field.
    bool TSettings::*Field;
    // A function and not a stored value, because the object has to be looked at again after each
    // key press.
    std::function<bool()> ObjectField;  // nullptr: the setting has no object
};

TEST_F(Keyboard, SwitchKeysFlipTheirSettingAndTheirObjectAndClearTheKey) {
    const SwitchCase cases[] = {
        {"B", VK_B, &TSettings::ShowStars, [] { return Stars->Visible; }},
        {"F", VK_F, &TSettings::ShowFPS, [] { return DrawMsg->ShowFPS; }},
        {"T", VK_T, &TSettings::ShowTime, [] { return DrawMsg->ShowTime; }},
        {"R", VK_R, &TSettings::RandomColor, [] { return Figure->RandomColor; }},
        {"H", VK_H, &TSettings::AutoHide, nullptr},
        {"A", VK_A, &TSettings::AutoPlay, nullptr},
        {"M", VK_M, &TSettings::EnableSound, nullptr},
        {"L", VK_L, &TSettings::Listen, nullptr},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool before = Settings.*c.Field;
        // Two presses, there and back: both directions are checked, and the setting is as before
        // when the next row starts.
        for (bool expected : {!before, before}) {
            Press({c.Key});
            EXPECT_TRUE(KeyboardCommands());
            EXPECT_FALSE(Keys[c.Key]);
            EXPECT_EQ(Settings.*c.Field, expected);
            if (c.ObjectField) {
                EXPECT_EQ(c.ObjectField(), expected);
            }
        }
    }
    EXPECT_EQ(PressedCount(), 0);
}

TEST_F(Keyboard, DigitKeysChoosePointsOrTrianglesAndBothGiveTriangles) {
    struct Case {
        // Named like the global array, but reached only through the case; the plain Keys below is
        // still the global one.
        std::initializer_list<int> Keys;
        bool Mode;
    };
    // With both digits set, one call handles both and the 2 has the last word, so the mode ends as
    // triangles and neither key is left over.
    for (const Case& c :
         {Case{{VK_1}, false}, Case{{VK_2}, true}, Case{{VK_1}, false}, Case{{VK_1, VK_2}, true}}) {
        Press(c.Keys);
        KeyboardCommands();
        EXPECT_EQ(Settings.Mode, c.Mode);
        EXPECT_EQ(Figure->Mode, c.Mode);
        EXPECT_FALSE(Keys[VK_1]);
        EXPECT_FALSE(Keys[VK_2]);
    }
}

TEST_F(Keyboard, NKeyMovesTheFigureOnToItsNextShape) {
    // Any value other than 300, so that the check below shows the key has set it.
    Figure->Life = 12;
    Press({VK_N});
    KeyboardCommands();
    EXPECT_EQ(Figure->Life, 300);
    EXPECT_FALSE(Keys[VK_N]);
}

TEST_F(Keyboard, F9OpensTheSettingsDialogOnce) {
    Press({VK_F9});
    KeyboardCommands();
    EXPECT_EQ(DialogsShown, 1);
    EXPECT_FALSE(Keys[VK_F9]);
    // A second frame without a new press. The entry was cleared, so the dialog must not open
    // again.
    KeyboardCommands();
    EXPECT_EQ(DialogsShown, 1);
}

TEST_F(Keyboard, F4TogglesFullscreenAndAFailedWindowEndsTheLoop) {
    Press({VK_F4});
    EXPECT_TRUE(KeyboardCommands());
    EXPECT_EQ(FullscreenToggles, 1);
    EXPECT_TRUE(Fullscreen);
    EXPECT_FALSE(Keys[VK_F4]);

    FullscreenWorks = false;
    Press({VK_F4, VK_B});
    // The false from ToggleFullscreen is handed on as the result of KeyboardCommands, where the
    // other commands return true.
    EXPECT_FALSE(KeyboardCommands());
    EXPECT_EQ(FullscreenToggles, 2);
    EXPECT_TRUE(Keys[VK_B]);  // no second command in the same frame
}

TEST_F(Keyboard, EscapeHidesTheHelpFirstThenLeavesFullscreenAndIsIdleOtherwise) {
    // In fullscreen with the help shown: the first press only hides the help.
    Fullscreen = true;
    PanelHelp->Visible = true;
    Press({VK_ESCAPE});
    KeyboardCommands();
    EXPECT_FALSE(PanelHelp->Visible);
    EXPECT_EQ(FullscreenToggles, 0);
    EXPECT_FALSE(Keys[VK_ESCAPE]);
    // The second press returns to a window.
    Press({VK_ESCAPE});
    KeyboardCommands();
    EXPECT_EQ(FullscreenToggles, 1);
    EXPECT_FALSE(Fullscreen);
    EXPECT_FALSE(PanelHelp->Visible);
    EXPECT_FALSE(Keys[VK_ESCAPE]);
    // In a window with the help hidden nothing happens and the key waits for release.
    Press({VK_ESCAPE});
    KeyboardCommands();
    EXPECT_EQ(FullscreenToggles, 1);
    EXPECT_FALSE(PanelHelp->Visible);
    EXPECT_TRUE(Keys[VK_ESCAPE]);
    // In a window with the help shown, it hides the help.
    PanelHelp->Visible = true;
    // No new press is needed here: the entry that stayed set from the call before hides the help
    // as soon as it is visible.
    KeyboardCommands();
    EXPECT_FALSE(PanelHelp->Visible);
    EXPECT_FALSE(Keys[VK_ESCAPE]);
}

TEST_F(Keyboard, F1TogglesTheHelpAndActsBesideTheCommandOfTheFrame) {
    Press({VK_F1});
    KeyboardCommands();
    EXPECT_TRUE(PanelHelp->Visible);
    EXPECT_FALSE(Keys[VK_F1]);
    // F1 is handled outside the one-command rule, so both keys do their work and are cleared in a
    // single call.
    Press({VK_F1, VK_F4});
    KeyboardCommands();
    EXPECT_FALSE(PanelHelp->Visible);
    EXPECT_EQ(FullscreenToggles, 1);
    EXPECT_EQ(PressedCount(), 0);
}

TEST_F(Keyboard, AnEarlierRowWinsAndTheLaterKeyWaitsForTheNextFrame) {
    struct Case {
        int First;
        int Second;
    };
    // The pairs pin down parts of the order in which the commands are tried: F9 before B, B before
    // F, M before N, R before T, and T before the minus key. Moving a command in that order can
    // change which of two keys acts first.
    const Case cases[] = {
        {VK_F9, VK_B}, {VK_B, VK_F}, {VK_M, VK_N}, {VK_R, VK_T}, {VK_T, VK_SUBTRACT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.First << " before " << c.Second);
        Press({c.First, c.Second});
        KeyboardCommands();
        EXPECT_FALSE(Keys[c.First]);
        EXPECT_TRUE(Keys[c.Second]);
        KeyboardCommands();
        EXPECT_FALSE(Keys[c.Second]);
        // The M row switches the sound off. Left off, the minus key in the last row would be
        // ignored and stay set.
        Settings.EnableSound = true;
    }
}

TEST_F(Keyboard, VolumeKeysStepByOneWithinZeroAndHundred) {
    struct Case {
        const char* Name;
        std::initializer_list<int> Keys;
        int32_t Before;
        int32_t After;
        int Heard;  // the library volume in percent; 33 when it was not set
        std::initializer_list<int> StillSet;
    };
    // Both minus keys together still make one step, from 50 to 49. The main plus key counts only
    // with Shift, which itself stays set; alone it does nothing, so the library keeps the 33 it
    // was given. At 0 and 100 the setting stays put.
    const Case cases[] = {
        {"pad minus", {VK_SUBTRACT}, 50, 49, 49, {}},
        {"main minus", {VK_OEM_MINUS}, 50, 49, 49, {}},
        {"both minus", {VK_SUBTRACT, VK_OEM_MINUS}, 50, 49, 49, {}},
        {"pad plus", {VK_ADD}, 50, 51, 51, {}},
        {"main plus with shift", {VK_OEM_PLUS, VK_SHIFT}, 50, 51, 51, {VK_SHIFT}},
        {"main plus alone", {VK_OEM_PLUS}, 50, 50, 33, {VK_OEM_PLUS}},
        {"minus at 0", {VK_OEM_MINUS}, 0, 0, 0, {}},
        {"plus at 100", {VK_ADD}, 100, 100, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Some rows leave keys set on purpose, such as Shift, and these must not reach the next
        // row.
        for (bool& key : Keys) key = false;
        Settings.VolumeMusic = c.Before;
        BASS_SetVolume(0.33f);  // the volume is set again even when it stays put
        Press(c.Keys);
        KeyboardCommands();
        EXPECT_EQ(Settings.VolumeMusic, c.After);
        EXPECT_EQ(VolumeHeard(), c.Heard);
        for (int key : c.StillSet) EXPECT_TRUE(Keys[key]) << key;
        // Together with the loop above, this shows that the keys listed are set and no others are.
        EXPECT_EQ(PressedCount(), static_cast<int>(c.StillSet.size()));
    }
}

TEST_F(Keyboard, WithSoundDisabledVolumeStopAndPlayDoNothing) {
    LoadConfiguredMusic(WriteWave("a.wav", 10), true);
    Settings.EnableSound = false;
    Settings.VolumeMusic = 50;
    SetMusicVolume(50);

    // Without sound the volume keys are not even taken: they stay set, unlike S and P below, which
    // are cleared although they do nothing.
    Press({VK_SUBTRACT, VK_OEM_MINUS, VK_ADD, VK_OEM_PLUS, VK_SHIFT});
    KeyboardCommands();
    EXPECT_EQ(Settings.VolumeMusic, 50);
    EXPECT_EQ(VolumeHeard(), 50);
    EXPECT_TRUE(Keys[VK_SUBTRACT] && Keys[VK_OEM_MINUS] && Keys[VK_ADD] && Keys[VK_OEM_PLUS]);
    // Cleared by hand, since no command took them and they would otherwise still be set in the
    // checks that follow.
    for (bool& key : Keys) key = false;

    Press({VK_S});
    KeyboardCommands();
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_PLAYING);
    EXPECT_FALSE(Keys[VK_S]);

    // Paused directly in the library, so that P would have something to resume if it ignored the
    // sound switch.
    BASS_ChannelPause(Channel);
    EndFrame();
    Press({VK_P});
    KeyboardCommands();
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_PAUSED);
    EXPECT_FALSE(Keys[VK_P]);
}

TEST_F(Keyboard, SpaceTogglesPauseWhateverTheSoundSwitchSays) {
    LoadConfiguredMusic(WriteWave("a.wav", 10), true);
    Settings.EnableSound = false;
    // Three presses starting from playing music: pause, resume, pause. The sound switch is off
    // throughout and must make no difference.
    for (DWORD expected : {BASS_ACTIVE_PAUSED, BASS_ACTIVE_PLAYING, BASS_ACTIVE_PAUSED}) {
        Press({VK_SPACE});
        KeyboardCommands();
        EXPECT_EQ(ChannelState(), expected);
        EXPECT_FALSE(Keys[VK_SPACE]);
        EndFrame();
    }
    // A stopped channel is neither paused nor resumed.
    BASS_ChannelStop(Channel);
    EndFrame();
    Press({VK_SPACE});
    KeyboardCommands();
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_STOPPED);
}

TEST_F(Keyboard, PlayKeyRestartsStoppedMusicAndResumesPausedMusic) {
    LoadConfiguredMusic(WriteWave("a.wav", 20), true);
    // Moves five seconds into the track, so that a position of 0 after P proves a restart and not
    // a resume.
    BassNoSoundAdvance(5.0);
    BASS_ChannelStop(Channel);
    EndFrame();
    Press({VK_P});
    KeyboardCommands();
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(MusicPosition(), 0);

    // The same key after a pause has to go on from second 7 and not from the start.
    BassNoSoundAdvance(7.0);
    BASS_ChannelPause(Channel);
    EndFrame();
    Press({VK_P});
    KeyboardCommands();
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(MusicPosition(), 7);
}

TEST_F(Keyboard, StopAndSoundKeysStopTheMusicAndSoundOnStartsNothing) {
    LoadConfiguredMusic(WriteWave("a.wav", 10), true);
    Press({VK_S});
    KeyboardCommands();
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_STOPPED);

    // Playing again before M is pressed, so that the stop checked below is the work of M and not
    // of the S before it.
    BASS_ChannelPlay(Channel, false);
    EndFrame();
    Press({VK_M});
    KeyboardCommands();
    EXPECT_FALSE(Settings.EnableSound);
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_STOPPED);
    EndFrame();
    // Switching the sound on again gives back the setting but not the music, which stays stopped
    // until something plays it.
    Press({VK_M});
    KeyboardCommands();
    EXPECT_TRUE(Settings.EnableSound);
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_STOPPED);
}

TEST_F(Keyboard, AutoPlayKeyTurnedOnPlaysOnOnlyWithSound) {
    struct Case {
        bool EnableSound;
        DWORD After;
    };
    // The channel is paused at 3 seconds in both rows. With sound, turning Auto Play on resumes it
    // there; without sound it stays paused, though the setting still changes.
    for (Case c : {Case{true, BASS_ACTIVE_PLAYING}, Case{false, BASS_ACTIVE_PAUSED}}) {
        SCOPED_TRACE(c.EnableSound);
        LoadConfiguredMusic(WriteWave("a.wav", 20), true);
        BassNoSoundAdvance(3.0);
        BASS_ChannelPause(Channel);
        EndFrame();
        // Off beforehand, since the key flips the setting and this test is about turning it on.
        Settings.AutoPlay = false;
        Settings.EnableSound = c.EnableSound;
        Press({VK_A});
        KeyboardCommands();
        EXPECT_TRUE(Settings.AutoPlay);
        EXPECT_EQ(ChannelState(), c.After);
        EXPECT_EQ(MusicPosition(), 3);
    }
}

TEST_F(Keyboard, HKeyBringsAHiddenPanelBackAndOnlyChangesTheSettingOtherwise) {
    struct Case {
        bool AutoHide;
        TShowState Before;
        TShowState After;
    };
    // The panel comes back in one case alone: Auto Hide was on and the panel is fully hidden. A
    // panel that is shown or still on its way out keeps its state, as does a hidden one when the
    // key turns Auto Hide on.
    const Case cases[] = {
        {true, ssHidden, ssShowing},
        {true, ssShown, ssShown},
        {false, ssHidden, ssHidden},
        {true, ssHiding, ssHiding},
    };
    for (const Case& c : cases) {
        Settings.AutoHide = c.AutoHide;
        PanelNavigate->ShowState = c.Before;
        Press({VK_H});
        KeyboardCommands();
        EXPECT_EQ(PanelNavigate->ShowState, c.After);
        EXPECT_EQ(Settings.AutoHide, !c.AutoHide);
    }
}

class KeyboardOpenFile : public Keyboard {
protected:
    void SetUp() override {
        Keyboard::SetUp();
        // The same title is given to XdotoolUser in the tests, so the two texts have to stay
        // alike.
        OpenDialog.Title = "Open a test file";
        OpenDialog.Filter = "All files|*.*";
        OpenDialog.InitialDir = Temp.Path;
        OpenDialog.FileName.clear();
    }
    // The user types the path into the chooser and presses Enter, or Escape when empty.
    static std::vector<std::string> ChooserKeys(const std::string& path) {
        // An empty path stands for a user who cancels, so nothing is typed and Escape is the only
        // key.
        if (path.empty()) return {"key Escape"};
        return {"type --delay 30 '" + path + "'", "key Return"};
    }
};

TEST_F(KeyboardOpenFile, CtrlOLoadsTheChosenFileAndPlaysItByAutoPlayAlone) {
    struct Case {
        bool AutoPlay;
        DWORD After;
    };
    int n = 0;
    for (Case c : {Case{true, BASS_ACTIVE_PLAYING}, Case{false, BASS_ACTIVE_STOPPED}}) {
        SCOPED_TRACE(c.AutoPlay);
        // A new name in each round, so that the check of FileName cannot pass on the path left by
        // the round before.
        const std::string path = WriteWave("chosen" + std::to_string(n++) + ".wav", 4);
        Settings.AutoPlay = c.AutoPlay;
        Settings.EnableSound = false;  // not looked at: AutoPlay alone decides
        Press({VK_CONTROL, VK_O});
        // Has to be started before KeyboardCommands, because that call returns only when the
        // chooser is closed and the file dealt with. Wait then tells whether the user's part went
        // through.
        XdotoolUser user("Open a test file", ChooserKeys(path));
        KeyboardCommands();
        EXPECT_TRUE(user.Wait());
        EXPECT_EQ(OpenDialog.Owner, WindowHandle);
        EXPECT_EQ(Settings.FileName, path);
        EXPECT_NE(Channel, 0u);
        EXPECT_EQ(ChannelState(), c.After);
        EXPECT_EQ(MusicLength(), 4);
        EXPECT_FALSE(Keys[VK_CONTROL] || Keys[VK_O]);
    }
}

TEST_F(KeyboardOpenFile, CancelledChooserChangesNothing) {
    LoadConfiguredMusic(WriteWave("old.wav", 2), false);
    // The channel handle is compared as well as the name: an unchanged handle shows that the old
    // file was not loaded anew.
    const uint32_t loaded = Channel;
    const std::string old = Settings.FileName;
    Press({VK_CONTROL, VK_O});
    XdotoolUser user("Open a test file", ChooserKeys(""));
    KeyboardCommands();
    EXPECT_TRUE(user.Wait());
    EXPECT_EQ(Settings.FileName, old);
    EXPECT_EQ(Channel, loaded);
    // Ctrl and O are cleared even when the user cancels, or the chooser would open again in the
    // next frame.
    EXPECT_EQ(PressedCount(), 0);
}

TEST_F(Keyboard, OWithoutCtrlDoesNothing) {
    Press({VK_O});
    KeyboardCommands();
    // Without Ctrl the key belongs to no command, so it is left set like any other unused key.
    EXPECT_TRUE(Keys[VK_O]);
    EXPECT_TRUE(Settings.FileName.empty());
}

}  // namespace

TEST_F(Keyboard, MediaPlayPauseAndStopKeysFollowSpaceAndTheStopKeysRules) {
    struct Case {
        const char* What;
        int Key;
        DWORD Before;
        bool Sound;
        DWORD After;
    };
    // The play/pause key joins two rules. On playing or paused music it acts as Space and ignores
    // the sound switch; on stopped music it acts as P and needs the sound on. The stop key needs
    // it too, as S does.
    const Case cases[] = {
        {"play/pause pauses", VK_MEDIA_PLAY_PAUSE, BASS_ACTIVE_PLAYING, true, BASS_ACTIVE_PAUSED},
        {"play/pause resumes", VK_MEDIA_PLAY_PAUSE, BASS_ACTIVE_PAUSED, true, BASS_ACTIVE_PLAYING},
        {"play/pause plays a stopped file", VK_MEDIA_PLAY_PAUSE, BASS_ACTIVE_STOPPED, true,
         BASS_ACTIVE_PLAYING},
        {"play/pause resumes without sound, as Space", VK_MEDIA_PLAY_PAUSE, BASS_ACTIVE_PAUSED,
         false, BASS_ACTIVE_PLAYING},
        {"play/pause plays nothing without sound, as P", VK_MEDIA_PLAY_PAUSE, BASS_ACTIVE_STOPPED,
         false, BASS_ACTIVE_STOPPED},
        {"stop stops", VK_MEDIA_STOP, BASS_ACTIVE_PLAYING, true, BASS_ACTIVE_STOPPED},
        {"stop does nothing without sound, as S", VK_MEDIA_STOP, BASS_ACTIVE_PLAYING, false,
         BASS_ACTIVE_PLAYING},
    };
    LoadConfiguredMusic(WriteWave("a.wav", 10), true);
    for (const Case& c : cases) {
        // Playing first and then pausing or stopping brings the channel to the wanted state from
        // whatever the previous row left.
        BASS_ChannelPlay(Channel, false);
        if (c.Before == BASS_ACTIVE_PAUSED) BASS_ChannelPause(Channel);
        if (c.Before == BASS_ACTIVE_STOPPED) BASS_ChannelStop(Channel);
        Settings.EnableSound = c.Sound;
        EndFrame();
        Press({c.Key});
        KeyboardCommands();
        EXPECT_EQ(ChannelState(), c.After) << c.What;
        // The key is cleared even in the rows where it has no effect.
        EXPECT_EQ(PressedCount(), 0) << c.What;
    }
}

TEST_F(Keyboard, MediaVolumeKeysStepByFiveWithinTheRangeAndOnlyWithSound) {
    struct Case {
        int Key;
        int32_t Before;
        bool Sound;
        int32_t After;
    };
    // Steps of five are cut off at the ends: 98 + 5 = 103 becomes 100, and 3 - 5 = -2 becomes 0.
    const Case cases[] = {
        {VK_VOLUME_UP, 50, true, 55},  {VK_VOLUME_DOWN, 50, true, 45},
        {VK_VOLUME_UP, 98, true, 100}, {VK_VOLUME_DOWN, 3, true, 0},
        {VK_VOLUME_UP, 50, false, 50}, {VK_VOLUME_DOWN, 50, false, 50},
    };
    for (const Case& c : cases) {
        Settings.VolumeMusic = c.Before;
        Settings.EnableSound = c.Sound;
        // Brings the library to the starting volume, so that the rows without sound can show it
        // was left alone.
        SetMusicVolume(c.Before);
        Press({c.Key});
        KeyboardCommands();
        EXPECT_EQ(Settings.VolumeMusic, c.After) << c.Key << " from " << c.Before;
        EXPECT_EQ(VolumeHeard(), c.After) << c.Key << " from " << c.Before;
        EXPECT_EQ(PressedCount(), 0);
    }
}

TEST_F(Keyboard, MediaMuteKeyTogglesTheSpeakersAsTheSpeakerButton) {
    // Expects the speakers to be on at the start: the first press mutes them, the second one
    // brings them back.
    for (bool expected : {true, false}) {
        Press({VK_VOLUME_MUTE});
        KeyboardCommands();
        EXPECT_EQ(SpeakerMuted, expected);
    }
}

TEST_F(KeyboardOpenFile, CtrlOWithAPlaylistChosenMakesItTheQueue) {
    const std::string first = WriteWave("first.wav", 2);
    const std::string second = WriteWave("second.wav", 2);
    // The list names its tracks without a directory, so they have to be looked up beside the
    // playlist for the full paths below to match.
    const std::string list = Temp.Write("chosen.m3u", "first.wav\nsecond.wav\n");
    Settings.AutoPlay = false;
    Press({VK_CONTROL, VK_O});
    XdotoolUser user("Open a test file", ChooserKeys(list));
    KeyboardCommands();
    EXPECT_TRUE(user.Wait());
    EXPECT_EQ(Settings.FileName, first) << "the playlist's first track, never the playlist";
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_STOPPED) << "as Auto Play says";
    EXPECT_TRUE(HasNextTrack());
    // Moving on by hand proves that the second line of the list is in the queue, and that it comes
    // after the first.
    PlayNextTrack();
    EXPECT_EQ(Settings.FileName, second);
}

TEST_F(Keyboard, CtrlSAndCtrlRSetShuffleAndRepeatAndSaySoWhileSAndRStayUnpressed) {
    SetShuffle(false);
    SetRepeat(TRepeat::None);
    LoadConfiguredMusic(WriteWave("playing.wav", 5), true);
    // Remembered because plain R flips this setting, which would give away an R that ran beside
    // Ctrl+R.
    const bool randomColor = Settings.RandomColor;
    Press({VK_CONTROL, VK_S});
    KeyboardCommands();
    EXPECT_TRUE(ShuffleOn());
    EXPECT_TRUE(TitleMsg->Showing()) << "the note";
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_PLAYING) << "S did not stop the music";
    EXPECT_EQ(PressedCount(), 0);
    // Ctrl+R goes round in a ring: none, playlist, track and back to none. The three presses here
    // cover the full circle.
    for (TRepeat next : {TRepeat::Playlist, TRepeat::Track, TRepeat::None}) {
        // Hides the note of the press before, so that the one checked below comes from this press.
        TitleMsg->Hide();
        Press({VK_CONTROL, VK_R});
        KeyboardCommands();
        EXPECT_EQ(RepeatMode(), next);
        EXPECT_TRUE(TitleMsg->Showing());
    }
    EXPECT_EQ(Settings.RandomColor, randomColor) << "R did not run";
    Press({VK_CONTROL, VK_S});
    KeyboardCommands();
    EXPECT_FALSE(ShuffleOn());
}

TEST_F(Keyboard, IShowsTheTitleOfTheLoadedTrackAgainAndNothingWithoutOne) {
    Settings.ShowTitle = false;  // the key shows it all the same
    Press({VK_I});
    // With no track there is no title to show, so the key must not bring up an empty message.
    KeyboardCommands();
    EXPECT_FALSE(TitleMsg->Showing()) << "no track loaded";
    LoadConfiguredMusic(WriteWave("named.wav", 5), true);
    Press({VK_I});
    KeyboardCommands();
    EXPECT_TRUE(TitleMsg->Showing());
    ASSERT_EQ(TitleMsg->Lines.size(), 1u);
    EXPECT_EQ(TitleMsg->Lines[0], "named") << "the file's name without tags";
    EXPECT_FALSE(Keys[VK_I]);
}

// Repeating one track, each start over at its end is a track start: the title shows
// again, as it does for the next track of a queue. Repeat off, the end shows nothing more.
TEST_F(Keyboard, ARepeatedTrackShowsItsTitleEachTimeItStartsAgain) {
    Settings.ShowTitle = true;
    Settings.EnableSound = true;
    ReplaceQueue({WriteWave("again.wav", 0.3)});
    SetRepeat(TRepeat::Track);
    int shown = 0;
    // Does the frame loop's part in steps of 20 ms. The state before the step is kept, because
    // FollowTrackEnd needs it beside the new PlayState to notice that the track has just ended.
    // FollowNowPlaying comes after it, so a start made in this step shows its title in the same
    // step.
    auto play = [&](double seconds) {
        for (double t = 0; t < seconds; t += 0.02) {
            BassNoSoundAdvance(0.02);
            const TPlayState before = PlayState;
            PlayState = GetPlayState();
            FollowTrackEnd(before);
            FollowNowPlaying();
            if (TitleMsg->Showing()) {
                ++shown;
                // Hidden at once, so that a title is counted one time and not again in each step
                // it would stay on screen.
                TitleMsg->Hide();
            }
        }
    };
    // The track lasts 0.3 s, so within one second it starts near 0, 0.3, 0.6 and 0.9.
    play(1.0);  // the first start and three more
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(TitleMsg->Lines, std::vector<std::string>{"again"});
    SetRepeat(TRepeat::None);
    shown = 0;
    // Longer than the whole track, so its end surely falls within this stretch.
    play(0.5);
    EXPECT_EQ(shown, 0) << "the track ended without starting again";
    EXPECT_EQ(PlayState, psStopped);
}

TEST_F(Keyboard, ListeningFromTheCommandLineIsNotSavedUntilLChoosesIt) {
    Settings.Listen = false;
    // Switches the mode on for this run but leaves the choice to be saved at false, so
    // Settings.Listen and ListenToSave now differ.
    ListenForThisRun();
    EXPECT_TRUE(Settings.Listen);
    EXPECT_FALSE(ListenToSave()) << "the saved choice stays as it was";
    // The first L turns the mode off and the second turns it on again. From then on the mode is
    // the user's own choice, and ListenToSave follows it.
    Press({VK_L});
    KeyboardCommands();
    EXPECT_FALSE(Settings.Listen);
    EXPECT_TRUE(TitleMsg->Showing()) << "L says so";
    Press({VK_L});
    KeyboardCommands();
    EXPECT_TRUE(Settings.Listen);
    EXPECT_TRUE(ListenToSave()) << "chosen with L: saved";
    // Settings is global, so the mode is switched off again for whatever runs next.
    Settings.Listen = false;
}
