/*
 * Checks MulDiv, a multiplication followed by a rounded division, against known results.
 */
#include "utils/muldiv.h"

#include <gtest/gtest.h>

TEST(MulDiv, RoundsToTheNearestInteger) {
    struct Case {
        int32_t Number, Numerator, Denominator, Result;
    };
    // Halves round away from zero: 3 * 1 / 2 gives 2, and -3 gives -2. A zero denominator gives
    // -1. The product 2000000000 * 3 needs more than 32 bits.
    const Case cases[] = {
        {6, 96, 72, 8},   {7, 96, 72, 9},
        {8, 96, 72, 11},  {10, 96, 72, 13},
        {15, 96, 72, 20}, {-8, 96, 72, -11},
        {3, 1, 2, 2},     {-3, 1, 2, -2},
        {5, 5, 0, -1},    {2000000000, 3, 4, 1500000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.Number, c.Numerator, c.Denominator), c.Result) << c.Number;
}
