/*
 * Checks when UpdateFrameRate recomputes FPS from the frames counted since LastTick, and how it
 * rounds. FPS, FrameCount and LastTick are globals, so the tests set them first; an FPS of -1
 * shows that no update took place.
 */
#include <gtest/gtest.h>

#include "shell/frame.h"
#include "shell/program.h"

namespace {
// Counts Frames frames, the last one Elapsed ms after the previous update.
void RunFrames(int frames, uint32_t start, uint32_t elapsed) {
    LastTick = start;
    FrameCount = 0;
    // One millisecond after the start is too early for an update, so these calls just count and
    // the last one decides.
    for (int i = 1; i < frames; ++i) UpdateFrameRate(start + 1);
    UpdateFrameRate(start + elapsed);
}
}  // namespace

TEST(FrameRate, RoundsHalvesToEvenAndUpdatesOnlyPastOneSecond) {
    struct Case {
        int Frames;
        uint32_t Elapsed;
        int32_t Expected;
    };
    const Case cases[] = {
        {3, 1200, 2},  // 2.5 goes to the even neighbour
        {7, 2000, 4},  // 3.5 too
        {61, 1016, 60},
        {100, 1001, 100},
    };
    for (const Case& c : cases) {
        FPS = -1;
        RunFrames(c.Frames, 5000, c.Elapsed);
        EXPECT_EQ(FPS, c.Expected) << c.Frames << " frames over " << c.Elapsed << " ms";
        EXPECT_EQ(FrameCount, 0);
        EXPECT_EQ(LastTick, 5000 + c.Elapsed);
    }
}

TEST(FrameRate, ExactlyOneSecondDoesNotUpdate) {
    FPS = -1;
    RunFrames(60, 5000, 1000);
    EXPECT_EQ(FPS, -1);
    EXPECT_EQ(FrameCount, 60);
    EXPECT_EQ(LastTick, 5000u);
}

TEST(FrameRate, TheTickCounterWrapDoesNoHarm) {
    FPS = -1;
    // The counter ends at 1244, yet unsigned subtraction still gives 1500 ms: 30 frames in 1.5 s
    // are 20 per second.
    RunFrames(30, 0xFFFFFF00u, 1500);  // now has wrapped past zero
    EXPECT_EQ(FPS, 20);
}

TEST(FrameRate, TheFirstFrameUpdatesBecauseTheLastTickStartsAtZero) {
    FPS = -1;
    LastTick = 0;
    FrameCount = 0;
    // One frame over 3600000 ms rounds to 0.
    UpdateFrameRate(3600000);
    EXPECT_EQ(FPS, 0);
}
