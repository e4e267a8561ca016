/*
 * Exercises the settings dialog's procedure from opening to OK, Cancel or the close box, first
 * against a fake view that calls it directly, then in a real window driven by key presses. Opening
 * copies Settings into the controls and into WorkSettings; the user's edits go to WorkSettings,
 * and OK carries them into Settings, the scene's objects and the player. The volume is the
 * exception: it is heard while the slider moves, so leaving without OK has to put it back. The
 * tests work on shared globals, so whatever a test depends on must be set before the dialog is
 * opened.
 */
#include "shell/settingsdlg.h"

#include <gtest/gtest.h>

#include <chrono>

#include "audio/opendialog.h"
#include "shell/tracks.h"
#include "tests/platform/dialogs/chooser_driver.h"
#include "tests/shell/player_world.h"
#include "tests/shell/settingsdlg/fake_dialog_view.h"
#include "tests/shell/xdotool_user.h"
#include "tests/support/eventually.h"

using dialogs::IDCANCEL;
using dialogs::IDOK;

namespace {

// Ties a check box to the setting it edits through a pointer to member, so one loop can read or
// write any of them as Settings.*c.Field.
struct CheckBoxCase {
    int Id;
    bool TSettings::*Field;
};

// A row added here is covered by both the opening and the editing test. The Points and Triangles
// buttons are left out because the two of them share one field, Mode.
const CheckBoxCase CheckBoxes[] = {
    {IdAutoPlay, &TSettings::AutoPlay},       {IdSound, &TSettings::EnableSound},
    {IdShowStars, &TSettings::ShowStars},     {IdShowTime, &TSettings::ShowTime},
    {IdShowFPS, &TSettings::ShowFPS},         {IdAutoHide, &TSettings::AutoHide},
    {IdRandomColor, &TSettings::RandomColor},
};

class SettingsDialog : public PlayerWorld {
protected:
    // For tests that open the dialog once. Those that open it repeatedly make a view for each
    // pass, since the records, Ended and Result outlive the ending.
    FakeDialogView View{SettingsDlgProc};
};

TEST_F(SettingsDialog, OpeningShowsEverySetting) {
    // Both values are needed: a box that ignored its setting would still pass one of the rounds.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        for (const CheckBoxCase& c : CheckBoxes) Settings.*c.Field = on;
        Settings.Mode = on;
        Settings.VolumeMusic = 75;
        Settings.Trace = 7;
        Settings.FileName = "/music/a.xm";
        FakeDialogView view(SettingsDlgProc);
        EXPECT_TRUE(view.Init());
        for (const CheckBoxCase& c : CheckBoxes) EXPECT_EQ(view.Get(c.Id).Checked, on) << c.Id;
        EXPECT_EQ(view.Get(IdPoints).Checked, !on);
        EXPECT_EQ(view.Get(IdTriangles).Checked, on);
        EXPECT_EQ(view.Get(IdFileEdit).Text, "/music/a.xm");

        FakeDialogView::Control volume = view.Get(IdVolume);
        EXPECT_EQ(volume.Minimum, 0);
        EXPECT_EQ(volume.Maximum, 100);
        EXPECT_EQ(volume.TicFreq, 10);
        EXPECT_EQ(volume.PageSize, 10);
        EXPECT_EQ(volume.Position, 75);
        EXPECT_EQ(volume.Enabled, on);  // the slider follows "Sound"
        EXPECT_EQ(view.Get(IdVolumeLabel).Text, "Volume (75%)");

        FakeDialogView::Control trace = view.Get(IdTrace);
        EXPECT_EQ(trace.Minimum, 0);
        EXPECT_EQ(trace.Maximum, 20);
        // Zero is the record's initial value: the trace slider is expected to have no tic marks
        // set, unlike the volume's.
        EXPECT_EQ(trace.TicFreq, 0);
        EXPECT_EQ(trace.PageSize, 5);
        EXPECT_EQ(trace.Position, 7);
        EXPECT_EQ(view.Get(IdTraceLabel).Text, "Trace (7)");
    }
}

