// The real output (device -1) against the private sound server of the test run, and
// a device that cannot be opened.
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "support/command_output.h"
#include "support/rate_sink.h"
#include "tests/platform/bass/bass_test_support.h"
#include "tests/support/env_override.h"
#include "tests/support/eventually.h"

namespace {

// What a command of the sound server's tools prints (pactl against the test's server).
std::string Pactl(const std::string& arguments) { return CommandOutput("pactl " + arguments); }

// Searches the server's whole list for the name, so it tells whether at least one such stream is
// connected, not which channel it belongs to.
bool OurStreamIsConnected() {
    return Pactl("list sink-inputs").find("Veltra") != std::string::npos;
}

// Opens the real device anew for each test. Unlike the no-sound tests these run against a clock
// they do not control, so they poll with Eventually for what should happen.
class Output : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed assertion here makes GoogleTest skip the test body, so the tests can take an
        // open device for granted. TearDown still runs.
        ASSERT_TRUE(BASS_Init(-1, 44100, 0, 0, nullptr)) << BASS_ErrorGetCode();
    }
    // Runs before the fixture's members are destroyed, so the library lets go of its channels,
    // some of which the tests leave open, while dir still exists.
    void TearDown() override { EXPECT_TRUE(BASS_Free()); }
    TempDir dir;
};

