// Loading and the transport rules, on the audio library's "no sound" device, where
// the test moves the clock. NextFrame does what the frame loop does: it refreshes
// PlayState, the value every transport operation decides by.
#include "audio/music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/bass/bass.h"
#include "platform/dialogs/msgbox.h"
#include "settings/commons.h"
#include "support/fixtures.h"
#include "tests/support/tempdir.h"

namespace {

// One message box the code under test asked for. With the defaulted comparison, whole lists can be
// compared, which checks the number of messages, their order and each field at once.
struct Shown {
    std::string Text;
    std::string Caption;
    unsigned Type;
    bool operator==(const Shown&) const = default;
};

class Music : public ::testing::Test {
protected:
    void SetUp() override {
        // Device 0 is silent and has no clock of its own here, so positions depend only on how far
        // a test advances it. The 44100 Hz rate is what the frame counts further down are based
        // on.
        ASSERT_TRUE(BASS_Init(0, 44100, 0, 0, nullptr));
        Channel = 0;
        PlayState = psNone;
        Settings = TSettings{};
        // Takes the place of the real message box: it records the request and answers OK at once,
        // so no test waits for a click. It captures this, so TearDown has to remove it before the
        // fixture is gone.
        dialogs::SetMessageBoxHook(
            [this](const std::string& text, const std::string& caption, unsigned type) {
                shown.push_back({text, caption, type});
                return dialogs::IDOK;
            });
    }
    // The music is freed while the library is still running; after BASS_Free its handle would mean
    // nothing.
    void TearDown() override {
        FreeMusic();
        PlayState = psNone;
        BASS_Free();
        dialogs::SetMessageBoxHook(nullptr);
    }

    void NextFrame() { PlayState = GetPlayState(); }
    // Lets the music play on for a while, then runs a frame.
    void Listen(double seconds) {
        // The clock moves first, so PlayState describes the moment after the music has played on,
        // not the one before.
        BassNoSoundAdvance(seconds);
        NextFrame();
    }
    std::string Tone(const std::string& name, double seconds = 5.0) {
        std::string path = dir.File(name);
        // ASSERT can't be used in a function that returns a value, so a failed write is reported
        // here and the path is returned all the same.
        EXPECT_TRUE(fixtures::WriteTone(path, seconds, 440.0)) << path;
        return path;
    }
    std::string Module(const std::string& name, int orders = 2) {
        std::string path = dir.File(name);
        EXPECT_TRUE(fixtures::WriteModule(path, orders)) << path;
        return path;
    }
    // Loads a five-second tone playing, lets 1.5 s of it play and runs a frame.
    void PlayingFor1Point5Seconds() {
        // ContinueMusic does nothing while this name is empty, so the tests that continue after a
        // stop depend on it.
        Settings.FileName = Tone("playing.wav");
        ASSERT_TRUE(LoadMusic(Settings.FileName, true));
        // Stopping halfway between two whole seconds keeps the truncated positions clear: 1.5 s
        // reads as 1, and one more second gives 2.5 s, which reads as 2. A restart would read 1
        // instead.
        Listen(1.5);
        ASSERT_EQ(PlayState, psPlaying);
        ASSERT_EQ(MusicPosition(), 1);
    }
    // Tells a module from a stream by trying to free it as a stream. On a stream the call
    // succeeds, so the channel is gone afterwards and this must be the last use of it. A freed
    // handle gives the same error as a module, so ask only about a live one.
    static bool IsModuleHandle(DWORD handle) {
        // Freeing with the wrong kind fails and leaves the channel alone.
        return !BASS_StreamFree(handle) && BASS_ErrorGetCode() == BASS_ERROR_HANDLE;
    }
    // Tries to play the handle: only an unknown one fails with BASS_ERROR_HANDLE. If the channel
    // still exists, the call may start it.
    static bool IsFreed(DWORD handle) {
        return !BASS_ChannelPlay(handle, false) && BASS_ErrorGetCode() == BASS_ERROR_HANDLE;
    }

    TempDir dir;
    std::vector<Shown> shown;
};

const Shown LoadFailure{"Can't load file", "Error", dialogs::MB_ICONERROR};

}  // namespace

