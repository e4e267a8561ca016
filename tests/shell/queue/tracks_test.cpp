// The player's queue driven as the frame loop drives it, on the "no sound" device:
// each Frame() reads the state and lets the queue follow a track's end.
#include "shell/tracks.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "audio/music.h"
#include "platform/bass/bass.h"
#include "platform/dialogs/msgbox.h"
#include "platform/window/window.h"
#include "settings/commons.h"
#include "support/fixtures.h"
#include "tests/support/tempdir.h"

namespace {

class Tracks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(BASS_Init(0, 44100, 0, 0, nullptr));
        Channel = 0;
        PlayState = psNone;
        Settings = TSettings();
        Settings.EnableSound = true;
        Settings.AutoPlay = true;
    }
    void TearDown() override {
        BASS_StreamFree(Channel);
        BASS_MusicFree(Channel);
        Channel = 0;
        BASS_Free();
    }

    std::string Tone(const std::string& name, double seconds) {
        const std::string path = dir.File(name);
        EXPECT_TRUE(fixtures::WriteTone(path, seconds, 440.0)) << path;
        return path;
    }

    // One frame of the loop: the state is read, and a track's end followed.
    void Frame() {
        const TPlayState before = PlayState;
        PlayState = GetPlayState();
        FollowTrackEnd(before);
    }

    // Plays seconds of sound, a frame at a time as the player would.
    void Play(double seconds) {
        for (double t = 0; t < seconds; t += 0.02) {
            BassNoSoundAdvance(0.02);
            Frame();
        }
    }

    std::string Name(const std::string& path) {
        return std::filesystem::path(path).filename().string();
    }

    TempDir dir;
};

}  // namespace

TEST_F(Tracks, EachTrackPlaysToItsEndThenTheNextAndAfterTheLastTheMusicStops) {
    Tone("1.wav", 0.5);
    Tone("2.wav", 0.5);
    Tone("3.wav", 0.5);
    ReplaceQueue({dir.File("1.wav"), dir.File("2.wav"), dir.File("3.wav")});
    Frame();
    EXPECT_EQ(Name(Settings.FileName), "1.wav");
    EXPECT_EQ(PlayState, psPlaying);
    EXPECT_FALSE(HasPreviousTrack());
    EXPECT_TRUE(HasNextTrack());

    std::vector<std::string> heard = {Name(Settings.FileName)};
    for (int i = 0; i < 150 && PlayState != psStopped; ++i) {
        Play(0.02);
        if (Name(Settings.FileName) != heard.back()) heard.push_back(Name(Settings.FileName));
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"1.wav", "2.wav", "3.wav"}));
    EXPECT_EQ(PlayState, psStopped) << "no repeat after the last";
    EXPECT_FALSE(HasNextTrack());
    Play(1.0);
    EXPECT_EQ(PlayState, psStopped);
    EXPECT_EQ(Name(Settings.FileName), "3.wav");
}

TEST_F(Tracks, PageUpGoesBackToTheStartAfterThreeSecondsAndToThePreviousTrackBefore) {
    Tone("a.wav", 10);
    Tone("b.wav", 10);
    ReplaceQueue({dir.File("a.wav"), dir.File("b.wav")});
    Frame();
    PlayNextTrack();
    Frame();
    EXPECT_EQ(Name(Settings.FileName), "b.wav");
    EXPECT_EQ(PlayState, psPlaying) << "the music was playing, so it plays on";
    PlayNextTrack();  // the last: nothing happens
    EXPECT_EQ(Name(Settings.FileName), "b.wav");

    Play(3.5);
    const uint32_t before = Channel;
    PlayPreviousTrack();
    Frame();
    EXPECT_EQ(Channel, before) << "the same track";
    EXPECT_LT(MusicPositionSeconds(), 0.5);

    Play(1.0);
    PlayPreviousTrack();
    Frame();
    EXPECT_EQ(Name(Settings.FileName), "a.wav");
    EXPECT_EQ(PlayState, psPlaying);
    PlayPreviousTrack();  // the first, at its start: stays
    EXPECT_EQ(Name(Settings.FileName), "a.wav");
}

