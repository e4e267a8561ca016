// The player's queue driven as the frame loop drives it, on the "no sound" device:
// each Frame() reads the state and lets the queue follow a track's end.
#include "shell/tracks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "audio/music.h"
#include "platform/bass/bass.h"
#include "platform/dialogs/msgbox.h"
#include "platform/window/window.h"
#include "settings/commons.h"
#include "support/fixtures.h"
#include "tests/support/tempdir.h"
#include "utils/filename.h"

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
        // The queue lives for the whole run: each test starts from a plain one.
        SetShuffle(false);
        SetRepeat(TRepeat::None);
        StartupNames.clear();
    }
    void TearDown() override {
        FreeMusic();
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

    std::string Name(const std::string& path) { return NameOf(path); }

    // The names of the tracks heard, in turn, until the music stops or frames run out.
    std::vector<std::string> HeardUntilStopped(int frames) {
        std::vector<std::string> heard = {Name(Settings.FileName)};
        for (int i = 0; i < frames && PlayState != psStopped; ++i) {
            Play(0.02);
            if (Name(Settings.FileName) != heard.back()) heard.push_back(Name(Settings.FileName));
        }
        return heard;
    }

    // As at exit: the audio ends, then the queue is saved (folder: the one made for it).
    void SaveQueueAtExit(const std::string& folder) {
        SettleQueue();
        FreeMusic();
        SaveQueue(queueFile, folder);
    }

    TempDir dir;
    // Where the queue is kept between runs; empty: it is not kept.
    std::string queueFile;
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

    const std::vector<std::string> heard = HeardUntilStopped(150);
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
    EXPECT_FALSE(StartQueue(true, queueFile));
    EXPECT_EQ(Channel, 0u);
    StartupNames = {Tone("first.wav", 2), Tone("second.wav", 2)};
    EXPECT_TRUE(StartQueue(false, queueFile));
    Frame();
    EXPECT_EQ(Name(Settings.FileName), "first.wav");
    EXPECT_EQ(PlayState, psStopped) << "auto-play off: loaded, not played";
    EXPECT_TRUE(HasNextTrack());
    StartupNames.clear();
}

TEST_F(Tracks, ShuffledEachTrackOfTheQueuePlaysOnceThenTheMusicStops) {
    std::vector<std::string> tracks;
    for (const char* name : {"1.wav", "2.wav", "3.wav", "4.wav", "5.wav"})
        tracks.push_back(Tone(name, 0.3));
    SetShuffle(true);
    ReplaceQueue(tracks);
    Frame();
    std::vector<std::string> heard = HeardUntilStopped(500);
    EXPECT_EQ(PlayState, psStopped);
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::string>{"1.wav", "2.wav", "3.wav", "4.wav", "5.wav"}));
}

TEST_F(Tracks, ARepeatedTrackStartsOverAtItsEndWithoutBeingLoadedAgain) {
    ReplaceQueue({Tone("a.wav", 0.3), Tone("b.wav", 0.3)});
    SetRepeat(TRepeat::Track);
    Frame();
    const uint32_t channel = Channel;
    Play(1.0);  // three times its length
    EXPECT_EQ(Name(Settings.FileName), "a.wav");
    EXPECT_EQ(Channel, channel);
    EXPECT_EQ(PlayState, psPlaying);
    // Page Down still moves on.
    PlayNextTrack();
    EXPECT_EQ(Name(Settings.FileName), "b.wav");
}

TEST_F(Tracks, MusicOfItsOwnRepeatsWhenARepeatIsOnAndStopsAsEverWhenNot) {
    Settings.FileName = Tone("own.wav", 0.3);
    LoadMusic(Settings.FileName, true);
    for (TRepeat repeat : {TRepeat::Track, TRepeat::Playlist}) {
        SetRepeat(repeat);
        Frame();
        Play(1.0);
        EXPECT_EQ(PlayState, psPlaying) << static_cast<int>(repeat);
    }
    SetRepeat(TRepeat::None);
    Play(0.5);
    EXPECT_EQ(PlayState, psStopped);
}

TEST_F(Tracks, ARepeatedQueueGoesFromItsLastTrackToItsFirst) {
    ReplaceQueue({Tone("a.wav", 0.3), Tone("b.wav", 0.3)});
    SetRepeat(TRepeat::Playlist);
    Frame();
    const std::vector<std::string> heard = HeardUntilStopped(60);
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(heard.begin(), heard.begin() + 3),
              (std::vector<std::string>{"a.wav", "b.wav", "a.wav"}));
    EXPECT_EQ(PlayState, psPlaying);
}