TEST_F(Music, EveryFormatLoadsAsAStreamOrAsAModule) {
    struct Case {
        const char* name;
        bool module;
    };
    const Case cases[] = {{"song.wav", false}, {"song.aif", false}, {"song.ogg", false},
                          {"song.mp3", false}, {"tune.mod", true},  {"tune.xm", true},
                          {"tune.s3m", true}};
    for (const Case& c : cases) {
        std::string path = c.module ? Module(c.name) : Tone(c.name);
        EXPECT_TRUE(LoadMusic(path, false)) << c.name;
        ASSERT_NE(Channel, 0u) << c.name;
        EXPECT_EQ(IsModuleHandle(Channel), c.module) << c.name;
        NextFrame();
        EXPECT_EQ(PlayState, psStopped) << c.name << " starts stopped without AutoPlay";
    }
    EXPECT_EQ(shown, std::vector<Shown>{});
}

TEST_F(Music, UnplayableFilesShowTheMessageAndLeaveNoChannel) {
    std::filesystem::create_directory(dir.File("folder.mp3"));
    ASSERT_TRUE(fixtures::WriteRandomBytes(dir.File("noise.ogg"), 50000, 7));
    // Text, an empty file, a folder, a missing file and noise: four of the five carry a music
    // extension, so the name alone must not be enough to load.
    const std::string paths[] = {dir.Write("notes.txt", "This is not music.\n"),
                                 dir.Write("empty.wav", ""), dir.File("folder.mp3"),
                                 dir.File("missing.xm"), dir.File("noise.ogg")};
    for (const std::string& path : paths) {
        ASSERT_TRUE(LoadMusic(Tone("before.wav"), true));
        // Kept here because the failed load sets Channel to 0, and the old handle is needed to
        // show that its music was freed.
        DWORD before = Channel;
        NextFrame();
        // Drops whatever came before, so the comparison below demands exactly one message from
        // this load.
        shown.clear();

        EXPECT_FALSE(LoadMusic(path, true)) << path;
        EXPECT_EQ(Channel, 0u) << path;
        EXPECT_EQ(shown, std::vector<Shown>{LoadFailure}) << path;
        EXPECT_TRUE(IsFreed(before)) << path << ": the old music goes all the same";
        NextFrame();
        EXPECT_EQ(PlayState, psNone) << path;
    }
}

TEST_F(Music, AQuietLoadSaysWhyWithoutAMessage) {
    const std::string music = Tone("song.wav");
    const std::string text = dir.Write("notes.txt", "This is not music.\n");
    const std::string missing = dir.File("missing.xm");
    std::string detail;
    EXPECT_TRUE(LoadMusicQuietly(music, false, &detail));
    EXPECT_EQ(detail, "");
    EXPECT_FALSE(LoadMusicQuietly(text, false, &detail));
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // text begins with the path. The reason after it is left open, unlike the one for the missing
    // file below.
    EXPECT_EQ(detail.rfind(text + ": ", 0), 0u) << detail;
    EXPECT_FALSE(LoadMusicQuietly(missing, false, &detail));
    EXPECT_EQ(detail, missing + ": No such file or directory");
    EXPECT_EQ(shown, std::vector<Shown>{});
}

// The fuzzer's way in: the same bytes from memory load as the same kind of channel,
// and bytes that are no music give the same message.
TEST_F(Music, MusicInMemoryLoadsAsTheSameFileWould) {
    const std::string paths[] = {Tone("song.ogg"), Tone("song.mp3"), Module("tune.xm"),
                                 dir.Write("notes.txt", "This is not music.\n")};
    for (const std::string& path : paths) {
        // Read takes a name inside the folder, so the full path is cut down to its last part.
        const std::string bytes = dir.Read(std::filesystem::path(path).filename().string());
        shown.clear();
        const bool fromFile = LoadMusic(path, false);
        // The && keeps the kind from being asked after a failed load, when there is no channel.
        // Freeing a stream here does no harm, as the next load replaces it.
        const bool fileIsModule = fromFile && IsModuleHandle(Channel);
        // Copied before the list is cleared, so the messages of the two loads can be compared.
        const std::vector<Shown> fileShown = shown;
        shown.clear();
        EXPECT_EQ(LoadMusicFromMemory(bytes.data(), bytes.size(), true), fromFile) << path;
        EXPECT_EQ(shown, fileShown) << path;
        if (!fromFile) {
            EXPECT_EQ(Channel, 0u) << path;
            continue;
        }
        ASSERT_NE(Channel, 0u) << path;
        // Playing is checked before the kind, because the kind check would free a stream and end
        // its sound.
        Listen(0.5);
        EXPECT_EQ(PlayState, psPlaying) << path;
        EXPECT_EQ(IsModuleHandle(Channel), fileIsModule) << path;  // frees a stream
    }
}

