// The listening mode's switch and its frame spectrum, against the private sound server
// of the test run (tests/support/with-pulse) and against a missing one.
#include "audio/listening.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "settings/commons.h"
#include "support/fixtures.h"
#include "tests/support/eventually.h"
#include "tests/support/tempdir.h"

namespace {

using Spectrum = std::array<float, 1024>;

// The highest of bins 0 to 100; the end of the range, bin 101, is not looked at.
float LowEnd(const Spectrum& bins) { return *std::max_element(bins.begin(), bins.begin() + 101); }

class Listening : public ::testing::Test {
protected:
    // Settings is a global shared by the tests, so a choice made in one must not carry over into
    // the next.
    void SetUp() override { Settings = TSettings{}; }
    // Runs after a failed ASSERT too, so no recording goes on into the next test. PULSE_SERVER is
    // removed because one test points it at a socket that does not exist.
    void TearDown() override {
        EndListening();
        unsetenv("PULSE_SERVER");
    }
    TempDir dir;
};

}  // namespace

TEST_F(Listening, BeforeStartUpTheSwitchOnlyRecordsTheChoice) {
    Spectrum bins;
    // A written spectrum has no negative values, so a bin still at -1 shows that DesktopSpectrum
    // left the buffer alone.
    bins.fill(-1.0f);
    for (bool on : {true, false, true}) {
        SetListening(on);
        EXPECT_EQ(Settings.Listen, on);
        EXPECT_FALSE(DesktopSpectrum(bins.data())) << "nothing is recorded yet";
        EXPECT_EQ(bins[0], -1.0f);
    }
}

TEST_F(Listening, StartUpBeginsTheModeAndAKickPlayedElsewhereDrivesTheSpectrum) {
    const std::string beat = dir.File("beat.wav");
    ASSERT_TRUE(fixtures::WriteBeat(beat, 2.0));
    SetListening(true);
    BeginListening();
    EXPECT_TRUE(Settings.Listen);
    Spectrum bins;
    bins.fill(-1.0f);
    // The result tells whether something was heard, not whether the bins were written: silence
    // gives false and zeros. Waiting for the change from -1 to 0 makes sure the recording runs
    // before the beat is played.
    ASSERT_TRUE(Eventually([&] { return !DesktopSpectrum(bins.data()) && bins[0] == 0.0f; }))
        << "silence: a spectrum of zeros and nothing heard";
    // The trailing & lets the shell return at once, so the spectrum is polled while the two-second
    // beat plays.
    ASSERT_EQ(std::system(("env -u PULSE_SERVER paplay " + beat + " &").c_str()), 0);
    EXPECT_TRUE(Eventually([&] { return DesktopSpectrum(bins.data()) && LowEnd(bins) > 0.05f; }));
    // Shutdown keeps the choice for the INI file, and stops the recording.
    EndListening();
    EXPECT_TRUE(Settings.Listen);
    // The buffer still holds the last spectrum, so it needs the mark again before the next check.
    bins.fill(-1.0f);
    EXPECT_FALSE(DesktopSpectrum(bins.data()));
    EXPECT_EQ(bins[0], -1.0f);
}

TEST_F(Listening, TurningTheModeOffWhileRunningStopsTheRecording) {
    BeginListening();
    Spectrum bins;
    EXPECT_FALSE(DesktopSpectrum(bins.data())) << "off at start-up: nothing recorded";
    SetListening(true);
    // The result is ignored, since it is false in silence even while recording. The mark is set
    // again on each try, and a first bin of zero or more shows that the recording has begun.
    EXPECT_TRUE(Eventually([&] {
        bins.fill(-1.0f);
        DesktopSpectrum(bins.data());
        return bins[0] >= 0.0f;
    }));
    SetListening(false);
    bins.fill(-1.0f);
    EXPECT_FALSE(DesktopSpectrum(bins.data()));
    EXPECT_EQ(bins[0], -1.0f);
}

TEST_F(Listening, WithNoSoundServerTheModeSaysSoOnceAndStaysOff) {
    // A path inside the test's own folder where nothing listens. It has to be set before
    // BeginListening, which makes the connection.
    setenv("PULSE_SERVER", ("unix:" + dir.File("no-such-socket")).c_str(), 1);
    SetListening(true);
    testing::internal::CaptureStderr();
    BeginListening();
    const std::string said = testing::internal::GetCapturedStderr();
    // Comparing the whole captured text also proves that the message is printed once and with
    // nothing around it.
    EXPECT_EQ(said, "veltra: listening needs a sound server, and none answered\n");
    // The failed start takes back the choice that SetListening(true) had recorded.
    EXPECT_FALSE(Settings.Listen);
    Spectrum bins;
    bins.fill(-1.0f);
    EXPECT_FALSE(DesktopSpectrum(bins.data()));
    EXPECT_EQ(bins[0], -1.0f);
}