TEST_F(SettingsDialog, WorkingCopyIsTakenWholeFromSettingsLast) {
    Settings.FileName = WriteWave("a.wav", 1);
    Settings.Trace = 3;
    Settings.ShowTime = false;
    // Each stale value differs from the one in Settings, so a field left uncopied shows.
    WorkSettings.FileName = "stale";
    WorkSettings.Trace = 19;
    WorkSettings.ShowTime = true;
    // Init fills the file box, and the fake answers with EN_CHANGE while the procedure is still
    // opening. Whatever that nested call does to the working copy, it must end up equal to
    // Settings.
    View.Init();
    EXPECT_EQ(WorkSettings.FileName, Settings.FileName);
    EXPECT_EQ(WorkSettings.Trace, 3);
    EXPECT_FALSE(WorkSettings.ShowTime);
}

TEST_F(SettingsDialog, CheckBoxesEditOnlyTheWorkingCopy) {
    for (const CheckBoxCase& c : CheckBoxes) {
        SCOPED_TRACE(c.Id);
        Settings = TSettings{};
        FakeDialogView view(SettingsDlgProc);
        view.Init();
        const bool before = Settings.*c.Field;
        view.Click(c.Id);
        EXPECT_EQ(WorkSettings.*c.Field, !before);
        EXPECT_EQ(Settings.*c.Field, before);
        // The second click shows that the handler follows the box both ways rather than only
        // setting or only clearing the field.
        view.Click(c.Id);
        EXPECT_EQ(WorkSettings.*c.Field, before);
    }
}

TEST_F(SettingsDialog, RadioButtonsChooseTheMode) {
    Settings.Mode = true;
    View.Init();
    View.Click(IdPoints);
    EXPECT_FALSE(WorkSettings.Mode);
    View.Click(IdTriangles);
    EXPECT_TRUE(WorkSettings.Mode);
    EXPECT_TRUE(Settings.Mode);
}

TEST_F(SettingsDialog, VolumeSliderIsHeardAtOnceAndUndoneWithoutOk) {
    struct Ending {
        const char* Name;
        void (*End)(FakeDialogView&);
    };
    // Both ways out must undo the preview. The lambdas capture nothing, which is what lets them
    // convert to the plain function pointer in Ending.
    const Ending endings[] = {
        {"Cancel", [](FakeDialogView& v) { v.Click(IDCANCEL); }},
        {"close box", [](FakeDialogView& v) { v.CloseBox(); }},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.Name);
        Settings.VolumeMusic = 80;
        // The level heard is the player's own state, apart from Settings, so both start at 80. The
        // slide takes the player to 30 while Settings stays at 80, and the ending must bring the
        // player back to 80.
        SetMusicVolume(80);
        FakeDialogView view(SettingsDlgProc);
        view.Init();
        view.Slide(IdVolume, 30);
        EXPECT_EQ(VolumeHeard(), 30);
        EXPECT_EQ(WorkSettings.VolumeMusic, 30);
        EXPECT_EQ(view.Get(IdVolumeLabel).Text, "Volume (30%)");
        EXPECT_EQ(Settings.VolumeMusic, 80);
        e.End(view);
        EXPECT_TRUE(view.Ended);
        EXPECT_EQ(view.Result, 0);
        EXPECT_EQ(VolumeHeard(), 80);
        EXPECT_EQ(Settings.VolumeMusic, 80);
    }
}

TEST_F(SettingsDialog, OkKeepsTheVolumeThatWasPreviewed) {
    Settings.VolumeMusic = 80;
    SetMusicVolume(80);
    View.Init();
    View.Slide(IdVolume, 45);
    View.Click(IDOK);
    EXPECT_TRUE(View.Ended);
    EXPECT_EQ(Settings.VolumeMusic, 45);
    EXPECT_EQ(VolumeHeard(), 45);
}