TEST_F(Music, LoadingASecondFileFreesTheFirst) {
    ASSERT_TRUE(LoadMusic(Module("first.xm"), true));
    // The second load overwrites Channel, so the first handle must be kept to be asked about
    // later.
    DWORD first = Channel;
    Listen(0.5);
    ASSERT_EQ(PlayState, psPlaying);
    ASSERT_TRUE(LoadMusic(Tone("second.ogg"), false));
    EXPECT_NE(Channel, first);
    EXPECT_TRUE(IsFreed(first));
    EXPECT_EQ(BASS_ChannelIsActive(first), BASS_ACTIVE_STOPPED);
    NextFrame();
    EXPECT_EQ(PlayState, psStopped);
}

// The loudest sample of the next tenth of a second of output.
float LoudestOfNextTenth() {
    // At 44100 Hz, 4410 frames are 0.1 s, and each frame has a left and a right sample. Rendering
    // also moves the clock on, so repeated calls hear successive tenths.
    std::vector<float> out(4410 * 2);
    size_t frames = BassNoSoundRender(out.data(), 4410);
    float loudest = 0;
    // Goes by the frames delivered, which may be fewer than asked for; with none the result is 0.
    for (size_t i = 0; i < frames * 2; ++i) loudest = std::max(loudest, std::fabs(out[i]));
    return loudest;
}

TEST_F(Music, OnlyTheNewMusicIsHeardAfterASecondLoad) {
    ASSERT_TRUE(LoadMusic(Module("first.mod", 8), true));
    float module = 0;
    // Takes the peak over a whole second, so one quiet tenth does not decide whether the module
    // was heard.
    for (int i = 0; i < 10; ++i) module = std::max(module, LoudestOfNextTenth());
    ASSERT_GT(module, 0.05f) << "the module is heard";
    ASSERT_TRUE(LoadMusic(Tone("second.wav"), false));
    // The module's sound fades out over a few milliseconds rather than clicking.
    BassNoSoundRender(nullptr, 882);
    // The 882 frames just skipped are 20 ms, enough for the fade to end. Exact zero can then be
    // demanded, because the tone was loaded without AutoPlay.
    EXPECT_EQ(LoudestOfNextTenth(), 0.0f) << "the module fell silent; the tone waits";
    ASSERT_TRUE(LoadMusic(Tone("third.wav"), true));
    EXPECT_GT(LoudestOfNextTenth(), 0.5f) << "the new tone is heard";
}

TEST_F(Music, AutoPlayStartsTheMusicAtOnce) {
    for (bool autoPlay : {true, false}) {
        ASSERT_TRUE(LoadMusic(Tone("song.wav"), autoPlay));
        Listen(1.5);
        EXPECT_EQ(PlayState, autoPlay ? psPlaying : psStopped);
        EXPECT_EQ(MusicPosition(), autoPlay ? 1 : 0);
    }
}

TEST_F(Music, PauseThenPlayResumesWhereItPaused) {
    PlayingFor1Point5Seconds();
    PauseMusic();
    // Two seconds pass while paused; if they counted, the position would be 3 and not 1.
    Listen(2.0);
    EXPECT_EQ(PlayState, psPaused);
    EXPECT_EQ(MusicPosition(), 1);
    PlayMusic();
    Listen(1.0);
    EXPECT_EQ(PlayState, psPlaying);
    EXPECT_EQ(MusicPosition(), 2) << "2.5 s: on from 1.5 s, not from the start";
}

TEST_F(Music, StopThenPlayStartsFromTheBeginning) {
    PlayingFor1Point5Seconds();
    StopMusic();
    Listen(1.0);
    EXPECT_EQ(PlayState, psStopped);
    EXPECT_EQ(MusicPosition(), 1) << "stopping does not rewind";
    PlayMusic();
    Listen(0.5);
    EXPECT_EQ(PlayState, psPlaying);
    // Half a second from the start reads as 0; going on from 1.5 s would have read 2.
    EXPECT_EQ(MusicPosition(), 0);
}

TEST_F(Music, StopThenContinuePlaysOnFromWhereItStopped) {
    PlayingFor1Point5Seconds();
    StopMusic();
    // Without this frame PlayState would still be psPlaying, and ContinueMusic would not see that
    // the music had stopped.
    NextFrame();
    ContinueMusic();
    Listen(1.0);
    EXPECT_EQ(PlayState, psPlaying);
    EXPECT_EQ(MusicPosition(), 2);
}

TEST_F(Music, ContinueWithoutAFileNameDoesNothing) {
    PlayingFor1Point5Seconds();
    StopMusic();
    NextFrame();
    // The stopped music is still loaded, so the empty name is all that differs from the test
    // before.
    Settings.FileName.clear();
    ContinueMusic();
    Listen(1.0);
    EXPECT_EQ(PlayState, psStopped);
}