TEST_F(Tracks, TheQueueSavedAtExitComesBackAtTheTrackThatWasPlaying) {
    queueFile = dir.File("state/veltra/queue.m3u8");
    const std::vector<std::string> tracks = {Tone("1.wav", 5), Tone("2.wav", 5), Tone("3.wav", 5)};
    ReplaceQueue(tracks);
    PlayNextTrack();
    SaveQueueAtExit(dir.File("state/veltra"));
    EXPECT_EQ(dir.Read("state/veltra/queue.m3u8"), "#EXTM3U\n#VELTRA-CURRENT:1\n" + tracks[0] +
                                                       "\n" + tracks[1] + "\n" + tracks[2] + "\n");
    struct stat info {};
    ASSERT_EQ(stat(dir.File("state/veltra").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The next run, started without names.
    ReplaceQueue({Tone("other.wav", 5)});
    EXPECT_TRUE(StartQueue(true, queueFile));
    Frame();
    EXPECT_EQ(Settings.FileName, tracks[1]);
    EXPECT_EQ(PlayState, psPlaying);
    EXPECT_EQ(TrackQueue().Paths(), tracks);
    PlayNextTrack();
    EXPECT_EQ(Settings.FileName, tracks[2]);
}

TEST_F(Tracks, ASavedTrackThatIsGoneIsSkippedAndTheNextOneTakesItsPlace) {
    queueFile = dir.Write("queue.m3u8", "#EXTM3U\n#VELTRA-CURRENT:1\n" + Tone("1.wav", 5) + "\n" +
                                            dir.File("gone.wav") + "\n" + Tone("3.wav", 5) + "\n");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(StartQueue(false, queueFile));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "veltra: " + dir.File("gone.wav") + ": no longer there, skipped\n");
    EXPECT_EQ(Name(Settings.FileName), "3.wav");
    EXPECT_EQ(TrackQueue().Size(), 2u);
    Frame();
    EXPECT_EQ(PlayState, psStopped) << "loaded as auto-play says";
}

TEST_F(Tracks, MusicLoadedEarlyForTheSavedTrackPlaysOn) {
    const std::string second = Tone("2.wav", 5);
    queueFile =
        dir.Write("queue.m3u8", "#VELTRA-CURRENT:1\n" + Tone("1.wav", 5) + "\n" + second + "\n");
    Settings.FileName = second;
    LoadMusic(second, true);
    const uint32_t early = Channel;
    EXPECT_TRUE(StartQueue(true, queueFile));
    EXPECT_EQ(Channel, early);
    EXPECT_TRUE(HasPreviousTrack()) << "and the queue is its queue";
}

TEST_F(Tracks, WithNoQueueNoFileIsWrittenAndAnOldOneGoes) {
    queueFile = dir.File("queue.m3u8");
    EXPECT_FALSE(StartQueue(true, queueFile));
    SaveQueue(queueFile, "");
    EXPECT_FALSE(std::filesystem::exists(queueFile));
    dir.Write("queue.m3u8", "#EXTM3U\n" + Tone("1.wav", 5) + "\n");
    EXPECT_TRUE(StartQueue(true, queueFile));
    Settings.FileName = Tone("own.wav", 5);
    LoadMusic(Settings.FileName, true);  // as Ctrl+O does: no queue
    SaveQueueAtExit("");
    EXPECT_FALSE(std::filesystem::exists(queueFile));
    EXPECT_FALSE(StartQueue(true, queueFile)) << "the remembered File, as before";
}

TEST_F(Tracks, TracksHaveIdsAndAJumpByIdPlaysThatTrack) {
    const std::vector<std::string> tracks = {Tone("1.wav", 5), Tone("2.wav", 5), Tone("3.wav", 5)};
    ReplaceQueue(tracks);
    Frame();
    const std::vector<uint32_t> ids = TrackQueue().Ids();
    EXPECT_EQ(LoadedTrackId(), ids[0]);
    EXPECT_TRUE(PlayTrackWithId(ids[2]));
    Frame();
    EXPECT_EQ(Settings.FileName, tracks[2]);
    EXPECT_EQ(LoadedTrackId(), ids[2]);
    EXPECT_EQ(PlayState, psPlaying);
    EXPECT_FALSE(PlayTrackWithId(ids[2] + 100));
    // Music of its own has an id of its own, the same while it stays loaded.
    Settings.FileName = tracks[0];
    LoadMusic(Settings.FileName, true);
    const uint32_t own = LoadedTrackId();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), own), 0);
    EXPECT_EQ(LoadedTrackId(), own);
    LoadMusic(Settings.FileName, true);
    EXPECT_NE(LoadedTrackId(), own) << "every load is a new track";
    EXPECT_FALSE(PlayTrackWithId(ids[0])) << "the queue was left behind";
}

namespace {

// The boxes shown, by their text.
class TracksWithBoxes : public Tracks {
protected:
    void SetUp() override {
        Tracks::SetUp();
        dialogs::SetMessageBoxHook([this](const std::string& text, const std::string&, unsigned) {
            Boxes.push_back(text);
            return dialogs::IDOK;
        });
    }
    void TearDown() override {
        dialogs::SetMessageBoxHook(nullptr);
        Tracks::TearDown();
    }
    std::vector<std::string> Boxes;
};

}  // namespace

TEST_F(TracksWithBoxes, OfSeveralFilesThoseThatCannotLoadAreSkippedUnderOneBox) {
    const std::vector<std::string> names = {
        dir.Write("a.mp3", "text"), dir.Write("b.flac", "more text"), dir.File("gone.ogg"),
        dir.Write("c.m4a", ""),     dir.Write("d.wav", "RIFF"),       Tone("good.wav", 2)};
    ReplaceQueue(names);
    Frame();
    EXPECT_EQ(Name(Settings.FileName), "good.wav");
    EXPECT_EQ(PlayState, psPlaying);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "Can't load 5 files, skipped:\rgone.ogg\ra.mp3\rb.flac\rand 2 more");
}