TEST_F(SettingsDialog, ScrollCodesPastEndOfTrackingAreIgnored) {
    Settings.VolumeMusic = 60;
    SetMusicVolume(60);
    View.Init();
    // The fake stores position 20 whatever the code, so a level still at 60 shows that the
    // procedure turned the message down for its code. The same position sent with TB_ENDTRACK, the
    // last code accepted, is then taken.
    View.Slide(IdVolume, 20, 9);
    EXPECT_EQ(WorkSettings.VolumeMusic, 60);
    EXPECT_EQ(VolumeHeard(), 60);
    View.Slide(IdVolume, 20, dialogs::TB_ENDTRACK);
    EXPECT_EQ(WorkSettings.VolumeMusic, 20);
}

TEST_F(SettingsDialog, TraceSliderWaitsForOkAndZeroSwitchesTheTraceOff) {
    View.Init();
    View.Slide(IdTrace, 0);
    EXPECT_EQ(View.Get(IdTraceLabel).Text, "Trace (0)");
    EXPECT_EQ(WorkSettings.Trace, 0);
    // The trace has no preview: the figure keeps its length of 10 while the slider already stands
    // at 0. On OK the 0 must arrive as a real value, not as "nothing set".
    EXPECT_EQ(Figure->TraceLength, 10);
    View.Click(IDOK);
    EXPECT_EQ(Figure->TraceLength, 0);
    EXPECT_EQ(Settings.Trace, 0);
}

TEST_F(SettingsDialog, OkWithoutChangesReloadsNothingButAutoPlayPlaysOn) {
    struct Case {
        bool AutoPlay;
        DWORD After;
    };
    for (Case c : {Case{false, BASS_ACTIVE_PAUSED}, Case{true, BASS_ACTIVE_PLAYING}}) {
        SCOPED_TRACE(c.AutoPlay);
        Settings.AutoPlay = c.AutoPlay;
        LoadConfiguredMusic(WriteWave("long.wav", 20), true);
        // Five seconds into a 20-second file and then paused, so a reload would show as another
        // channel or as position 0. With AutoPlay off OK leaves the pause alone; with it on the
        // same channel plays on from 5.
        BassNoSoundAdvance(5.0);
        BASS_ChannelPause(Channel);
        EndFrame();
        const uint32_t loaded = Channel;
        FakeDialogView view(SettingsDlgProc);
        view.Init();
        view.Click(IDOK);
        EXPECT_EQ(Channel, loaded);
        EXPECT_EQ(ChannelState(), c.After);
        EXPECT_EQ(MusicPosition(), 5);  // from its position, not from the start
        EXPECT_TRUE(Messages.empty());
    }
}

TEST_F(SettingsDialog, SoundOffDisablesTheSliderAndOkStopsTheMusicAndSkipsTheFile) {
    LoadConfiguredMusic(WriteWave("a.wav", 10), true);
    const uint32_t loaded = Channel;
    const std::string other = WriteWave("b.wav", 10);
    View.Init();
    EXPECT_TRUE(View.Get(IdVolume).Enabled);
    View.Click(IdSound);
    EXPECT_FALSE(View.Get(IdVolume).Enabled);
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_PLAYING);  // nothing happens before OK
    View.Type(IdFileEdit, other);
    View.Click(IDOK);
    // Stopped, not paused, yet the channel is still the one loaded from a.wav: with the sound off
    // OK takes over the new name without opening the file.
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(Channel, loaded);
    EXPECT_FALSE(Settings.EnableSound);
    EXPECT_EQ(Settings.FileName, other);  // kept for the next start, not loaded now
}

TEST_F(SettingsDialog, TypedPathThatIsNoFileKeepsTheOldFile) {
    const std::string old = WriteWave("a.wav", 2);
    LoadConfiguredMusic(old, false);
    const uint32_t loaded = Channel;
    // A missing file, a folder and an empty text: none may enter the working copy, not even while
    // typing, so OK finds the old name there and has nothing to load.
    for (const std::string& typed : {Temp.File("missing.wav"), Temp.Path, std::string()}) {
        SCOPED_TRACE(typed);
        FakeDialogView view(SettingsDlgProc);
        view.Init();
        view.Type(IdFileEdit, typed);
        EXPECT_EQ(WorkSettings.FileName, old);
        view.Click(IDOK);
        EXPECT_EQ(Settings.FileName, old);
        EXPECT_EQ(Channel, loaded);
    }
}

