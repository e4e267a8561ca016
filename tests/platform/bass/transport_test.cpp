// Transport, positions, handles and the master gain on the "no sound" device, where
// the test drives the clock.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "tests/platform/bass/bass_test_support.h"

namespace {

// Checks playing, seeking, freeing and volume through the BASS calls by moving a simulated output
// forward and reading back what the channels report or render. Some tests advance the clock by
// seconds with BassNoSoundAdvance and compare positions; others pull float frames with
// BassNoSoundRender and compare them with a computed sine or an earlier render. Positions are byte
// counts, four to a frame at 44100 frames a second, so one second is 176400. An error code is read
// right after the call that failed, before another call can replace it. The NotInitialised and
// Init tests stay off the fixture because they need to start with no device open.
constexpr QWORD BytesPerSecond = 44100 * 4;

class Transport : public NoSound {
protected:
    void SetUp() override {
        // The base set-up comes first because a stream can only be created once a device is open;
        // before that BASS_StreamCreateFile returns 0.
        NoSound::SetUp();
        path = Tone("tone.wav", 5.0);
        handle = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests below can use
        // the handle without checking it.
        ASSERT_NE(handle, 0u);
    }
    QWORD Position() const { return BASS_ChannelGetPosition(handle, BASS_POS_BYTE); }

    std::string path;
    DWORD handle = 0;
};

TEST_F(Transport, PlayAdvancesThePositionByTheTimeHeard) {
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    EXPECT_EQ(BASS_ChannelIsActive(handle), BASS_ACTIVE_PLAYING);
    BassNoSoundAdvance(1.0);
    EXPECT_EQ(Position(), BytesPerSecond);
    // Many small steps add up to the same time as one big one.
    for (int i = 0; i < 1000; ++i) BassNoSoundAdvance(0.0005);
    EXPECT_EQ(Position(), BytesPerSecond * 3 / 2);
}

TEST_F(Transport, PauseHoldsThePositionAndPlayResumesWhereItPaused) {
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    BassNoSoundAdvance(1.0);
    ASSERT_TRUE(BASS_ChannelPause(handle));
    EXPECT_EQ(BASS_ChannelIsActive(handle), BASS_ACTIVE_PAUSED);
    BassNoSoundAdvance(1.0);
    // The second that passed during the pause must not count; if it did, the position would be
    // 352800.
    EXPECT_EQ(Position(), BytesPerSecond);
    EXPECT_FALSE(BASS_ChannelPause(handle)) << "already paused";
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    BassNoSoundAdvance(0.5);
    // One second before the pause and half a second after it make 264600 bytes.
    EXPECT_EQ(Position(), BytesPerSecond * 3 / 2);
}

TEST_F(Transport, StopKeepsThePositionAndPlayWithoutRestartGoesOnFromIt) {
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    BassNoSoundAdvance(1.0);
    ASSERT_TRUE(BASS_ChannelStop(handle));
    EXPECT_EQ(BASS_ChannelIsActive(handle), BASS_ACTIVE_STOPPED);
    BassNoSoundAdvance(1.0);
    EXPECT_EQ(Position(), BytesPerSecond);
    // Pausing a stopped channel gives a different error from pausing a paused one: NOPLAY here,
    // ALREADY in the test above.
    EXPECT_FALSE(BASS_ChannelPause(handle)) << "a stopped channel cannot pause";
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOPLAY);
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    BassNoSoundAdvance(0.5);
    EXPECT_EQ(Position(), BytesPerSecond * 3 / 2);
}

TEST_F(Transport, PlayWithRestartStartsFromTheBeginningInEveryState) {
    // Round 0 restarts a playing channel, round 1 a paused one and round 2 a stopped one.
    for (int state = 0; state < 3; ++state) {
        ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
        BassNoSoundAdvance(1.0);
        if (state == 1) BASS_ChannelPause(handle);
        if (state == 2) BASS_ChannelStop(handle);
        ASSERT_TRUE(BASS_ChannelPlay(handle, 1));
        // Read before the clock moves, so the rewind has to happen in the play call itself and not
        // at the next advance.
        EXPECT_EQ(Position(), 0u) << state;
        BassNoSoundAdvance(0.25);
        EXPECT_EQ(Position(), BytesPerSecond / 4) << state;
        BASS_ChannelStop(handle);
    }
}

