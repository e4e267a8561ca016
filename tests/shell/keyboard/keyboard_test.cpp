#include "shell/keyboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

#include "audio/opendialog.h"
#include "shell/program.h"
#include "tests/shell/player_world.h"
#include "tests/shell/xdotool_user.h"

// The window re-creation belongs to the frame loop; here it only counts and answers.
namespace {
int FullscreenToggles = 0;
bool FullscreenWorks = true;
}  // namespace

bool ToggleFullscreen() {
    ++FullscreenToggles;
    Fullscreen = !Fullscreen;
    return FullscreenWorks;
}

namespace {

enum : int {
    KeyShift = 0x10,
    KeyCtrl = 0x11,
    KeyEscape = 0x1B,
    KeySpace = 0x20,
    Key1 = 0x31,
    Key2 = 0x32,
    KeyA = 0x41,
    KeyB = 0x42,
    KeyF = 0x46,
    KeyH = 0x48,
    KeyM = 0x4D,
    KeyN = 0x4E,
    KeyO = 0x4F,
    KeyP = 0x50,
    KeyR = 0x52,
    KeyS = 0x53,
    KeyT = 0x54,
    KeyPadPlus = 0x6B,
    KeyPadMinus = 0x6D,
    KeyF1 = 0x70,
    KeyF4 = 0x73,
    KeyF9 = 0x78,
    KeyPlus = 0xBB,
    KeyMinus = 0xBD,
};

void Press(std::initializer_list<int> keys) {
    for (int key : keys) Keys[key] = true;
}

int PressedCount() {
    int n = 0;
    for (bool key : Keys) n += key;
    return n;
}

class Keyboard : public PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        FullscreenToggles = 0;
        FullscreenWorks = true;
        DialogsShown = 0;
        dialogs::SetSettingsDialogHook([this](uintptr_t, dialogs::DialogProc) {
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
    bool TSettings::*Field;
    std::function<bool()> ObjectField;  // nullptr: the setting has no object
};

TEST_F(Keyboard, SwitchKeysFlipTheirSettingAndTheirObjectAndClearTheKey) {
    const SwitchCase cases[] = {
        {"B", KeyB, &TSettings::ShowStars, [] { return Stars->Visible; }},
        {"F", KeyF, &TSettings::ShowFPS, [] { return DrawMsg->ShowFPS; }},
        {"T", KeyT, &TSettings::ShowTime, [] { return DrawMsg->ShowTime; }},
        {"R", KeyR, &TSettings::RandomColor, [] { return Figure->RandomColor; }},
        {"H", KeyH, &TSettings::AutoHide, nullptr},
        {"A", KeyA, &TSettings::AutoPlay, nullptr},
        {"M", KeyM, &TSettings::EnableSound, nullptr},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool before = Settings.*c.Field;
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
        std::initializer_list<int> Keys;
        bool Mode;
    };
    for (const Case& c :
         {Case{{Key1}, false}, Case{{Key2}, true}, Case{{Key1}, false}, Case{{Key1, Key2}, true}}) {
        Press(c.Keys);
        KeyboardCommands();
        EXPECT_EQ(Settings.Mode, c.Mode);
        EXPECT_EQ(Figure->Mode, c.Mode);
        EXPECT_FALSE(Keys[Key1]);
        EXPECT_FALSE(Keys[Key2]);
    }
}

TEST_F(Keyboard, NKeyMovesTheFigureOnToItsNextShape) {
    Figure->Life = 12;
    Press({KeyN});
    KeyboardCommands();
    EXPECT_EQ(Figure->Life, 300);
    EXPECT_FALSE(Keys[KeyN]);
}

TEST_F(Keyboard, F9OpensTheSettingsDialogOnce) {
    Press({KeyF9});
    KeyboardCommands();
    EXPECT_EQ(DialogsShown, 1);
    EXPECT_FALSE(Keys[KeyF9]);
    KeyboardCommands();
    EXPECT_EQ(DialogsShown, 1);
}

TEST_F(Keyboard, F4TogglesFullscreenAndAFailedWindowEndsTheLoop) {
    Press({KeyF4});
    EXPECT_TRUE(KeyboardCommands());
    EXPECT_EQ(FullscreenToggles, 1);
    EXPECT_TRUE(Fullscreen);
    EXPECT_FALSE(Keys[KeyF4]);

    FullscreenWorks = false;
    Press({KeyF4, KeyB});
    EXPECT_FALSE(KeyboardCommands());
    EXPECT_EQ(FullscreenToggles, 2);
    EXPECT_TRUE(Keys[KeyB]);  // no second command in the same frame
}

TEST_F(Keyboard, EscapeHidesTheHelpFirstThenLeavesFullscreenAndIsIdleOtherwise) {
    // In fullscreen with the help shown: the first press only hides the help.
    Fullscreen = true;
    PanelHelp->Visible = true;
    Press({KeyEscape});
    KeyboardCommands();
    EXPECT_FALSE(PanelHelp->Visible);
    EXPECT_EQ(FullscreenToggles, 0);
    EXPECT_FALSE(Keys[KeyEscape]);
    // The second press returns to a window.
    Press({KeyEscape});
    KeyboardCommands();
    EXPECT_EQ(FullscreenToggles, 1);
    EXPECT_FALSE(Fullscreen);
    EXPECT_FALSE(PanelHelp->Visible);
    EXPECT_FALSE(Keys[KeyEscape]);
    // In a window with the help hidden nothing happens and the key waits for release.
    Press({KeyEscape});
    KeyboardCommands();
    EXPECT_EQ(FullscreenToggles, 1);
    EXPECT_FALSE(PanelHelp->Visible);
    EXPECT_TRUE(Keys[KeyEscape]);
    // In a window with the help shown, it hides the help.
    PanelHelp->Visible = true;
    KeyboardCommands();
    EXPECT_FALSE(PanelHelp->Visible);
    EXPECT_FALSE(Keys[KeyEscape]);
}

TEST_F(Keyboard, F1TogglesTheHelpAndActsBesideTheCommandOfTheFrame) {
    Press({KeyF1});
    KeyboardCommands();
    EXPECT_TRUE(PanelHelp->Visible);
    EXPECT_FALSE(Keys[KeyF1]);
    Press({KeyF1, KeyF4});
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
    const Case cases[] = {
        {KeyF9, KeyB}, {KeyB, KeyF}, {KeyM, KeyN}, {KeyR, KeyT}, {KeyT, KeyPadMinus}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.First << " before " << c.Second);
        Press({c.First, c.Second});
        KeyboardCommands();
        EXPECT_FALSE(Keys[c.First]);
        EXPECT_TRUE(Keys[c.Second]);
        KeyboardCommands();
        EXPECT_FALSE(Keys[c.Second]);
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
    const Case cases[] = {
        {"pad minus", {KeyPadMinus}, 50, 49, 49, {}},
        {"main minus", {KeyMinus}, 50, 49, 49, {}},
        {"both minus", {KeyPadMinus, KeyMinus}, 50, 49, 49, {}},
        {"pad plus", {KeyPadPlus}, 50, 51, 51, {}},
        {"main plus with shift", {KeyPlus, KeyShift}, 50, 51, 51, {KeyShift}},
        {"main plus alone", {KeyPlus}, 50, 50, 33, {KeyPlus}},
        {"minus at 0", {KeyMinus}, 0, 0, 0, {}},
        {"plus at 100", {KeyPadPlus}, 100, 100, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        for (bool& key : Keys) key = false;
        Settings.VolumeMusic = c.Before;
        BASS_SetVolume(0.33f);  // the volume is set again even when it stays put
        Press(c.Keys);
        KeyboardCommands();
        EXPECT_EQ(Settings.VolumeMusic, c.After);
        EXPECT_EQ(VolumeHeard(), c.Heard);
        for (int key : c.StillSet) EXPECT_TRUE(Keys[key]) << key;
        EXPECT_EQ(PressedCount(), static_cast<int>(c.StillSet.size()));
    }
}

TEST_F(Keyboard, WithSoundDisabledVolumeStopAndPlayDoNothing) {
    LoadConfiguredMusic(WriteWave("a.wav", 10), true);
    Settings.EnableSound = false;
    Settings.VolumeMusic = 50;
    SetMusicVolume(50);

    Press({KeyPadMinus, KeyMinus, KeyPadPlus, KeyPlus, KeyShift});
    KeyboardCommands();
    EXPECT_EQ(Settings.VolumeMusic, 50);
    EXPECT_EQ(VolumeHeard(), 50);
    EXPECT_TRUE(Keys[KeyPadMinus] && Keys[KeyMinus] && Keys[KeyPadPlus] && Keys[KeyPlus]);
    for (bool& key : Keys) key = false;

    Press({KeyS});
    KeyboardCommands();
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_PLAYING);
    EXPECT_FALSE(Keys[KeyS]);

    BASS_ChannelPause(Channel);
    EndFrame();
    Press({KeyP});
    KeyboardCommands();
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_PAUSED);
    EXPECT_FALSE(Keys[KeyP]);
}

TEST_F(Keyboard, SpaceTogglesPauseWhateverTheSoundSwitchSays) {
    LoadConfiguredMusic(WriteWave("a.wav", 10), true);
    Settings.EnableSound = false;
    for (DWORD expected : {BASS_ACTIVE_PAUSED, BASS_ACTIVE_PLAYING, BASS_ACTIVE_PAUSED}) {
        Press({KeySpace});
        KeyboardCommands();
        EXPECT_EQ(ChannelState(), expected);
        EXPECT_FALSE(Keys[KeySpace]);
        EndFrame();
    }
    // A stopped channel is neither paused nor resumed.
    BASS_ChannelStop(Channel);
    EndFrame();
    Press({KeySpace});
    KeyboardCommands();
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_STOPPED);
}

