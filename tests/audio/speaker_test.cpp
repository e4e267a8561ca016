// The speaker mute operations against a private PulseAudio daemon whose default
// sink is the null sink "speakers" (tests/support/with-pulse).
#include "audio/speaker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "settings/commons.h"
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

TEST(Speaker, WithNoServerTheSwitchReadsMutedAndNothingIsWritten) {
    ASSERT_TRUE(PactlSetMute(false));
    setenv("PULSE_SERVER", "unix:/nonexistent/veltra/pulse/native", 1);
    bool read = GetSpeakerMute();
    SetSpeakerMute(true);
    unsetenv("PULSE_SERVER");
    EXPECT_TRUE(read);
    EXPECT_EQ(PactlSaysMuted(), std::optional<bool>(false));
}