TEST_F(Transport, TheEndGivesStoppedAtTheLengthAndPlayThenStartsAgain) {
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    // Six seconds run past the end of the five second tone, so the position has to stop at the
    // length and not follow the clock.
    BassNoSoundAdvance(6.0);
    EXPECT_EQ(BASS_ChannelIsActive(handle), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(Position(), BASS_ChannelGetLength(handle, BASS_POS_BYTE));
    // The restart argument is 0, yet the position goes back to 0: at the end there is nothing left
    // to go on from. After a stop midway the same call continues instead.
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    EXPECT_EQ(BASS_ChannelIsActive(handle), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(Position(), 0u);
    BassNoSoundAdvance(0.5);
    EXPECT_EQ(Position(), BytesPerSecond / 2);
}

TEST_F(Transport, PlayWhilePlayingChangesNothing) {
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    BassNoSoundAdvance(1.0);
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    EXPECT_EQ(Position(), BytesPerSecond);
}

TEST_F(Transport, SecondsToBytesAndSetPositionRoundDownToAWholeFrame) {
    struct Case {
        double seconds;
        QWORD bytes;
    };
    // Half a frame gives 0 bytes and 1.99999 frames give 4, where rounding to the nearest frame
    // would give 4 and 8.
    for (Case c : {Case{0.0, 0}, Case{0.5 / 44100, 0}, Case{1.0 / 44100, 4}, Case{1.0, 176400},
                   Case{1.99999 / 44100, 4}, Case{2.5, 441000}}) {
        EXPECT_EQ(BASS_ChannelSeconds2Bytes(handle, c.seconds), c.bytes) << c.seconds;
    }
    // A time made from a frame count comes back as that frame.
    for (QWORD frame : {1u, 7u, 12345u, 99999u}) {
        // Dividing by the rate and multiplying again in floating point can land a hair under the
        // whole number. Plain truncation would then lose a frame, so the conversion has to allow
        // for that error while still rounding 1.99999 down.
        double seconds = BASS_ChannelBytes2Seconds(handle, frame * 4);
        EXPECT_EQ(BASS_ChannelSeconds2Bytes(handle, seconds), frame * 4);
    }
    // A QWORD has no negative values, so failure is reported as all bits set. NAN needs its own
    // case because every ordered comparison with it is false.
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(handle, -1.0), static_cast<QWORD>(-1));
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(handle, NAN), static_cast<QWORD>(-1));
    // 176403 lies three bytes into frame 44100, so the position falls back to that frame's first
    // byte, 176400.
    ASSERT_TRUE(BASS_ChannelSetPosition(handle, 176403, BASS_POS_BYTE));
    EXPECT_EQ(Position(), 176400u);
    EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(handle, 176400), 1.0);
}

TEST_F(Transport, SetPositionBeyondTheEndIsRefusedAndChangesNothing) {
    ASSERT_TRUE(BASS_ChannelSetPosition(handle, BytesPerSecond, BASS_POS_BYTE));
    const QWORD length = BASS_ChannelGetLength(handle, BASS_POS_BYTE);
    // Four bytes is a whole frame past the end, so rounding down cannot bring the request back
    // into range.
    EXPECT_FALSE(BASS_ChannelSetPosition(handle, length + 4, BASS_POS_BYTE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_POSITION);
    EXPECT_EQ(Position(), BytesPerSecond);
    // Position 0 would be valid in bytes, so only the mode can be the reason for the refusal.
    EXPECT_FALSE(BASS_ChannelSetPosition(handle, 0, 1)) << "only byte positions";
    EXPECT_EQ(BASS_ChannelGetPosition(handle, 1), static_cast<QWORD>(-1));
}

// Sound that starts inside the music fades in over a few milliseconds; from this
// many frames on it is the music itself.
constexpr size_t FadeFrames = 882;

TEST_F(Transport, SeekingAStreamLandsOnTheSampleAsked) {
    // The output after a seek to frame N is the sine at frame N, fading in from nothing
    // so that the start does not click.
    const uint64_t frame = 77777;
    ASSERT_TRUE(BASS_ChannelSetPosition(handle, frame * 4, BASS_POS_BYTE));
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    // Each frame holds two floats, left then right. The 64 frames after the fade are the ones
    // compared closely with the sine.
    std::vector<float> out(2 * (FadeFrames + 64));
    ASSERT_EQ(BassNoSoundRender(out.data(), FadeFrames + 64), FadeFrames + 64);
    for (size_t i = 0; i < FadeFrames + 64; ++i) {
        // One frame of error shifts the phase by about 0.063 radians, which near a zero crossing
        // changes the sample by far more than the 1e-3 allowed, so landing on a neighbouring frame
        // fails.
        const double expected =
            std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(frame + i) / 44100);
        if (i < FadeFrames) {
            // The fade's curve is left open; the sound only has to stay no louder than the full
            // sine.
            ASSERT_LE(std::abs(out[2 * i]), std::abs(expected) + 1e-3) << i;
        } else {
            ASSERT_NEAR(out[2 * i], expected, 1e-3) << i;
        }
    }
    // The sine at frame 77777 is about 0.04, so a start without a fade would fail here.
    EXPECT_LT(std::abs(out[0]), 1e-3) << "the fade starts from silence";
}