TEST_F(Keyboard, PlayKeyRestartsStoppedMusicAndResumesPausedMusic) {
    LoadConfiguredMusic(WriteWave("a.wav", 20), true);
    BassNoSoundAdvance(5.0);
    BASS_ChannelStop(Channel);
    EndFrame();
    Press({KeyP});
    KeyboardCommands();
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(MusicPosition(), 0);

    BassNoSoundAdvance(7.0);
    BASS_ChannelPause(Channel);
    EndFrame();
    Press({KeyP});
    KeyboardCommands();
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(MusicPosition(), 7);
}

TEST_F(Keyboard, StopAndSoundKeysStopTheMusicAndSoundOnStartsNothing) {
    LoadConfiguredMusic(WriteWave("a.wav", 10), true);
    Press({KeyS});
    KeyboardCommands();
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_STOPPED);

    BASS_ChannelPlay(Channel, false);
    EndFrame();
    Press({KeyM});
    KeyboardCommands();
    EXPECT_FALSE(Settings.EnableSound);
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_STOPPED);
    EndFrame();
    Press({KeyM});
    KeyboardCommands();
    EXPECT_TRUE(Settings.EnableSound);
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_STOPPED);
}

TEST_F(Keyboard, AutoPlayKeyTurnedOnPlaysOnOnlyWithSound) {
    struct Case {
        bool EnableSound;
        DWORD After;
    };
    for (Case c : {Case{true, BASS_ACTIVE_PLAYING}, Case{false, BASS_ACTIVE_PAUSED}}) {
        SCOPED_TRACE(c.EnableSound);
        LoadConfiguredMusic(WriteWave("a.wav", 20), true);
        BassNoSoundAdvance(3.0);
        BASS_ChannelPause(Channel);
        EndFrame();
        Settings.AutoPlay = false;
        Settings.EnableSound = c.EnableSound;
        Press({KeyA});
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
    const Case cases[] = {
        {true, ssHidden, ssShowing},
        {true, ssShown, ssShown},
        {false, ssHidden, ssHidden},
        {true, ssHiding, ssHiding},
    };
    for (const Case& c : cases) {
        Settings.AutoHide = c.AutoHide;
        PanelNavigate->ShowState = c.Before;
        Press({KeyH});
        KeyboardCommands();
        EXPECT_EQ(PanelNavigate->ShowState, c.After);
        EXPECT_EQ(Settings.AutoHide, !c.AutoHide);
    }
}

class KeyboardOpenFile : public Keyboard {
protected:
    void SetUp() override {
        Keyboard::SetUp();
        OpenDialog.Title = "Open a test file";
        OpenDialog.Filter = "All files|*.*";
        OpenDialog.InitialDir = Temp.Path;
        OpenDialog.FileName.clear();
    }
    // The user types the path into the chooser and presses Enter, or Escape when empty.
    static std::vector<std::string> ChooserKeys(const std::string& path) {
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
        const std::string path = WriteWave("chosen" + std::to_string(n++) + ".wav", 4);
        Settings.AutoPlay = c.AutoPlay;
        Settings.EnableSound = false;  // not looked at: AutoPlay alone decides
        Press({KeyCtrl, KeyO});
        XdotoolUser user("Open a test file", ChooserKeys(path));
        KeyboardCommands();
        EXPECT_TRUE(user.Wait());
        EXPECT_EQ(OpenDialog.Owner, WindowHandle);
        EXPECT_EQ(Settings.FileName, path);
        EXPECT_NE(Channel, 0u);
        EXPECT_EQ(ChannelState(), c.After);
        EXPECT_EQ(MusicLength(), 4);
        EXPECT_FALSE(Keys[KeyCtrl] || Keys[KeyO]);
    }
}

TEST_F(KeyboardOpenFile, CancelledChooserChangesNothing) {
    LoadConfiguredMusic(WriteWave("old.wav", 2), false);
    const uint32_t loaded = Channel;
    const std::string old = Settings.FileName;
    Press({KeyCtrl, KeyO});
    XdotoolUser user("Open a test file", ChooserKeys(""));
    KeyboardCommands();
    EXPECT_TRUE(user.Wait());
    EXPECT_EQ(Settings.FileName, old);
    EXPECT_EQ(Channel, loaded);
    EXPECT_EQ(PressedCount(), 0);
}

TEST_F(Keyboard, OWithoutCtrlDoesNothing) {
    Press({KeyO});
    KeyboardCommands();
    EXPECT_TRUE(Keys[KeyO]);
    EXPECT_TRUE(Settings.FileName.empty());
}

}  // namespace
