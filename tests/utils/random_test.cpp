#include "utils/random.h"

#include <gtest/gtest.h>

#include <set>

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