// The parameter is a file name whose extension picks the format of the tone.
class SampleAccurate : public NoSound, public ::testing::WithParamInterface<const char*> {};

TEST_P(SampleAccurate, ASeekGivesTheSameSoundAsPlayingThereFromTheStart) {
    DWORD channel = Load(Tone(GetParam(), 3.0));
    ASSERT_NE(channel, 0u);
    const size_t frame = 70001;
    const size_t span = FadeFrames + 64;
    // The straight run covers everything up to the end of the compared span: 70947 frames, well
    // inside the three seconds.
    std::vector<float> straight(2 * (frame + span));
    ASSERT_TRUE(BASS_ChannelPlay(channel, 0));
    ASSERT_EQ(BassNoSoundRender(straight.data(), frame + span), frame + span);
    // The channel is still playing, so this seeks in mid-play and the next render needs no further
    // play call.
    ASSERT_TRUE(BASS_ChannelSetPosition(channel, frame * 4, BASS_POS_BYTE));
    std::vector<float> seeked(2 * span);
    ASSERT_EQ(BassNoSoundRender(seeked.data(), span), span);
    // Skips the fade-in after the seek. The index counts floats, so both sides of each frame are
    // compared, with frame 70001 of the straight run at offset 2 * frame.
    for (size_t i = 2 * FadeFrames; i < 2 * span; ++i) {
        ASSERT_NEAR(seeked[i], straight[2 * frame + i], 2e-3) << i;
    }
}

// The names drop the leading "a." because GoogleTest allows only letters, digits and underscores
// in a parameter name.
INSTANTIATE_TEST_SUITE_P(EveryStreamFormat, SampleAccurate,
                         ::testing::Values("a.wav", "a.aif", "a.ogg", "a.mp3"),
                         [](const auto& info) { return std::string(info.param).substr(2); });

class Seeking : public NoSound, public ::testing::WithParamInterface<const char*> {};

TEST_P(Seeking, LandsWithinAHundredthOfASecondAndPlaysOnFromThere) {
    const std::string name = GetParam();
    const bool module = fixtures::IsModuleExtension(name);
    DWORD channel = Load(module ? Module(name) : Tone(name, 6.0));
    ASSERT_NE(channel, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(channel, 0));
    BassNoSoundAdvance(0.3);
    // The targets go forward, back, to the very start and forward again, since a decoder may
    // handle each direction differently.
    for (double target : {4.321, 1.5, 0.0, 2.75}) {
        QWORD bytes = BASS_ChannelSeconds2Bytes(channel, target);
        ASSERT_TRUE(BASS_ChannelSetPosition(channel, bytes, BASS_POS_BYTE)) << target;
        // A hundredth of a second is 441 frames, looser than the exact frame asked of streams
        // above, because modules are tested here too.
        EXPECT_NEAR(Seconds(channel), target, 0.01) << target;
        BassNoSoundAdvance(0.5);
        EXPECT_NEAR(Seconds(channel), target + 0.5, 0.01) << target;
        EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_PLAYING);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, Seeking,
                         ::testing::Values("a.wav", "a.aif", "a.ogg", "a.mp3", "a.mod", "a.xm",
                                           "a.s3m"),
                         [](const auto& info) { return std::string(info.param).substr(2); });

