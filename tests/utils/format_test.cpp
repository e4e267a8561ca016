/*
 * Compares what Format makes of a pattern and its arguments with the exact text expected, then
 * checks what happens when arguments run out and when the result grows too long.
 */
#include "utils/format.h"

#include <gtest/gtest.h>

// The list does not own its arguments. The braces in the table below keep them alive as long as
// the table itself.
struct FormatCase {
    const char* Pattern;
    std::initializer_list<FormatArg> Args;
    const char* Expected;
};

TEST(Format, FollowsTheWindowsFormatterRules) {
    // A precision counts digits without the sign, so "%.2d" of -3 gives "-03", while a width
    // counts the sign too, so "%05d" of -42 gives "-0042". A single percent sign at the end
    // vanishes, and an unknown letter such as q prints itself.
    const FormatCase cases[] = {
        {"Veltra - FPS = %d", {60}, "Veltra - FPS = 60"},
        {"%.2d:%.2d", {5, 7}, "05:07"},
        {"%.2d", {123}, "123"},
        {"%.2d", {-3}, "-03"},
        {"%05d", {42}, "00042"},
        {"%05d", {-42}, "-0042"},
        {"%5d|", {42}, "   42|"},
        {"%-5d|", {42}, "42   |"},
        {"%-05d|", {42}, "42   |"},
        {"%d", {INT32_MIN}, "-2147483648"},
        {"%u", {-1}, "4294967295"},
        {"%x %X", {255, 255}, "ff FF"},
        {"%#x", {255}, "0xff"},
        {"%#x", {0}, "0"},
        {"%08x", {0xBEEF}, "0000beef"},
        {"%c%c", {'o', 'k'}, "ok"},
        {"[%s]", {"abc"}, "[abc]"},
        {"[%5s]", {"abc"}, "[  abc]"},
        {"[%-5s]", {"abc"}, "[abc  ]"},
        {"[%.2s]", {"abc"}, "[ab]"},
        {"Volume (%d%%)", {75}, "Volume (75%)"},
        {"Trace (%d)", {0}, "Trace (0)"},
        {"%ld %hd", {7, 8}, "7 8"},
        {"%.2d:%.2d / %.2d:%.2d (%.2d%%)", {1, 2, 3, 4, 5}, "01:02 / 03:04 (05%)"},
        {"no arguments", {}, "no arguments"},
        {"100%", {}, "100"},
        {"%q", {}, "q"},
    };
    for (const FormatCase& c : cases) EXPECT_EQ(Format(c.Pattern, c.Args), c.Expected) << c.Pattern;
}

TEST(Format, MissingArgumentsReadAsZero) {
    // A missing number reads as 0 and a missing string as a null one.
    EXPECT_EQ(Format("%d-%d", {1}), "1-0");
    EXPECT_EQ(Format("%s", {}), "(null)");
}

TEST(Format, OutputIsCutAt1024Characters) {
    // The limit holds wherever the length comes from: a long argument, a wide field or the
    // pattern's own text.
    std::string longText(3000, 'x');
    EXPECT_EQ(Format("%s", {longText}).size(), FormatMaxLength);
    EXPECT_EQ(Format("%2000d", {1}).size(), FormatMaxLength);
    EXPECT_EQ(Format(std::string(2000, 'a'), {}).size(), FormatMaxLength);
}