TEST_F(SettingsDialog, TypedPathOfAFileLoadsItOnOk) {
    LoadConfiguredMusic(WriteWave("a.wav", 2), false);
    const uint32_t loaded = Channel;
    const std::string other = WriteWave("b.wav", 3);
    Settings.AutoPlay = false;
    View.Init();
    View.Type(IdFileEdit, other);
    EXPECT_EQ(WorkSettings.FileName, other);
    EXPECT_EQ(Settings.FileName.find("a.wav") != std::string::npos, true);
    View.Click(IDOK);
    EXPECT_EQ(Settings.FileName, other);
    EXPECT_NE(Channel, loaded);
    // AutoPlay is off, so the new file is loaded but not started; its 3 seconds against the old
    // file's 2 tell which one the channel holds.
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(MusicLength(), 3);
}

// The settings dialog's file chooser offers the playlists as Ctrl+O does, and a playlist
// chosen there (or typed) becomes the queue as it does there; the file kept for the next
// start is the track the queue loaded, never the playlist.
TEST_F(SettingsDialog, APlaylistChosenBecomesTheQueueAndItsFirstTrackTheFile) {
    // The three files last 2, 3 and 4 seconds, so MusicLength alone tells which one is loaded.
    LoadConfiguredMusic(WriteWave("a.wav", 2), false);
    const std::string first = WriteWave("first.wav", 3);
    const std::string second = WriteWave("second.wav", 4);
    const std::string list = Temp.Write("chosen.m3u8", "first.wav\nsecond.wav\n");
    Settings.AutoPlay = true;
    View.Init();
    View.Click(IdAutoPlay);  // off in the dialog: the queue's track is loaded, not played
    View.Type(IdFileEdit, list);
    View.Click(IDOK);
    // The streamed text is evaluated only when the check fails, so front() is not reached on an
    // empty list.
    EXPECT_TRUE(Messages.empty()) << Messages.front();
    EXPECT_EQ(Settings.FileName, first);
    EXPECT_EQ(MusicLength(), 3);
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_STOPPED);
    EXPECT_TRUE(HasNextTrack());
    // Moves the queue on without the dialog and changes Settings.FileName itself, so the dialog
    // opened next starts from second.wav.
    PlayNextTrack();
    EXPECT_EQ(Settings.FileName, second);

    // With the sound off nothing loads, and the playlist is not kept as the file.
    FakeDialogView view(SettingsDlgProc);
    view.Init();
    view.Click(IdSound);
    view.Type(IdFileEdit, list);
    view.Click(IDOK);
    EXPECT_EQ(Settings.FileName, second);
    EXPECT_EQ(MusicLength(), 4);
}

TEST_F(SettingsDialog, PointsSwitchesTheFigureOnlyOnOk) {
    Settings.Mode = true;
    // Set by hand beside Settings.Mode, because changing the setting alone does not reach the
    // figure.
    Figure->Mode = true;
    View.Init();
    View.Click(IdPoints);
    EXPECT_TRUE(Figure->Mode);
    View.Click(IDOK);
    EXPECT_FALSE(Figure->Mode);
    EXPECT_FALSE(Settings.Mode);
}