TEST_F(NoSound, AModulePlaysOnceThroughAndEndsStopped) {
    DWORD music = Load(Module("beat.xm", 1));
    ASSERT_NE(music, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(music, 0));
    // The extra half second would show a module that loops: it would still be playing, and near
    // the start.
    BassNoSoundAdvance(fixtures::ModuleSeconds(1) + 0.5);
    EXPECT_EQ(BASS_ChannelIsActive(music), BASS_ACTIVE_STOPPED);
    EXPECT_NEAR(Seconds(music), fixtures::ModuleSeconds(1), 0.01);
}

TEST_F(NoSound, FreedAndUnknownHandlesFailEveryCall) {
    DWORD stream = Load(Tone("tone.wav", 1.0));
    ASSERT_NE(stream, 0u);
    ASSERT_TRUE(BASS_StreamFree(stream));
    // A handle that was valid and has been freed, the zero that failed loads return, and a number
    // not handed out here.
    for (DWORD handle : {stream, DWORD{0}, DWORD{12345}}) {
        SCOPED_TRACE(handle);
        EXPECT_FALSE(BASS_ChannelPlay(handle, 0));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
        EXPECT_FALSE(BASS_ChannelPause(handle));
        EXPECT_FALSE(BASS_ChannelStop(handle));
        // This call has no failure value of its own. A bad handle looks like a stopped channel,
        // and only the error code tells them apart.
        EXPECT_EQ(BASS_ChannelIsActive(handle), BASS_ACTIVE_STOPPED);
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
        EXPECT_EQ(BASS_ChannelGetPosition(handle, BASS_POS_BYTE), static_cast<QWORD>(-1));
        EXPECT_EQ(BASS_ChannelGetLength(handle, BASS_POS_BYTE), static_cast<QWORD>(-1));
        EXPECT_LT(BASS_ChannelBytes2Seconds(handle, 100), 0.0);
        EXPECT_EQ(BASS_ChannelSeconds2Bytes(handle, 1.0), static_cast<QWORD>(-1));
        EXPECT_FALSE(BASS_ChannelSetPosition(handle, 0, BASS_POS_BYTE));
        EXPECT_FALSE(BASS_StreamFree(handle));
        EXPECT_FALSE(BASS_MusicFree(handle));
    }
}

TEST_F(NoSound, FreeingWithTheOtherKindsCallFailsWithoutEffect) {
    DWORD stream = Load(Tone("tone.wav", 3.0));
    DWORD music = Load(Module("beat.mod"));
    ASSERT_NE(stream, 0u);
    ASSERT_NE(music, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(stream, 0));
    ASSERT_TRUE(BASS_ChannelPlay(music, 0));
    EXPECT_FALSE(BASS_MusicFree(stream));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    EXPECT_FALSE(BASS_StreamFree(music));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
    // Letting the clock run shows that the refused frees left both channels playing.
    BassNoSoundAdvance(0.5);
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PLAYING);
    EXPECT_EQ(BASS_ChannelIsActive(music), BASS_ACTIVE_PLAYING);
    EXPECT_TRUE(BASS_StreamFree(stream));
    EXPECT_TRUE(BASS_MusicFree(music));
    EXPECT_NE(Load(Tone("again.wav", 1.0)), stream) << "handles are not reused";
}

