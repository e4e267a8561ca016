/*
 * Pins down the generator's range, its repeatability under a seed, and how reseeding from the
 * counter gives way to a fixed seed. The tests draw from one shared generator, so each sets the
 * state it needs before drawing. The last test has to try its plain reseeds before it fixes a
 * seed.
 */
#include "utils/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

TEST(Random, StaysInItsRangeAndCoversIt) {
    Randomize(12345);
    std::set<int> seen;
    for (int i = 0; i < 10000; ++i) {
        int value = Random(16);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 16);
        seen.insert(value);
        double real = RandomReal();
        ASSERT_GE(real, 0.0);
        ASSERT_LT(real, 1.0);
    }
    // Each value is expected about 625 times in 10000 draws, so a missing one points to a wrong
    // range, not bad luck.
    EXPECT_EQ(seen.size(), 16u);
    EXPECT_EQ(Random(0), 0);
    EXPECT_EQ(Random(-3), 0);
}

TEST(Random, TheSameSeedGivesTheSameSequence) {
    Randomize(99);
    int a[5];
    for (int& v : a) v = Random(1000000);
    Randomize(99);
    for (int v : a) EXPECT_EQ(Random(1000000), v);
}

// One case, since a fixed seed stays fixed for the rest of the process.
TEST(Random, ReseedsFollowTheCounterUntilASeedIsFixed) {
    ReseedFromCounter();
    // A range of 2^30 values makes a chance match between two different seeds very unlikely.
    const int first = Random(1 << 30);
    ReseedFromCounter();
    EXPECT_NE(Random(1 << 30), first) << "the counter moved on between the two reseeds";

    auto drawWithReseeds = [] {
        std::vector<int> drawn;
        for (int i = 0; i < 6; ++i) {
            ReseedFromCounter();
            drawn.push_back(Random(1 << 30));
        }
        return drawn;
    };
    FixSeed(7);
    const std::vector<int> once = drawWithReseeds();
    FixSeed(7);
    EXPECT_EQ(drawWithReseeds(), once);
    // The reseeds leave the sequence alone: it is the seed's own sequence.
    Randomize(7);
    for (int value : once) EXPECT_EQ(Random(1 << 30), value);
    FixSeed(8);
    EXPECT_NE(drawWithReseeds(), once);
}
