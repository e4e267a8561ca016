/*
 * Checks the conversions between UTF-8 and Windows-1252 with tables of byte strings. The first
 * test covers the strict decoder that the validity check must agree with, on both sides of each
 * limit. The other two cover the code page: text that survives the trip both ways, then text that
 * loses characters or is broken and gets question marks.
 */
#include "utils/cp1252.h"

#include <gtest/gtest.h>

#include <string>

TEST(Utf8, StrictSequencesDecodeAndBrokenOnesDoNot) {
    // Code is the character number put together from the payload bits: E2 82 AC carries 2, 02 and
    // 2C, and 0x2000 + 0x80 + 0x2C gives 0x20AC.
    const struct {
        const char* Bytes;
        size_t Length;  // 0: no strict sequence starts here
        uint32_t Code;
        const char* Why;
    } cases[] = {
        {"A", 1, 0x41, "ASCII"},
        {"\xC3\xA4", 2, 0xE4, "two bytes"},
        {"\xE2\x82\xAC", 3, 0x20AC, "three bytes"},
        {"\xF0\x9F\x8E\xB5", 4, 0x1F3B5, "four bytes"},
        {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF, "the last character"},
        {"\xED\x9F\xBF", 3, 0xD7FF, "just below the surrogates"},
        {"\xEE\x80\x80", 3, 0xE000, "just above the surrogates"},
        {"\xC0\x80", 0, 0, "overlong NUL"},
        {"\xC1\xBF", 0, 0, "overlong two bytes"},
        {"\xE0\x80\xAF", 0, 0, "overlong slash in three bytes"},
        {"\xF0\x8F\xBF\xBF", 0, 0, "overlong in four bytes"},
        {"\xED\xA0\x80", 0, 0, "high surrogate"},
        {"\xED\xBF\xBF", 0, 0, "low surrogate"},
        {"\xF4\x90\x80\x80", 0, 0, "past U+10FFFF"},
        {"\xF5\x80\x80\x80", 0, 0, "lead past U+10FFFF"},
        {"\xFF", 0, 0, "never a lead"},
        {"\x80", 0, 0, "stray continuation"},
        {"\xC3", 0, 0, "cut short after the lead"},
        {"\xE2\x82", 0, 0, "cut short in three bytes"},
        {"\xF0\x9F\x8E", 0, 0, "cut short in four bytes"},
        {"\xC3\x41", 0, 0, "continuation missing"},
    };
    for (const auto& c : cases) {
        uint32_t code = 0;
        EXPECT_EQ(DecodeUtf8(c.Bytes, 0, code), c.Length) << c.Why;
        // For a broken sequence just the returned length of 0 is checked; what code holds then is
        // left open.
        if (c.Length > 0) {
            EXPECT_EQ(code, c.Code) << c.Why;
        }
        EXPECT_EQ(IsValidUtf8(c.Bytes), c.Length > 0) << c.Why;
        // A broken sequence spoils the text around it too.
        EXPECT_EQ(IsValidUtf8(std::string("ok ") + c.Bytes + " ok"), c.Length > 0) << c.Why;
    }
    EXPECT_TRUE(IsValidUtf8(""));
    // The explicit length keeps the NUL and the b in the string, since a bare literal would end
    // after the a. A NUL byte is valid text, unlike its overlong form C0 80 above.
    EXPECT_TRUE(IsValidUtf8(std::string("a\0b", 3)));
}

// Each row must convert in both directions. The five bytes without a character of their own become
// the control characters of the same number, 0x81 turning into U+0081, or C2 81, so no byte is
// lost on the way back.
TEST(Cp1252, EightBitTextBecomesUtf8AndBack) {
    const struct {
        std::string Cp1252;
        std::string Utf8;
    } cases[] = {
        {"plain", "plain"},
        {"\x80", "\xE2\x82\xAC"},                                              // euro sign
        {"caf\xE9", "caf\xC3\xA9"},                                            // Latin-1 part
        {"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},                  // curly quotes
        {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},  // undefined five
        {"\xFF", "\xC3\xBF"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1252ToUtf8(c.Cp1252), c.Utf8) << c.Cp1252;
        EXPECT_TRUE(IsValidUtf8(Cp1252ToUtf8(c.Cp1252))) << c.Cp1252;
        EXPECT_EQ(Utf8ToCp1252(c.Utf8), c.Cp1252) << c.Utf8;
    }
}

// A well-formed character outside the code page costs one question mark whatever its length, so F0
// 9F 8E B5 gives one. Broken input costs one for each byte, so the surrogate ED A0 80 gives three.
TEST(Cp1252, Utf8TextBecomesWindows1252WithAQuestionMarkForTheRest) {
    struct Case {
        std::string Utf8;
        std::string Expected;
    };
    const Case cases[] = {
        {"Song", "Song"},
        {"Caf\xc3\xa9", "Caf\xe9"},          // Latin-1
        {"\xe2\x82\xac 5", "\x80 5"},        // the euro sign
        {"\xe2\x80\x94", "\x97"},            // an em dash
        {"\xe6\x97\xa5\xe6\x9c\xac", "??"},  // not in the code page
        {"\xf0\x9f\x8e\xb5!", "?!"},         // four bytes, one character
        {"Caf\xe9", "Caf?"},                 // Latin-1 bytes are no UTF-8
        {"\xc0\xaf", "??"},                  // an overlong form
        {"\xed\xa0\x80", "???"},             // a surrogate
        {"\xe2\x82", "??"},                  // cut short
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToCp1252(c.Utf8), c.Expected) << c.Utf8;
}
