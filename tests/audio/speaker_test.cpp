// The speaker mute operations against a private PulseAudio daemon whose default
// sink is the null sink "speakers" (tests/support/with-pulse).
#include "audio/speaker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/env_override.h"
#include "tests/support/pactl.h"

TEST(Speaker, GetReadsTheSystemSwitch) {
    for (bool muted : {true, false, true}) {
        ASSERT_TRUE(PactlSetMute(muted));
        EXPECT_EQ(GetSpeakerMute(), muted);
    }
}

TEST(Speaker, SetWritesTheSystemSwitch) {
    for (bool muted : {true, false, false, true}) {
        SetSpeakerMute(muted);
        EXPECT_EQ(PactlSaysMuted(), std::optional<bool>(muted));
    }
}

// Start-up saves the switch, each click flips the program's copy and writes it,
// and the end of the run puts the saved state back.
TEST(Speaker, ClicksToggleAndTheEndOfTheRunRestoresTheStartState) {
    for (bool start : {false, true}) {
        ASSERT_TRUE(PactlSetMute(start));
        SaveSpeakerMute();
        EXPECT_EQ(SavedSpeakerMute, start);
        EXPECT_EQ(SpeakerMuted, start);
        for (int click = 1; click <= 3; ++click) {
            ToggleSpeakerMute();
            const bool flipped = click % 2 == 1 ? !start : start;
            EXPECT_EQ(SpeakerMuted, flipped);
            EXPECT_EQ(PactlSaysMuted(), std::optional<bool>(flipped));
        }
        RestoreSpeakerMute();
        EXPECT_EQ(PactlSaysMuted(), std::optional<bool>(start));
        EXPECT_EQ(SavedSpeakerMute, start);
    }
}

namespace {

// A second output that becomes the default during the run, as headphones do.
class PluggedHeadphones : public ::testing::Test {
protected:
    static void Unplug() {
        std::system(
            "env -u PULSE_SERVER pactl list short modules | awk '/sink_name=headphones/ "
            "{print $1}' | xargs -r -n1 env -u PULSE_SERVER pactl unload-module");
    }
    void SetUp() override {
        ASSERT_TRUE(Pactl("set-sink-mute speakers 0"));
        ASSERT_TRUE(Pactl("load-module module-null-sink sink_name=headphones"));
        ASSERT_TRUE(Pactl("set-sink-mute headphones 0"));
    }
    void TearDown() override {
        Pactl("set-default-sink speakers");
        Unplug();
    }
};

}  // namespace

TEST_F(PluggedHeadphones, TheSinkReadAtStartUpIsTheOneRestoredAndEverySinkTheButtonMuted) {
    SaveSpeakerMute();
    ASSERT_FALSE(SavedSpeakerMute);
    SetSpeakerMute(true);  // a click mutes the speakers
    ASSERT_EQ(PactlSaysMuted("speakers"), std::optional<bool>(true));

    ASSERT_TRUE(Pactl("set-default-sink headphones"));
    SetSpeakerMute(false);  // the button now acts on the headphones
    SetSpeakerMute(true);
    EXPECT_EQ(PactlSaysMuted("headphones"), std::optional<bool>(true));
    EXPECT_EQ(PactlSaysMuted("speakers"), std::optional<bool>(true))
        << "left as the first click set it";

    RestoreSpeakerMute();
    EXPECT_EQ(PactlSaysMuted("speakers"), std::optional<bool>(false))
        << "the sink read at start-up";
    EXPECT_EQ(PactlSaysMuted("headphones"), std::optional<bool>(false)) << "muted by the button";
}

TEST_F(PluggedHeadphones, ASinkGoneByTheEndIsLeftAloneAndTheOthersRestored) {
    ASSERT_TRUE(Pactl("set-default-sink headphones"));
    SaveSpeakerMute();
    SetSpeakerMute(true);
    ASSERT_TRUE(Pactl("set-default-sink speakers"));
    SetSpeakerMute(true);
    Unplug();
    ASSERT_EQ(PactlSaysMuted("headphones"), std::nullopt);
    RestoreSpeakerMute();
    EXPECT_EQ(PactlSaysMuted("speakers"), std::optional<bool>(false));
}

TEST(Speaker, AStartUpReadThatFailedRestoresNothingAtTheEnd) {
    ASSERT_TRUE(PactlSetMute(false));
    // The server does not answer at start-up...
    {
        EnvOverride dead("PULSE_SERVER", "unix:/nonexistent/veltra/pulse/native");
        SaveSpeakerMute();
    }
    EXPECT_TRUE(SavedSpeakerMute) << "an unreadable switch counts as muted";
    // ...and answers normally from then on: the end of the run must not mute it.
    RestoreSpeakerMute();
    EXPECT_EQ(PactlSaysMuted(), std::optional<bool>(false));
}

TEST(Speaker, AfterAFailedStartUpReadASinkTheButtonChangedIsStillRestored) {
    ASSERT_TRUE(PactlSetMute(false));
    {
        EnvOverride dead("PULSE_SERVER", "unix:/nonexistent/veltra/pulse/native");
        SaveSpeakerMute();
    }
    SetSpeakerMute(true);
    ASSERT_EQ(PactlSaysMuted(), std::optional<bool>(true));
    RestoreSpeakerMute();
    EXPECT_EQ(PactlSaysMuted(), std::optional<bool>(false));
}

TEST(Speaker, WithNoServerTheSwitchReadsMutedAndNothingIsWritten) {
    ASSERT_TRUE(PactlSetMute(false));
    bool read = false;
    {
        EnvOverride dead("PULSE_SERVER", "unix:/nonexistent/veltra/pulse/native");
        read = GetSpeakerMute();
        SetSpeakerMute(true);
    }
    EXPECT_TRUE(read);
    EXPECT_EQ(PactlSaysMuted(), std::optional<bool>(false));
}