TEST_F(SettingsDialog, AutoHideOffBringsAHiddenPanelBack) {
    struct Case {
        bool AutoHideBefore;
        TShowState StateBefore;
        TShowState StateAfter;
    };
    // The click flips AutoHide, so the value before decides the direction tested. Only switching
    // it off while the panel is hidden moves the panel; in the other rows the state must come
    // through OK unchanged.
    const Case cases[] = {
        {true, ssHidden, ssShowing},  // switched off while hidden: slides back up
        {true, ssShown, ssShown},
        {false, ssShown, ssShown},  // switched on: a shown panel is not hidden at once
        {false, ssHidden, ssHidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.AutoHideBefore << " " << int(c.StateBefore));
        Settings.AutoHide = c.AutoHideBefore;
        PanelNavigate->ShowState = c.StateBefore;
        FakeDialogView view(SettingsDlgProc);
        view.Init();
        view.Click(IdAutoHide);
        view.Click(IDOK);
        EXPECT_EQ(PanelNavigate->ShowState, c.StateAfter);
        EXPECT_EQ(Settings.AutoHide, !c.AutoHideBefore);
    }
}

TEST_F(SettingsDialog, OkPushesTheSwitchesIntoTheObjects) {
    // The four switches clicked below are on by default, so one click turns each off.
    Settings = TSettings{};
    View.Init();
    View.Click(IdShowStars);
    View.Click(IdShowFPS);
    View.Click(IdShowTime);
    View.Click(IdRandomColor);
    // Four edits have been made by now, yet the stars are still visible: the objects change on OK
    // alone.
    EXPECT_TRUE(Stars->Visible);
    View.Click(IDOK);
    EXPECT_FALSE(Stars->Visible);
    EXPECT_FALSE(DrawMsg->ShowFPS);
    EXPECT_FALSE(DrawMsg->ShowTime);
    EXPECT_FALSE(Figure->RandomColor);
    EXPECT_FALSE(Settings.ShowStars);
    EXPECT_FALSE(Settings.RandomColor);
}

TEST_F(SettingsDialog, F9EntryRunsTheProcedureOverTheMainWindow) {
    uintptr_t owner = 0;
    // The hook takes the place of the real dialog and is handed the owner and procedure that
    // ShowSettingsDialog would use. It plays a whole visit and returns the view's result, which
    // must come out as true after OK.
    dialogs::SetDialogHook([&owner](uintptr_t o, dialogs::DialogProc proc) {
        owner = o;
        FakeDialogView view(proc);
        view.Init();
        view.Click(IdShowStars);
        view.Click(IDOK);
        return view.Result;
    });
    EXPECT_TRUE(ShowSettingsDialog());
    EXPECT_EQ(owner, WindowHandle);
    EXPECT_FALSE(Settings.ShowStars);

    // A result of -1 must not pass for OK, though as a plain bool it would be true.
    dialogs::SetDialogHook([](uintptr_t, dialogs::DialogProc) { return -1; });
    EXPECT_FALSE(ShowSettingsDialog());
}

// The real window on the virtual display, opened as F9 opens it. Tab order: edit box,
// "...", "Auto play", "Sound", volume slider.
class SettingsDialogOnScreen : public SettingsDialog {};

TEST_F(SettingsDialogOnScreen, ToggleSlideAndOkChangeTheSettingsAndTheSoundIsHeardAtOnce) {
    Settings.AutoPlay = true;
    Settings.VolumeMusic = 70;
    SetMusicVolume(70);
    int heardWhileOpen = -1;
    {
        // Starting in the edit box, two Tabs reach "Auto play", where space flips it; two more
        // reach the volume slider, and three Lefts take it from 70 to 67.
        XdotoolUser user("Settings", {"key --delay 150 Tab Tab space Tab Tab Left Left Left"});
        // A second user reads the level heard before OK is pressed, once the dialog
        // has taken the three steps.
        std::thread listener([&heardWhileOpen, &user] {
            // ShowSettingsDialog holds the test's own thread until the dialog closes, so listening
            // and pressing Return must happen on another one. The keys have to be sent before the
            // level is worth reading.
            if (!user.Wait()) return;
            // Polls for up to 20 seconds, since the dialog handles the keys in its own time. The
            // outcome is not needed here: the level read next is checked after the dialog has
            // closed.
            Eventually([] { return VolumeHeard() == 67; }, std::chrono::seconds(20));
            heardWhileOpen = VolumeHeard();
            std::system("xdotool key Return");
        });
        EXPECT_TRUE(ShowSettingsDialog());
        // The thread refers to user and heardWhileOpen, so it must end before the block destroys
        // user; destroying a std::thread still joinable would also terminate the program.
        listener.join();
    }
    EXPECT_EQ(heardWhileOpen, 67);
    EXPECT_FALSE(Settings.AutoPlay);
    EXPECT_EQ(Settings.VolumeMusic, 67);
    EXPECT_EQ(VolumeHeard(), 67);
}

