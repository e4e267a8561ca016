// The desktop monitor against the private sound server of the test run (see
// tests/support/with-pulse): what it records, its spectrum beside the audio library's
// own, following the default sink, and servers that are missing or never answer.
#include "platform/monitor/monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/bass/bass.h"
#include "support/fixtures.h"
#include "tests/support/env_override.h"
#include "tests/support/eventually.h"
#include "tests/support/pactl.h"
#include "tests/support/silent_server.h"
#include "tests/support/tempdir.h"

namespace {

using Spectrum = std::array<float, bass::FftBins>;

size_t PeakBin(const Spectrum& bins) {
    return static_cast<size_t>(std::max_element(bins.begin(), bins.end()) - bins.begin());
}

class Monitor : public ::testing::Test {
protected:
    void TearDown() override { desktop.Stop(); }

    // Started and recording the default sink's monitor.
    void StartRecording() {
        ASSERT_TRUE(desktop.Start());
        ASSERT_TRUE(Eventually([&] { return desktop.Recording() && desktop.Fragments() > 5; }))
            << "no fragments from " << desktop.SourceName();
    }

    monitor::DesktopMonitor desktop;
    TempDir dir;
};

}  // namespace

TEST_F(Monitor, RecordsTheDefaultSinksMonitorInFragmentsOfAboutTwentyMilliseconds) {
    StartRecording();
    EXPECT_EQ(desktop.SourceName(), "speakers.monitor");
    EXPECT_TRUE(desktop.Running());
    EXPECT_TRUE(desktop.Start()) << "a second start is no error";
    // Fragments of 20 ms come about 50 times a second.
    const size_t before = desktop.Fragments();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const size_t perSecond = desktop.Fragments() - before;
    EXPECT_GE(perSecond, 30u);
    EXPECT_LE(perSecond, 120u);
    desktop.Stop();
    EXPECT_FALSE(desktop.Running());
    EXPECT_FALSE(desktop.Recording());
    Spectrum bins;
    bins.fill(-1.0f);
    EXPECT_FALSE(desktop.GetSpectrum(bins.data())) << "nothing while stopped";
    EXPECT_EQ(bins[0], -1.0f) << "the caller's buffer is left alone";
}

// The player's own channel plays a 440 Hz sine into the null sink; the monitor hears the
// same sound, so both spectra peak at bin 20 (440 / 44100 * 2048 = 20.4) with the same
// magnitude.
TEST_F(Monitor, AMonitored440HzSinePeaksAtBinTwentyAsThePlayersOwnChannelDoes) {
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, 0, nullptr)) << BASS_ErrorGetCode();
    const std::string tone = dir.File("a440.wav");
    for (double amplitude : {1.0, 0.25}) {
        ASSERT_TRUE(fixtures::WriteTone(tone, 4.0, 440.0, amplitude));
        DWORD channel = BASS_StreamCreateFile(0, tone.c_str(), 0, 0, BASS_STREAM_PRESCAN);
        ASSERT_NE(channel, 0u);
        StartRecording();
        ASSERT_TRUE(BASS_ChannelPlay(channel, 0));
        ASSERT_TRUE(Eventually([&] { return desktop.CarriesSound(); }));
        // Well into the tone, so both windows hold nothing but the sine.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Spectrum own{}, heard{};
        ASSERT_NE(BASS_ChannelGetData(channel, own.data(), BASS_DATA_FFT2048),
                  static_cast<DWORD>(-1));
        ASSERT_TRUE(desktop.GetSpectrum(heard.data()));
        EXPECT_EQ(PeakBin(own), 20u) << amplitude;
        EXPECT_EQ(PeakBin(heard), 20u) << amplitude;
        // A full-scale sine reads about 0.4 in the bins beside its frequency.
        EXPECT_GT(heard[20], 0.35f * amplitude) << amplitude;
        EXPECT_LE(heard[20], 0.5f * amplitude) << amplitude;
        EXPECT_NEAR(heard[20], own[20], 0.05f * own[20]) << amplitude;
        EXPECT_NEAR(heard[21], own[21], 0.05f * own[21]) << amplitude;
        EXPECT_LT(heard[100], 0.01f * amplitude) << "nothing far from the tone";
        BASS_StreamFree(channel);
        desktop.Stop();
    }
    BASS_Free();
}