TEST_F(TracksWithBoxes, ASingleFileThatCannotLoadGetsTheBoxOpeningAFileGives) {
    for (const std::string& name : {dir.Write("alone.mp3", "text"), dir.File("missing.mp3")}) {
        Boxes.clear();
        ReplaceQueue({name});
        ASSERT_EQ(Boxes.size(), 1u) << name;
        EXPECT_EQ(Boxes[0], "Can't load file") << name;
    }
}

TEST_F(TracksWithBoxes, MovingOnOverFilesThatCannotLoadShowsOneBox) {
    Tone("1.wav", 5);
    dir.Write("2.wav", "no");
    dir.Write("3.wav", "no");
    Tone("4.wav", 5);
    ReplaceQueue({dir.File("1.wav"), dir.File("2.wav"), dir.File("3.wav"), dir.File("4.wav")});
    Frame();
    EXPECT_TRUE(Boxes.empty());
    PlayNextTrack();
    EXPECT_EQ(Name(Settings.FileName), "4.wav");
    EXPECT_EQ(Boxes, (std::vector<std::string>{"Can't load 2 files, skipped:\r2.wav\r3.wav"}));
}

TEST(SkippedFilesMessage, CountsAndNamesTheFirstFew) {
    EXPECT_EQ(SkippedFilesMessage({"/m/a.mp3"}), "Can't load 1 file, skipped:\ra.mp3");
    EXPECT_EQ(SkippedFilesMessage({"/m/a.mp3", "/m/b c.ogg"}),
              "Can't load 2 files, skipped:\ra.mp3\rb c.ogg");
    EXPECT_EQ(SkippedFilesMessage({"/1", "/2", "/3", "/4"}),
              "Can't load 4 files, skipped:\r1\r2\r3\rand 1 more");
}

// Last in this file: a close request stays pending for the rest of the process.
// A signal during the box that follows a queue's failures closes only that box; the close
// stays asked for, so nothing more is loaded until the player ends.
TEST_F(Tracks, ACloseRequestStaysPendingAndNothingLoadsAfterIt) {
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) names.push_back(dir.Write(std::to_string(i) + ".xm", "no music"));
    names.push_back(Tone("good.wav", 1));
    int boxes = 0;
    dialogs::SetMessageBoxHook([&](const std::string&, const std::string&, unsigned) {
        if (++boxes == 1) window::PostCloseRequest();
        return dialogs::IDOK;
    });
    ReplaceQueue(names);
    EXPECT_EQ(boxes, 1) << "one box for the whole queue";
    EXPECT_TRUE(window::ClosePending());

    // Asked before the queue is made, nothing is tried at all, and nothing is said.
    ReplaceQueue({Tone("other.wav", 1), dir.Write("bad.xm", "no music")});
    dialogs::SetMessageBoxHook(nullptr);
    EXPECT_EQ(boxes, 1);
    EXPECT_NE(Name(Settings.FileName), "other.wav");
}

// A start that fails leaves the saved queue as it was, byte for byte: one that ends
// before the queue is made, one whose names cannot be used, one whose saved tracks cannot
// be loaded (the search moved the queue's place as it tried them).
TEST_F(TracksWithBoxes, AStartThatFailsLeavesTheSavedQueueAsItWas) {
    const std::string noAudio = dir.Write("not-audio.wav", "no sound in here");
    const std::string text = "#EXTM3U\n#VELTRA-CURRENT:0\n" + noAudio + "\n" +
                             dir.Write("also-not.wav", "nor here") + "\n";
    queueFile = dir.Write("queue.m3u8", text);
    const std::vector<std::pair<const char*, std::function<void()>>> starts = {
        {"ended before the queue", [] {}},
        {"only unusable names",
         [&] {
             StartupNames = {dir.File("gone.wav")};
             StartQueue(true, queueFile);
         }},
        {"no saved track loads",
         [&] {
             EXPECT_TRUE(StartQueue(true, queueFile));
             EXPECT_EQ(TrackQueue().Size(), 2u);
             EXPECT_EQ(Channel, 0u);
         }},
    };
    for (const auto& [what, start] : starts) {
        dir.Write("queue.m3u8", text);
        testing::internal::CaptureStderr();
        start();
        testing::internal::GetCapturedStderr();
        StartupNames.clear();
        SettleQueue();
        SaveQueue(queueFile, "");
        EXPECT_EQ(dir.Read("queue.m3u8"), text) << what;
    }
    // Once a track of the queue has loaded, the queue is this run's and is written.
    const std::string track = Tone("1.wav", 5);
    ReplaceQueue({track});
    SaveQueueAtExit("");
    EXPECT_EQ(dir.Read("queue.m3u8"), "#EXTM3U\n#VELTRA-CURRENT:0\n" + track + "\n");
}