TEST_F(SettingsDialogOnScreen, EscapeThrowsTheChangesAwayAndPutsTheVolumeBack) {
    Settings.VolumeMusic = 70;
    SetMusicVolume(70);
    Settings.ShowStars = true;
    // The keys flip "Auto play" and move the volume slider before Escape, so there is an edit of
    // the working copy and a previewed level to undo. Escape has to act as Cancel does.
    XdotoolUser user("Settings", {"key --delay 150 Tab Tab space Tab Tab Page_Up", "key Escape"});
    EXPECT_TRUE(ShowSettingsDialog());
    EXPECT_TRUE(user.Wait());
    EXPECT_TRUE(Settings.AutoPlay);
    EXPECT_EQ(Settings.VolumeMusic, 70);
    EXPECT_EQ(VolumeHeard(), 70);
}

TEST_F(SettingsDialogOnScreen, BrowseButtonPutsTheChosenFileInAndOkLoadsIt) {
    const std::string chosen = WriteWave("browsed.wav", 6);
    OpenDialog.Title = "Open a test file";
    OpenDialog.Filter = "All files|*.*";
    OpenDialog.InitialDir = Temp.Path;
    Settings.AutoPlay = false;
    // The chooser shows the file; Down and Enter take it. Back in the dialog the focus is
    // still on "...", where Enter would press it again: Tab first, then Enter is OK. The
    // dialog gets the keys only once the chooser, modal while it is shown, has gone and
    // the dialog has the focus again.
    OpenDialog.FileName = chosen;
    const std::string chooserTitle = OpenDialog.Title;
    // The chooser is also absent before it opens, so its absence alone would let the next step run
    // too early. The flag remembers that it was seen once, and the condition holds only when it
    // has been seen and is gone again.
    bool chooserSeen = false;
    const ChooserDriver::State chooserGone = [&chooserSeen, chooserTitle](GtkWindow* dialog) {
        const bool shown = ChooserDriver::Shown(chooserTitle) != nullptr;
        chooserSeen = chooserSeen || shown;
        return dialog && chooserSeen && !shown;
    };
    // The first step tabs from the edit box to "..." and presses it, the second gives the focus
    // back to the dialog once the chooser has gone, and the third tabs off "..." so that Return
    // means OK.
    ChooserDriver settings(
        "Settings",
        {{ChooserDriver::Active, "xdotool key Tab Return"},
         {chooserGone, "xdotool search --onlyvisible --name '^Settings$' windowfocus --sync %1"},
         {ChooserDriver::Active, "xdotool key Tab Return"}});
    // Both keys wait until the chooser reports the file as selected; sent earlier, Return could
    // close it without that choice.
    ChooserDriver chooser(chooserTitle, {{ChooserDriver::Selected(chosen), "xdotool key Down"},
                                         {ChooserDriver::Selected(chosen), "xdotool key Return"}});
    // Both drivers must be set up before this call, as it returns only when the dialog has closed
    // and they press the keys meanwhile.
    EXPECT_TRUE(ShowSettingsDialog());
    EXPECT_TRUE(chooser.Finished());
    EXPECT_TRUE(settings.Finished());
    EXPECT_FALSE(settings.TimedOut || chooser.TimedOut);
    EXPECT_EQ(Settings.FileName, chosen);
    EXPECT_NE(Channel, 0u);
    EXPECT_EQ(MusicLength(), 6);
    EXPECT_EQ(ChannelState(), BASS_ACTIVE_STOPPED);
}

}  // namespace