TEST_F(Music, PlayWhilePlayingDoesNothing) {
    PlayingFor1Point5Seconds();
    PlayMusic();
    Listen(1.0);
    EXPECT_EQ(PlayState, psPlaying);
    EXPECT_EQ(MusicPosition(), 2) << "no restart";
}

TEST_F(Music, PauseWhilePausedDoesNothing) {
    PlayingFor1Point5Seconds();
    PauseMusic();
    // The second pause has to find psPaused in PlayState; without a frame it would act as if the
    // music were still playing.
    NextFrame();
    PauseMusic();
    Listen(1.0);
    EXPECT_EQ(PlayState, psPaused);
    EXPECT_EQ(MusicPosition(), 1);
}

TEST_F(Music, TogglePauseSwitchesBetweenPlayingAndPausedOnly) {
    PlayingFor1Point5Seconds();
    TogglePause();
    Listen(1.0);
    EXPECT_EQ(PlayState, psPaused);
    TogglePause();
    Listen(1.0);
    EXPECT_EQ(PlayState, psPlaying);
    // 1.5 s before the pause and 1.0 s after it make 2.5 s; counting the paused second would give
    // 3.
    EXPECT_EQ(MusicPosition(), 2);
    StopMusic();
    NextFrame();
    TogglePause();
    Listen(1.0);
    EXPECT_EQ(PlayState, psStopped) << "a stopped channel is not started";
}

TEST_F(Music, TransportGoesByTheLastFrameNotByTheLibrary) {
    ASSERT_TRUE(LoadMusic(Tone("song.wav"), false));
    // No frame has run since the load: PlayState still says there is no music.
    PlayMusic();
    // GetPlayState asks for the state now without storing it in PlayState, so the test can see
    // what happened while the transport still goes by the old value. PlayMusic found psNone there
    // and started nothing.
    EXPECT_EQ(GetPlayState(), psStopped);
    NextFrame();
    PlayMusic();
    EXPECT_EQ(GetPlayState(), psPlaying);
    // Still psStopped from the last frame: StopMusic thinks there is nothing to stop.
    StopMusic();
    EXPECT_EQ(GetPlayState(), psPlaying);
}

TEST_F(Music, SeekMovesThePlayPosition) {
    ASSERT_TRUE(LoadMusic(Tone("song.mp3"), true));
    NextFrame();
    // Jumps forward, back to the very start, close to the end and back again, as a seek must work
    // in both directions. No frame or clock step comes between a seek and its check, so the new
    // position must show at once.
    for (double seconds : {3.0, 0.0, 4.5, 1.2}) {
        SeekMusic(seconds);
        EXPECT_EQ(MusicPosition(), static_cast<int64_t>(seconds)) << seconds;
    }
    Listen(1.0);
    EXPECT_EQ(MusicPosition(), 2) << "plays on from 1.2 s";
}

TEST_F(Music, PositionAndLengthAreWholeSecondsTruncated) {
    EXPECT_EQ(MusicPosition(), 0) << "no channel";
    EXPECT_EQ(MusicLength(), 0) << "no channel";
    ASSERT_TRUE(LoadMusic(Tone("song.ogg", 3.7), true));
    EXPECT_EQ(MusicLength(), 3);
    EXPECT_EQ(MusicPosition(), 0);
    // Rounding would show here: 2.9 s would read as 3, and the length of 3.7 s as 4.
    Listen(2.9);
    EXPECT_EQ(MusicPosition(), 2);

    ASSERT_TRUE(LoadMusic(Module("tune.mod", 3), false));
    EXPECT_EQ(MusicLength(), static_cast<int64_t>(std::trunc(fixtures::ModuleSeconds(3))));
}

TEST_F(Music, VolumeIsGivenInPercent) {
    struct Case {
        int32_t percent;
        float volume;
    };
    // The order of the rows matters: 150 and -5 come after 37 and must leave its 0.37 in place.
    // Clamping them to the range would give 1 and 0 instead.
    const Case cases[] = {{100, 1.0f}, {50, 0.5f},   {0, 0.0f},
                          {37, 0.37f}, {150, 0.37f}, {-5, 0.37f}};
    for (const Case& c : cases) {
        SetMusicVolume(c.percent);
        EXPECT_FLOAT_EQ(BASS_GetVolume(), c.volume) << c.percent << "% (outside 0..100 is refused)";
    }
}