TEST_F(Output, AStreamPlaysThroughTheSoundServerToItsEnd) {
    std::string path = dir.File("short.ogg");
    ASSERT_TRUE(fixtures::WriteTone(path, 0.5, 440));
    DWORD handle = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    ASSERT_NE(handle, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    EXPECT_TRUE(Eventually([&] { return BASS_ChannelGetPosition(handle, BASS_POS_BYTE) > 0; }));
    EXPECT_TRUE(Eventually([&] { return BASS_ChannelIsActive(handle) == BASS_ACTIVE_STOPPED; }));
    // At the end the position must equal the length to the byte, not merely come close, even
    // though the device takes its sound in blocks.
    EXPECT_EQ(BASS_ChannelGetPosition(handle, BASS_POS_BYTE),
              BASS_ChannelGetLength(handle, BASS_POS_BYTE));
}

TEST_F(Output, APositionSetIsHeardFromThereAndHeldWhilePaused) {
    std::string path = dir.File("tone.wav");
    ASSERT_TRUE(fixtures::WriteTone(path, 3.0, 440));
    DWORD handle = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    ASSERT_TRUE(Eventually([&] { return BASS_ChannelGetPosition(handle, BASS_POS_BYTE) > 0; }));
    // A seek is heard from its own frame on: the sound still in the device buffer
    // does not make the position run back before it.
    ASSERT_TRUE(BASS_ChannelSetPosition(handle, 2 * 44100 * 4, BASS_POS_BYTE));
    // Two seconds of 16-bit stereo at 44100 Hz are 352800 bytes. The channel is playing, so this
    // check must directly follow the seek.
    EXPECT_EQ(BASS_ChannelGetPosition(handle, BASS_POS_BYTE), 2u * 44100 * 4);
    ASSERT_TRUE(BASS_ChannelPause(handle));
    const QWORD paused = BASS_ChannelGetPosition(handle, BASS_POS_BYTE);
    // The sound may run on between the seek and the pause, so the position may be past the target
    // but not before it.
    EXPECT_GE(paused, 2u * 44100 * 4);
    // Long enough to show a position that still moves: 100 ms of this tone would be 4410 frames,
    // or 17640 bytes.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(BASS_ChannelGetPosition(handle, BASS_POS_BYTE), paused) << "paused means still";
}

TEST_F(Output, TransportCallsRaceTheOutputThreadSafely) {
    std::string wav = dir.File("tone.wav");
    std::string xm = dir.File("beat.xm");
    ASSERT_TRUE(fixtures::WriteTone(wav, 2.0, 440));
    ASSERT_TRUE(fixtures::WriteModule(xm));
    DWORD stream = BASS_StreamCreateFile(0, wav.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    DWORD music = BASS_MusicLoad(0, xm.c_str(), 0, 0, 0x28400, 0);
    ASSERT_NE(stream, 0u);
    ASSERT_NE(music, 0u);
    float fft[1024];
    for (int i = 0; i < 400; ++i) {
        for (DWORD handle : {stream, music}) {
            // Both channels go through the same cycle of play, seek, pause, restart and stop, 80
            // rounds in all, while the output runs on its own.
            switch (i % 5) {
                case 0:
                    BASS_ChannelPlay(handle, 0);
                    break;
                case 1:
                    BASS_ChannelSetPosition(handle, BASS_ChannelSeconds2Bytes(handle, 0.5),
                                            BASS_POS_BYTE);
                    break;
                case 2:
                    BASS_ChannelPause(handle);
                    break;
                case 3:
                    BASS_ChannelPlay(handle, 1);
                    break;
                default:
                    BASS_ChannelStop(handle);
                    break;
            }
            // The spectrum must be available in each state the cycle leaves behind, paused and
            // stopped included; -1 is the failure value.
            EXPECT_NE(BASS_ChannelGetData(handle, fft, BASS_DATA_FFT2048), static_cast<DWORD>(-1));
            EXPECT_LE(BASS_ChannelGetPosition(handle, BASS_POS_BYTE),
                      BASS_ChannelGetLength(handle, BASS_POS_BYTE));
        }
        // Without a rest now and then the loop could be over before the output had taken much
        // sound, and little would overlap.
        if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // True at 99, 199, 299 and 399, right after the stop step. The last round thus leaves the
        // output started again, which the play call after the loop relies on.
        if (i % 100 == 99) {
            EXPECT_TRUE(BASS_Stop());
            EXPECT_TRUE(BASS_Start());
        }
    }
    // A channel freed while it plays goes quiet and its handle dies.
    ASSERT_TRUE(BASS_ChannelPlay(music, 0));
    EXPECT_TRUE(BASS_MusicFree(music));
    // A freed handle must be refused by later calls, not looked up as if the channel were still
    // there.
    EXPECT_FALSE(BASS_ChannelPlay(music, 0));
    EXPECT_TRUE(BASS_StreamFree(stream));
}

TEST_F(Output, TheDeviceClosesWhileNothingPlaysAndOpensAgainOnPlay) {
    std::string path = dir.File("tone.wav");
    ASSERT_TRUE(fixtures::WriteTone(path, 5.0, 440));
    DWORD handle = BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    ASSERT_TRUE(Eventually([&] { return BASS_ChannelGetPosition(handle, BASS_POS_BYTE) > 0; }));
    EXPECT_TRUE(OurStreamIsConnected());
    ASSERT_TRUE(BASS_ChannelPause(handle));
    // Taken while the device may still be open, so that the later checks can show that closing and
    // reopening it does not move the channel.
    const QWORD paused = BASS_ChannelGetPosition(handle, BASS_POS_BYTE);
    // The stream may stay on the server for a moment after the pause, so its going is waited for
    // and not demanded at once.
    EXPECT_TRUE(Eventually([] { return !OurStreamIsConnected(); })) << "the server rests too";
    EXPECT_EQ(BASS_ChannelGetPosition(handle, BASS_POS_BYTE), paused);
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    EXPECT_TRUE(
        Eventually([&] { return BASS_ChannelGetPosition(handle, BASS_POS_BYTE) > paused; }));
    EXPECT_TRUE(OurStreamIsConnected());
}

TEST(OutputRate, TheOutputRunsAtTheRateOfTheServersDefaultSink) {
    // The test compares with the default sink's rate, so a server without one must fail here and
    // not further down.
    ASSERT_FALSE(Pactl("get-default-sink").empty());
    for (int rate : {48000, 44100}) {
        SCOPED_TRACE(rate);
        // Made before BASS_Init so that the output meets this rate when it opens. As a local of
        // the loop body it outlives the BASS_Free at the end of the pass.
        const TRateSink sink(rate);
        ASSERT_FALSE(sink.Module.empty());
        // Asks for 44100 Hz in both passes, so the 48000 pass shows that the sink's rate wins over
        // the one requested.
        ASSERT_TRUE(BASS_Init(-1, 44100, 0, 0, nullptr)) << BASS_ErrorGetCode();
        // A module is rendered at the output's rate, so its bytes tell that rate.
        TempDir dir;
        const std::string xm = dir.File("beat.xm");
        ASSERT_TRUE(fixtures::WriteModule(xm));
        DWORD music = BASS_MusicLoad(0, xm.c_str(), 0, 0, 0x28400, 0);
        ASSERT_NE(music, 0u);
        // At 4 bytes per stereo frame one second is 192000 bytes with the 48000 Hz sink and 176400
        // with the other.
        EXPECT_EQ(BASS_ChannelSeconds2Bytes(music, 1.0), static_cast<QWORD>(rate) * 4);
        EXPECT_TRUE(BASS_Free());
    }
}

TEST(OutputFailure, AnOutputThatCannotOpenFailsInitWithTheReasonOnStandardError) {
    {
        // Lives just inside this block, so the second BASS_Init below no longer runs under the bad
        // driver name.
        EnvOverride driver("SDL_AUDIODRIVER", "no-such-driver");
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(BASS_Init(-1, 44100, 0, 0, nullptr));
        // Ends the capture before the checks, so their own messages reach the terminal.
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DRIVER);
        // Matched up to the opening bracket; the detail that follows is left open so that its
        // wording may differ.
        EXPECT_NE(said.find("veltra: the sound output SDL_AUDIODRIVER=no-such-driver could not "
                            "be opened ("),
                  std::string::npos)
            << said;
    }
    // And the library is still usable afterwards.
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, 0, nullptr));
    EXPECT_TRUE(BASS_Free());
}

}  // namespace
