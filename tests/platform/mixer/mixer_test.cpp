// The default sink's mute switch against a private PulseAudio daemon (see
// tests/support/with-pulse), and against servers that are dead or never answer.
#include "platform/mixer/mixer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/env_override.h"
#include "tests/support/pactl.h"
#include "tests/support/silent_server.h"
#include "tests/support/tempdir.h"

TEST(Mixer, ReadingGivesWhatTheServerReports) {
    for (bool start : {false, true}) {
        ASSERT_TRUE(PactlSetMute(start));
        // Starts as the opposite of the expected state, so a read that returns true without
        // storing anything fails the next check.
        bool muted = !start;
        ASSERT_TRUE(mixer::ReadDefaultSinkMute(muted));
        EXPECT_EQ(muted, start);
        EXPECT_EQ(PactlSaysMuted(), std::optional<bool>(start));
    }
}

TEST(Mixer, WrittenStateIsReadBackAndSeenByTheServer) {
    ASSERT_TRUE(PactlSetMute(false));
    // From unmuted, this order covers a change and a repeat of the same state in both directions:
    // writing what is already set must succeed too.
    for (bool wanted : {true, true, false, false, true}) {
        ASSERT_TRUE(mixer::WriteDefaultSinkMute(wanted));
        bool muted = !wanted;
        ASSERT_TRUE(mixer::ReadDefaultSinkMute(muted));
        EXPECT_EQ(muted, wanted);
        EXPECT_EQ(PactlSaysMuted(), std::optional<bool>(wanted));
    }
}

TEST(Mixer, DeadServerCanNeitherBeReadNorWritten) {
    TempDir dir;
    ASSERT_TRUE(PactlSetMute(true));
    {
        // The inner block limits the override, so that the pactl check after it asks the real
        // server again.
        EnvOverride dead("PULSE_SERVER", "unix:" + dir.File("no-such-socket"));
        bool muted = false;
        EXPECT_FALSE(mixer::ReadDefaultSinkMute(muted));
        EXPECT_FALSE(muted) << "a failed read leaves the caller's value alone";
        // Asks for the opposite of the real sink's state, so a write that reached the real server
        // by mistake would show in the last check.
        EXPECT_FALSE(mixer::WriteDefaultSinkMute(false));
    }
    EXPECT_EQ(PactlSaysMuted(), std::optional<bool>(true)) << "the real sink was not touched";
}

TEST(Mixer, ServerThatNeverAnswersIsGivenUpOn) {
    TempDir dir;
    SilentServer silent(dir.File("silent"));
    ASSERT_TRUE(silent.Listening);
    ASSERT_TRUE(PactlSetMute(true));
    {
        EnvOverride hung("PULSE_SERVER", "unix:" + silent.Path);
        bool muted = false;
        // A call without a time limit of its own would hang the test here instead of failing it.
        EXPECT_FALSE(mixer::ReadDefaultSinkMute(muted));
        EXPECT_FALSE(muted);
        EXPECT_FALSE(mixer::WriteDefaultSinkMute(false));
    }
    EXPECT_EQ(PactlSaysMuted(), std::optional<bool>(true));
}
