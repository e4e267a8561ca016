/*
 * Checks ReadNumber, which gives a number only if the whole text is one and it fits, and an empty
 * optional otherwise. Whole numbers, given ranges and floats are tested in turn.
 */
#include "utils/number.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(ReadNumber, AWholeNumberIsTheWholeTextAndFits) {
    // Empty braces mean that no number is expected. One sign is allowed, blanks are not, and
    // leading zeros don't make a number octal: "007" is 7.
    const struct {
        const char* Text;
        std::optional<int> Expected;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"-7", -7},
        {"+3", 3},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", {}},  // one past the type
        {"-2147483649", {}},
        {"", {}},
        {"+", {}},
        {"-", {}},
        {"12abc", {}},
        {"12 ", {}},
        {" 12", {}},
        {"1.5", {}},
        {"0x10", {}},
        {"++1", {}},
        {"+-1", {}},
        {"1e3", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadNumber<int>(c.Text), c.Expected) << c.Text;
}

TEST(ReadNumber, TheRangeGivenIsKept) {
    // Both ends of the range belong to it, so 1 and 4 pass where 0 and 5 don't.
    EXPECT_EQ(ReadNumber<int>("1", 1, 4), 1);
    EXPECT_EQ(ReadNumber<int>("4", 1, 4), 4);
    EXPECT_EQ(ReadNumber<int>("0", 1, 4), std::nullopt);
    EXPECT_EQ(ReadNumber<int>("5", 1, 4), std::nullopt);
    // An unsigned type takes no minus sign, not even for zero's sake wrapped round.
    EXPECT_EQ(ReadNumber<uint64_t>("-1"), std::nullopt);
    // The largest value of the type is read, and one more is refused instead of wrapping round to
    // 0.
    EXPECT_EQ(ReadNumber<uint64_t>("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(ReadNumber<uint64_t>("18446744073709551616"), std::nullopt);
}

TEST(ReadNumber, AFloatMayHaveAFractionAndAnExponentButMustBeFinite) {
    // The fractions here have exact binary forms, so comparing with == is sound. "1e999" is
    // refused because it is too large for a double.
    const struct {
        const char* Text;
        std::optional<double> Expected;
    } cases[] = {
        {"1.5", 1.5}, {"-0.25", -0.25}, {"+2", 2.0}, {"1e3", 1000.0}, {".5", 0.5},
        {"3.", 3.0},  {"inf", {}},      {"nan", {}}, {"1e999", {}},   {"1.5s", {}},
        {"1,5", {}},  {"", {}},         {" 1", {}},  {"0x1p3", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadNumber<double>(c.Text), c.Expected) << c.Text;
    // With only a lower bound given, a value below it is still refused.
    EXPECT_EQ(ReadNumber<double>("-0.5", 0.0), std::nullopt);
}