TEST_F(Monitor, SilenceCarriesNoSoundAndHasAnEmptySpectrum) {
    const std::string beat = dir.File("beat.wav");
    ASSERT_TRUE(fixtures::WriteBeat(beat, 1.5));
    StartRecording();
    // Half a second of nothing played.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_FALSE(desktop.CarriesSound());
    Spectrum bins;
    bins.fill(-1.0f);
    ASSERT_TRUE(desktop.GetSpectrum(bins.data()));
    EXPECT_LT(*std::max_element(bins.begin(), bins.end()), 1e-4f);
    EXPECT_GE(*std::min_element(bins.begin(), bins.end()), 0.0f);

    // Another program plays a kick track: the monitor carries sound while it plays and
    // half a second after it ended no longer.
    ASSERT_EQ(std::system(("env -u PULSE_SERVER paplay " + beat + " &").c_str()), 0);
    ASSERT_TRUE(Eventually([&] { return desktop.CarriesSound(); }));
    // A kick just begun sits at the edge of the window, where the Hann window is near zero;
    // within its 150 ms it fills the low end.
    EXPECT_TRUE(Eventually([&] {
        return desktop.GetSpectrum(bins.data()) &&
               *std::max_element(bins.begin(), bins.begin() + 101) > 0.05f;
    }));
    EXPECT_TRUE(Eventually([&] { return !desktop.CarriesSound(); }));
}

TEST_F(Monitor, FollowsTheDefaultSinkWhenItChanges) {
    StartRecording();
    ASSERT_TRUE(Pactl("load-module module-null-sink sink_name=headphones"));
    ASSERT_TRUE(Pactl("set-default-sink headphones"));
    EXPECT_TRUE(Eventually([&] { return desktop.SourceName() == "headphones.monitor"; }))
        << desktop.SourceName();
    EXPECT_TRUE(Eventually([&] { return desktop.Recording(); }));
    // The sink we record goes away altogether: back to the default one.
    ASSERT_TRUE(Pactl("set-default-sink speakers"));
    EXPECT_TRUE(Eventually([&] { return desktop.SourceName() == "speakers.monitor"; }))
        << desktop.SourceName();
    ASSERT_TRUE(Pactl("set-default-sink headphones"));
    ASSERT_TRUE(Eventually([&] { return desktop.SourceName() == "headphones.monitor"; }));
    ASSERT_TRUE(Pactl("unload-module module-null-sink"));  // both null sinks go
    EXPECT_TRUE(Eventually([&] { return desktop.SourceName() != "headphones.monitor"; }));
    EXPECT_TRUE(desktop.Running()) << "a sink going away ends nothing";
    ASSERT_TRUE(Pactl("load-module module-null-sink sink_name=speakers"));
    ASSERT_TRUE(Pactl("set-default-sink speakers"));
    EXPECT_TRUE(Eventually([&] {
        return desktop.SourceName() == "speakers.monitor" && desktop.Recording();
    })) << desktop.SourceName();
}

TEST_F(Monitor, NoServerOrAHungOneIsReportedOnceAndLeavesNothingRunning) {
    SilentServer silent(dir.File("silent"));
    ASSERT_TRUE(silent.Listening);
    for (const std::string& server :
         {"unix:" + dir.File("no-such-socket"), "unix:" + silent.Path}) {
        EnvOverride override("PULSE_SERVER", server);
        testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(desktop.Start()) << server;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5))
            << "given up on within about two seconds";
        EXPECT_EQ(said, "veltra: listening needs a sound server, and none answered\n");
        EXPECT_FALSE(desktop.Running());
        Spectrum bins;
        bins.fill(-1.0f);
        EXPECT_FALSE(desktop.GetSpectrum(bins.data()));
        EXPECT_FALSE(desktop.CarriesSound());
    }
}
