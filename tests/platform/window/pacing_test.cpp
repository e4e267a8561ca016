// The pacer against made-up swap times: which drivers get their frames paced, and when
// the next frame is due.
#include "platform/window/pacing.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using window::SwapPacer;
using Clock = SwapPacer::Clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// The hour keeps At(0) apart from a default-constructed time point, and leaves room for times
// before 0. The cast cuts the value to the clock's own tick, which is why comparisons below allow
// 1e-3 ms.
Clock::time_point At(double milliseconds) {
    return Clock::time_point{} + std::chrono::hours(1) +
           std::chrono::duration_cast<Clock::duration>(Milliseconds(milliseconds));
}

// The inverse of At, up to the tick lost in its cast.
double MillisecondsOf(Clock::time_point when) { return Milliseconds(when - At(0)).count(); }

// Swaps every `every` ms, count of them, from time 0; returns the time of the last.
double SwapEvery(SwapPacer& pacer, double every, int count, int refreshHz, double from = 0) {
    // The loop steps `now` once past the last swap, so the return takes that step back: 40 swaps 5
    // ms apart fall at 0 to 195 and give 195, not 200.
    double now = from;
    for (int i = 0; i < count; ++i, now += every) pacer.Swapped(At(now), refreshHz);
    return now - every;
}

// One row of the table below. `periodMs` is read only when `paced` is true, so the unpaced rows
// leave it 0.
struct Driver {
    const char* what;
    double swapEveryMs;
    int refreshHz;
    bool paced;
    double periodMs;  // between frames once paced
};

class Drivers : public ::testing::TestWithParam<Driver> {};

TEST_P(Drivers, OnlySwapsFasterThanTheRefreshArePacedToIt) {
    const Driver& driver = GetParam();
    SwapPacer pacer;
    pacer.Enable(true);
    const double last = SwapEvery(pacer, driver.swapEveryMs, 40, driver.refreshHz);
    EXPECT_EQ(pacer.Pacing(), driver.paced);
    if (!driver.paced) return;
    // The next frame is due a period after the one before, not a period after its swap.
    const double due = MillisecondsOf(pacer.NextFrame());
    // With 5 ms swaps at 60 Hz the last swap is at 195, so the due time must lie after 195 and no
    // later than about 211.67.
    EXPECT_GT(due, last);
    EXPECT_LE(due, last + driver.periodMs + 1e-3);
    // Waiting for each frame, then drawing for 4 ms: the frames come once a period.
    double frame = due;
    for (int i = 0; i < 10; ++i) {
        // At 60 Hz a swap 4 ms into the frame leaves about 12.67 ms to wait. A pacer counting from
        // the swap would drift by 4 ms a round and fail here.
        pacer.Swapped(At(frame + 4), driver.refreshHz);
        EXPECT_NEAR(MillisecondsOf(pacer.NextFrame()), frame + driver.periodMs, 1e-3);
        frame = MillisecondsOf(pacer.NextFrame());
    }
}

// A refresh rate of 0 is expected to be paced as 60 Hz. The two synchronised rows swap exactly
// once a period, which must not count as faster than the refresh.
INSTANTIATE_TEST_SUITE_P(
    Swaps, Drivers,
    ::testing::Values(Driver{"software renderer", 5.0, 60, true, 1000.0 / 60},
                      Driver{"no refresh told", 7.0, 0, true, 1000.0 / 60},
                      Driver{"a 75 Hz display", 4.0, 75, true, 1000.0 / 75},
                      Driver{"vertical synchronisation", 1000.0 / 60, 60, false, 0},
                      Driver{"a 144 Hz display with vsync", 1000.0 / 144, 144, false, 0},
                      Driver{"drawing slower than the refresh", 30.0, 60, false, 0}),
    [](const auto& info) {
        // GoogleTest takes letters, digits and underscores in these names, so "a 75 Hz display"
        // becomes "a_75_Hz_display". Names must also stay distinct after the replacement.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

TEST(SwapPacer, OffItNeverPaces) {
    SwapPacer pacer;
    SwapEvery(pacer, 2.0, 60, 60);
    EXPECT_FALSE(pacer.Pacing());
    pacer.Enable(true);
    pacer.Enable(false);
    // Starting at 200 keeps time running forwards, since the first run ended at 118.
    SwapEvery(pacer, 2.0, 60, 60, 200);
    EXPECT_FALSE(pacer.Pacing());
}

TEST(SwapPacer, InputMakesTheNextFrameDueAtOnce) {
    SwapPacer pacer;
    pacer.Enable(true);
    const double last = SwapEvery(pacer, 5.0, 40, 60);
    ASSERT_TRUE(pacer.Pacing());
    // The last swap is at 195, so this asks for a frame at 197, ahead of the paced time. The
    // second call, at 200, must not push it back: hurrying moves the due time earlier, not later.
    pacer.Hurry(At(last + 2));
    EXPECT_NEAR(MillisecondsOf(pacer.NextFrame()), last + 2, 1e-3);
    // A frame already due stays due.
    pacer.Hurry(At(last + 5));
    EXPECT_NEAR(MillisecondsOf(pacer.NextFrame()), last + 2, 1e-3);
}

TEST(SwapPacer, AFrameLaterThanAPeriodMakesTheNextOneDueAtOnce) {
    SwapPacer pacer;
    pacer.Enable(true);
    SwapEvery(pacer, 5.0, 40, 60);
    ASSERT_TRUE(pacer.Pacing());
    const double due = MillisecondsOf(pacer.NextFrame());
    // 40 ms is more than two periods at 60 Hz. The missed frames are not made up: the schedule
    // starts again from this swap instead of giving a time already past.
    pacer.Swapped(At(due + 40), 60);
    EXPECT_NEAR(MillisecondsOf(pacer.NextFrame()), due + 40, 1e-3);
}

TEST(SwapPacer, SlowFirstFramesOfABusyMachineDoNotHideADriverThatDoesNotWait) {
    SwapPacer pacer;
    pacer.Enable(true);
    const double slow = SwapEvery(pacer, 40.0, 30, 60);
    EXPECT_FALSE(pacer.Pacing());
    // The slow run ends at 1160, and starting 5 ms after it makes even the first interval of this
    // run a fast one.
    SwapEvery(pacer, 5.0, 30, 60, slow + 5.0);
    EXPECT_TRUE(pacer.Pacing()) << "judged again once the swaps came fast";
}

TEST(SwapPacer, ANewContextIsJudgedAnew) {
    SwapPacer pacer;
    pacer.Enable(true);
    const double last = SwapEvery(pacer, 5.0, 40, 60);
    ASSERT_TRUE(pacer.Pacing());
    pacer.Restart();
    EXPECT_FALSE(pacer.Pacing()) << "until the new context's swaps are judged";
    SwapEvery(pacer, 1000.0 / 60, 40, 60, last + 100);
    EXPECT_FALSE(pacer.Pacing()) << "the new context waits for the display itself";
}

}  // namespace
