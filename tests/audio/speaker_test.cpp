// The speaker mute operations against a private PulseAudio daemon whose default
// sink is the null sink "speakers" (tests/support/with-pulse).
#include "audio/speaker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "settings/commons.h"

namespace {

std::optional<bool> PactlSaysMuted() {
    FILE* pipe = popen("env -u PULSE_SERVER pactl get-sink-mute @DEFAULT_SINK@ 2>/dev/null", "r");
    if (!pipe) return std::nullopt;
    char line[128] = {};
    std::string text = fgets(line, sizeof line, pipe) ? line : "";
    pclose(pipe);
    if (text.rfind("Mute: yes", 0) == 0) return true;
    if (text.rfind("Mute: no", 0) == 0) return false;
    return std::nullopt;
}

void PactlSetMute(bool muted) {
    std::string command = std::string("env -u PULSE_SERVER pactl set-sink-mute @DEFAULT_SINK@ ") +
                          (muted ? "1" : "0");
    ASSERT_EQ(std::system(command.c_str()), 0);
}

}  // namespace

TEST(Speaker, GetReadsTheSystemSwitch) {
    for (bool muted : {true, false, true}) {
        PactlSetMute(muted);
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
        PactlSetMute(start);
        SavedSpeakerMute = GetSpeakerMute();
        SpeakerMuted = SavedSpeakerMute;
        EXPECT_EQ(SpeakerMuted, start);
        for (int click = 1; click <= 3; ++click) {
            SpeakerMuted = !SpeakerMuted;
            SetSpeakerMute(SpeakerMuted);
            EXPECT_EQ(PactlSaysMuted(), std::optional<bool>(click % 2 == 1 ? !start : start));
        }
        SetSpeakerMute(SavedSpeakerMute);
        EXPECT_EQ(PactlSaysMuted(), std::optional<bool>(start));
    }
}

TEST(Speaker, WithNoServerTheSwitchReadsMutedAndNothingIsWritten) {
    PactlSetMute(false);
    setenv("PULSE_SERVER", "unix:/nonexistent/veltra/pulse/native", 1);
    bool read = GetSpeakerMute();
    SetSpeakerMute(true);
    unsetenv("PULSE_SERVER");
    EXPECT_TRUE(read);
    EXPECT_EQ(PactlSaysMuted(), std::optional<bool>(false));
}