TEST(NotInitialised, EveryCallFailsWithTheInitError) {
    EXPECT_FALSE(BASS_Free());
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_FALSE(BASS_SetVolume(0.5f));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_LT(BASS_GetVolume(), 0.0f);
    // The file does not exist either, but the error is INIT, so the device is checked before the
    // file is looked for.
    EXPECT_EQ(BASS_StreamCreateFile(0, "/nonexistent.wav", 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_EQ(BASS_MusicLoad(0, "/nonexistent.xm", 0, 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_FALSE(BASS_ChannelPlay(1, 0));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    BassNoSoundAdvance(1.0);  // harmless
}

TEST(Init, VersionIsTwoPointFourAndBadDevicesOrSecondInitsAreRefused) {
    // The upper 16 bits hold the main version, 2 and 4 in a byte each; the shift drops the lower
    // bits, which may differ.
    EXPECT_EQ(BASS_GetVersion() >> 16, 0x0204u);
    EXPECT_FALSE(BASS_Init(5, 44100, 0, 0, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    EXPECT_FALSE(BASS_Init(0, 1000000, 0, 0, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
    // This succeeds only if the two refused calls above left no device open.
    ASSERT_TRUE(BASS_Init(0, 44100, 0, 0, nullptr));
    EXPECT_FALSE(BASS_Init(0, 44100, 0, 0, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    // Closes the device this test opened itself, as there is no fixture to do it and later tests
    // may need it closed.
    EXPECT_TRUE(BASS_Free());
    EXPECT_FALSE(BASS_Free());
}

TEST_F(NoSound, VolumeIsOneAtFirstAndRefusesValuesOutsideZeroToOne) {
    EXPECT_FLOAT_EQ(BASS_GetVolume(), 1.0f);
    for (float good : {0.0f, 0.25f, 1.0f}) {
        EXPECT_TRUE(BASS_SetVolume(good));
        EXPECT_FLOAT_EQ(BASS_GetVolume(), good);
    }
    // Starting from 0.5 means a bad value that was clamped to 0 or 1 instead of refused would show
    // in the reading below.
    ASSERT_TRUE(BASS_SetVolume(0.5f));
    // NAN passes a check written as "below 0 or above 1", so the range test has to reject it
    // explicitly.
    for (float bad : {-0.01f, 1.01f, 100.0f, NAN, INFINITY}) {
        EXPECT_FALSE(BASS_SetVolume(bad)) << bad;
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLPARAM);
        EXPECT_FLOAT_EQ(BASS_GetVolume(), 0.5f);
    }
}

TEST_F(NoSound, ChannelsMixIntoTheOutputScaledByTheMasterGain) {
    DWORD low = Load(Tone("low.wav", 2.0, 220.0));
    DWORD high = Load(Tone("high.wav", 2.0, 330.0));
    ASSERT_TRUE(BASS_ChannelPlay(low, 0));
    ASSERT_TRUE(BASS_ChannelPlay(high, 0));
    ASSERT_TRUE(BASS_SetVolume(0.25f));
    std::vector<float> out(2 * 256);
    ASSERT_EQ(BassNoSoundRender(out.data(), 256), 256u);
    for (size_t i = 0; i < 256; ++i) {
        const double t = static_cast<double>(i) / 44100;
        // Both tones start at frame 0 with phase zero and no fade-in, so their sum can be compared
        // from the first sample. At a gain of 0.25 it stays within 0.5, clear of the clamp.
        const double both =
            std::sin(2 * std::numbers::pi * 220 * t) + std::sin(2 * std::numbers::pi * 330 * t);
        ASSERT_NEAR(out[2 * i], 0.25 * both, 1e-3) << i;
        ASSERT_NEAR(out[2 * i + 1], 0.25 * both, 1e-3) << i;
    }
    // Silence when nothing plays, once the stopped sound has faded out.
    BASS_ChannelStop(low);
    BASS_ChannelStop(high);
    std::vector<float> after(2 * 2048);
    // 2048 frames outlast the 882 of the fade, leaving a stretch that must be exactly zero.
    BassNoSoundRender(after.data(), 2048);
    EXPECT_NE(after[2], 0.0f) << "the sound fades out rather than stopping dead";
    for (size_t i = 2 * FadeFrames; i < after.size(); ++i) ASSERT_EQ(after[i], 0.0f) << i;
}

TEST_F(NoSound, TheMixIsClampedToOneEitherWay) {
    DWORD low = Load(Tone("low.wav", 2.0, 220.0));
    DWORD high = Load(Tone("high.wav", 2.0, 330.0));
    ASSERT_TRUE(BASS_ChannelPlay(low, 0));
    ASSERT_TRUE(BASS_ChannelPlay(high, 0));
    // 255 frames: the last samples of the block are not a whole group of four.
    std::vector<float> out(2 * 255);
    ASSERT_EQ(BassNoSoundRender(out.data(), 255), 255u);
    int clamped = 0;
    for (size_t i = 0; i < 255; ++i) {
        const double t = static_cast<double>(i) / 44100;
        const double both =
            std::sin(2 * std::numbers::pi * 220 * t) + std::sin(2 * std::numbers::pi * 330 * t);
        const double expected = std::clamp(both, -1.0, 1.0);
        ASSERT_NEAR(out[2 * i], expected, 1e-3) << i;
        ASSERT_NEAR(out[2 * i + 1], expected, 1e-3) << i;
        // The comparison above would let 1.001 through; this one holds the output to full scale
        // with no tolerance.
        ASSERT_LE(std::fabs(out[2 * i]), 1.0f) << i;
        // Counts frames whose unclamped sum is clearly over full scale, as the comparison adds 1
        // or 0.
        clamped += std::fabs(both) > 1.01;
    }
    EXPECT_GT(clamped, 50) << "the tones reach past full scale often enough to show the clamp";
}

TEST_F(NoSound, StoppingTheOutputPausesEveryChannelUntilItStartsAgain) {
    DWORD stream = Load(Tone("tone.wav", 3.0));
    ASSERT_TRUE(BASS_ChannelPlay(stream, 0));
    BassNoSoundAdvance(1.0);
    ASSERT_TRUE(BASS_Stop());
    EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_PAUSED);
    // While the output is stopped a channel cannot be played by itself; the call fails with START
    // and the stream stays paused.
    EXPECT_FALSE(BASS_ChannelPlay(stream, 0));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_START);
    BassNoSoundAdvance(1.0);
    // The second advanced while the output was stopped must not count.
    EXPECT_NEAR(Seconds(stream), 1.0, FrameSeconds);
    ASSERT_TRUE(BASS_Start());
    ASSERT_TRUE(BASS_ChannelPlay(stream, 0));
    BassNoSoundAdvance(0.5);
    EXPECT_NEAR(Seconds(stream), 1.5, FrameSeconds);
}

// The clock runs on one thread while another works the transport; the checks are
// that nothing breaks (and, under ThreadSanitizer, that nothing races).
TEST_F(NoSound, TransportCallsRaceTheClockSafely) {
    DWORD stream = Load(Tone("tone.wav", 2.0));
    DWORD music = Load(Module("beat.xm"));
    ASSERT_NE(stream, 0u);
    ASSERT_NE(music, 0u);
    // Atomic because the clock thread reads it while this one writes it; a plain bool would itself
    // be a data race.
    std::atomic<bool> done{false};
    // The fatal assertions come before this line and the loop uses only EXPECT, because returning
    // early with the thread unjoined would end the program.
    std::thread clock([&] {
        while (!done) BassNoSoundAdvance(0.01);
    });
    // An FFT over 2048 samples yields 1024 values, so the buffer must hold that many floats.
    float fft[1024];
    for (int i = 0; i < 300; ++i) {
        for (DWORD handle : {stream, music}) {
            // Over 300 rounds each of the six cases runs 50 times on both handles.
            switch (i % 6) {
                case 0:
                    BASS_ChannelPlay(handle, 0);
                    break;
                case 1:
                    BASS_ChannelPause(handle);
                    break;
                case 2:
                    BASS_ChannelPlay(handle, 1);
                    break;
                case 3:
                    BASS_ChannelSetPosition(handle, BASS_ChannelSeconds2Bytes(handle, 1.0),
                                            BASS_POS_BYTE);
                    break;
                case 4:
                    BASS_ChannelStop(handle);
                    break;
                default:
                    BASS_SetVolume(0.5f);
                    break;
            }
            EXPECT_LE(BASS_ChannelGetPosition(handle, BASS_POS_BYTE),
                      BASS_ChannelGetLength(handle, BASS_POS_BYTE));
            // Must succeed after every action, including a pause or a stop, and while the clock is
            // moving the channel.
            EXPECT_NE(BASS_ChannelGetData(handle, fft, BASS_DATA_FFT2048), static_cast<DWORD>(-1));
            BASS_ChannelIsActive(handle);
        }
    }
    // Both frees happen with the clock still running, so releasing a channel is raced as well;
    // only then is the thread told to finish.
    EXPECT_TRUE(BASS_StreamFree(stream));
    EXPECT_TRUE(BASS_MusicFree(music));
    done = true;
    clock.join();
}

}  // namespace
