/*
 * Checks trimming by a blank set or a predicate, and case handling that touches ASCII letters
 * alone. Most cases sit in tables whose loops print the inputs, so a failure names its row.
 */
#include "utils/text.h"

#include <gtest/gtest.h>

TEST(Trim, TakesTheBlanksFromBothEndsOnly) {
    const struct {
        const char* Text;
        const char* Blanks;
        const char* Expected;
    } cases[] = {
        {"  a b  ", " \t", "a b"},
        {"\ta\t", " \t", "a"},
        {"", " \t", ""},
        {"   ", " \t", ""},
        {"a", " \t", "a"},
        {"\r\na\r\n", " \t\r\n", "a"},
        {"\r\na\r\n", " \t", "\r\na\r\n"},
        {"xxaxx", "x", "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(Trim(c.Text, c.Blanks), c.Expected) << c.Text;
    // The literal is split because a hex escape takes every hex digit after it: "\x01a" would be
    // one character. The c >= 0 test keeps bytes from 0x80 up where char is signed.
    EXPECT_EQ(TrimIf(" \x01"
                     "a b\x1F ",
                     [](char c) { return c >= 0 && c <= ' '; }),
              "a b");
}

TEST(AsciiCase, OnlyAsciiLettersChangeCase) {
    // The four symbols are the direct neighbours of A-Z and a-z, so an off-by-one range check
    // shows up here.
    EXPECT_EQ(AsciiLower("MiXeD 09 @[`{"), "mixed 09 @[`{");
    // Bytes of UTF-8 and of Windows-1252 text keep their value whatever the locale.
    EXPECT_EQ(AsciiLower("\xC3\x84\xC0\xDE"), "\xC3\x84\xC0\xDE");
    EXPECT_EQ(AsciiUpper('z'), 'Z');
    EXPECT_EQ(AsciiUpper('\xE4'), '\xE4');
    EXPECT_EQ(AsciiLower('@'), '@');
    EXPECT_EQ(AsciiLower('['), '[');
}

TEST(AsciiCase, ComparesAndMatchesPrefixesWithoutCase) {
    const struct {
        const char* A;
        const char* B;
        bool Equal;
        bool Starts;  // A starts with B
    } cases[] = {
        {"Volume", "VOLUME", true, true},
        {"Volume", "Vol", false, true},
        {"Vol", "Volume", false, false},
        {"", "", true, true},
        {"file:///a", "FILE://", false, true},
        {"\xC4", "\xE4", false, false},
        {"a", "b", false, false},
        {"[", "{", false, false},
    };
    // The pairs C4/E4 and [/{ differ just in bit 0x20, as letter cases do, so a comparison that
    // merely masks that bit fails.
    for (const auto& c : cases) {
        EXPECT_EQ(EqualsNoCase(c.A, c.B), c.Equal) << c.A << " / " << c.B;
        EXPECT_EQ(StartsWithNoCase(c.A, c.B), c.Starts) << c.A << " / " << c.B;
    }
}