TEST_F(Tracks, NextTrackKeepsStoppedMusicStopped) {
    Tone("a.wav", 5);
    Tone("b.wav", 5);
    ReplaceQueue({dir.File("a.wav"), dir.File("b.wav")});
    Frame();
    StopMusic();
    Frame();
    PlayNextTrack();
    Frame();
    EXPECT_EQ(Name(Settings.FileName), "b.wav");
    EXPECT_EQ(PlayState, psStopped);
}

TEST_F(Tracks, SeekingStaysInsideTheTrack) {
    Tone("a.wav", 10);
    ReplaceQueue({dir.File("a.wav")});
    Play(1.0);
    SeekTrackBy(-5);
    EXPECT_LT(MusicPositionSeconds(), 0.1);
    SeekTrackBy(5);
    EXPECT_NEAR(MusicPositionSeconds(), 5.0, 0.1);
    SeekTrackBy(100);
    EXPECT_NEAR(MusicPositionSeconds(), MusicLengthSeconds(), 0.1);
    StopMusic();
    Frame();
    const double stoppedAt = MusicPositionSeconds();
    SeekTrackBy(-5);  // as on the position bar, stopped music does not move
    EXPECT_EQ(MusicPositionSeconds(), stoppedAt);
}

TEST_F(Tracks, AFileRemovedWhileQueuedIsSkipped) {
    Tone("1.wav", 5);
    Tone("2.wav", 5);
    Tone("3.wav", 5);
    ReplaceQueue({dir.File("1.wav"), dir.File("2.wav"), dir.File("3.wav")});
    Frame();
    std::filesystem::remove(dir.File("2.wav"));
    PlayNextTrack();
    EXPECT_EQ(Name(Settings.FileName), "3.wav");
    EXPECT_EQ(TrackQueue().Position(), 2u);

    // Going back over it finds the first; with nothing left to load, the place is kept.
    std::filesystem::remove(dir.File("1.wav"));
    Play(0.5);
    PlayPreviousTrack();
    EXPECT_EQ(Name(Settings.FileName), "3.wav");
    EXPECT_EQ(TrackQueue().Position(), 2u);
}

TEST_F(Tracks, MusicLoadedAnotherWayLeavesTheQueueBehind) {
    Tone("1.wav", 5);
    Tone("2.wav", 5);
    Tone("other.wav", 0.5);
    ReplaceQueue({dir.File("1.wav"), dir.File("2.wav")});
    Frame();
    // As Ctrl+O does.
    Settings.FileName = dir.File("other.wav");
    LoadMusic(Settings.FileName, true);
    Frame();
    EXPECT_FALSE(HasNextTrack());
    Play(1.5);
    EXPECT_EQ(PlayState, psStopped) << "it ends as it always did";
    EXPECT_EQ(Name(Settings.FileName), "other.wav");
}

TEST_F(Tracks, WithoutNamesTheStartIsLeftToTheRememberedFile) {
    StartupNames.clear();
    EXPECT_FALSE(StartQueue(true));
    EXPECT_EQ(Channel, 0u);
    StartupNames = {Tone("first.wav", 2), Tone("second.wav", 2)};
    EXPECT_TRUE(StartQueue(false));
    Frame();
    EXPECT_EQ(Name(Settings.FileName), "first.wav");
    EXPECT_EQ(PlayState, psStopped) << "auto-play off: loaded, not played";
    EXPECT_TRUE(HasNextTrack());
    StartupNames.clear();
}

// Last in this file: a close request stays pending for the rest of the process.
// Each failing file may show "Can't load file"; a signal closes only the box on screen,
// so a chain of failures ends with the box during which the close was asked for, and
// the close ends the player without the good track at the queue's end being loaded.
TEST_F(Tracks, ACloseRequestEndsAChainOfFailingLoads) {
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) names.push_back(dir.Write(std::to_string(i) + ".xm", "no music"));
    names.push_back(Tone("good.wav", 1));
    int boxes = 0;
    dialogs::SetMessageBoxHook([&](const std::string&, const std::string&, unsigned) {
        if (++boxes == 1) window::PostCloseRequest();
        return dialogs::IDOK;
    });
    ReplaceQueue(names);
    dialogs::SetMessageBoxHook(nullptr);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(Channel, 0u);
    EXPECT_NE(Name(Settings.FileName), "good.wav");

    // Asked before the queue is made, nothing is tried at all.
    ReplaceQueue({Tone("other.wav", 1)});
    EXPECT_EQ(Channel, 0u);
    EXPECT_TRUE(Settings.FileName.empty());
}
