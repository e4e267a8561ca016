// The overlay's rules that need no drawing: line splitting and centring, the
// ticker, the clock text, the time text, button looks, the help-line split and the
// title's fade and fitting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "overlay/drawmsg.h"
#include "overlay/glfont.h"
#include "overlay/panelhelp.h"
#include "overlay/panelnavigate.h"
#include "overlay/titlemsg.h"

namespace {

std::vector<std::string> Split(const std::string& text) {
    // The size is passed along, so a zero byte inside the text reaches SplitLines and is not cut
    // off on the way.
    return SplitLines(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

using Lines = std::vector<std::string>;

// Steps the ticker until its state changes and returns the frames taken.
int FramesUntilStateChanges(TMsgDesc& desc) {
    // The state is remembered before the first step, so the step that changes it is counted too.
    const uint8_t state = desc.State;
    int frames = 0;
    // The limit ends the loop if the ticker never leaves its state; the test then fails on the
    // count and doesn't hang.
    while (desc.State == state && frames < 100000) {
        StepTicker(desc);
        ++frames;
    }
    return frames;
}

// Steps while Alpha is still fading (Counter stays 0) and returns the frames taken.
int FadeFrames(TMsgDesc& desc) {
    int frames = 0;
    // Ends with the step that makes Counter 1, so one counted frame is already used up on return.
    // Callers add 1 to the next count for it.
    while (desc.Counter == 0 && frames < 100000) {
        StepTicker(desc);
        ++frames;
    }
    return frames - 1;  // the last step was the first counted frame
}

}  // namespace

TEST(Lines, EveryKindOfLineEndEndsOneLine) {
    struct Case {
        std::string Text;
        Lines Expected;
    };
    // A carriage return with a line feed after it is one end, but the reverse order is two and
    // leaves an empty line between. An end after the last line adds no further line, and a zero
    // byte ends the text.
    const Case cases[] = {
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\rtwo", {"one", "two"}},
        {"one\ntwo", {"one", "two"}},
        {"one\n\rtwo", {"one", "", "two"}},
        {"one\r\n\r\ntwo", {"one", "", "two"}},
        {"no final line end", {"no final line end"}},
        {"", {}},
        {"\r\n", {""}},
        {std::string("stop\0here", 9), {"stop"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Split(c.Text), c.Expected) << c.Text;
}

TEST(Lines, ShorterLinesAreCentredWithSpaces) {
    Lines lines = {"abc", "0123456789"};
    EXPECT_EQ(CentreLines(lines), 10);
    // The blanks on the left fit width / 2 - length / 2 in whole numbers: 10 / 2 - 3 / 2 = 4 here,
    // and 11 / 2 - 4 / 2 = 3 below. Halving the 7 spare blanks would give 3 both times.
    EXPECT_EQ(lines[0], "    abc   ");
    EXPECT_EQ(lines[1], "0123456789");

    lines = {"abcd", "0123456789a"};
    EXPECT_EQ(CentreLines(lines), 11);
    EXPECT_EQ(lines[0], "   abcd    ");
}

TEST(Lines, LinesOfEqualLengthStayUnchanged) {
    Lines lines = {"abc", "def", "ghi"};
    EXPECT_EQ(CentreLines(lines), 3);
    EXPECT_EQ(lines, (Lines{"abc", "def", "ghi"}));
    Lines none;
    // With no lines there is no longest one, and the width is 0.
    EXPECT_EQ(CentreLines(none), 0);
}

TEST(Ticker, RunsDarkFadesInHoldsFadesOutAndPauses) {
    TMsgDesc desc;
    desc.Lines = {"first", "second", "third"};
    // State 0 occurs only at the start: later lines go from state 2 straight back to state 1.
    EXPECT_EQ(FramesUntilStateChanges(desc), 500) << "the first wait";
    EXPECT_EQ(desc.State, 1);
    EXPECT_EQ(desc.Alpha, 0.0f);

    // 0.01 steps stored as 32-bit floats end the fade in at 1.0099994 after 101 frames.
    EXPECT_EQ(FadeFrames(desc), 101);
    EXPECT_GE(desc.Alpha, 1.0f);
    // FadeFrames has already taken the first held frame, so 199 steps remain and the 1 makes up
    // the 200.
    EXPECT_EQ(FramesUntilStateChanges(desc) + 1, 200) << "held frames";
    EXPECT_EQ(desc.State, 2);
    EXPECT_EQ(desc.Index, 0);

    // ...and the fade out just below 0 after 102 frames.
    EXPECT_EQ(FadeFrames(desc), 102);
    EXPECT_LE(desc.Alpha, 0.0f);
    EXPECT_EQ(FramesUntilStateChanges(desc) + 1, 400) << "dark frames before the next line";
    EXPECT_EQ(desc.State, 1);
    EXPECT_EQ(desc.Index, 1);
    // Counter is back at 0, which FadeFrames needs to recognise the next fade. After the first
    // wait one line takes 101 + 200 + 102 + 400 = 803 frames.
    EXPECT_EQ(desc.Counter, 0);
}

TEST(Ticker, WrapsToTheFirstLineAfterTheLast) {
    // A single line has to follow itself, as 1 % 1 is 0. With three lines the index goes 1, 2 and
    // then 0.
    for (size_t count : {1u, 3u}) {
        TMsgDesc desc;
        desc.Lines.assign(count, "line");
        // Gets past the first wait, so that each round of the loop starts at a fade in.
        FramesUntilStateChanges(desc);
        for (size_t shown = 1; shown <= count; ++shown) {
            FramesUntilStateChanges(desc);  // fade in and hold
            FramesUntilStateChanges(desc);  // fade out and pause
            EXPECT_EQ(desc.Index, static_cast<int32_t>(shown % count)) << count;
        }
    }
}

TEST(Clock, SeparatorsAreColonsInEvenSecondsAndMiddleDotsInOdd) {
    // Second 7 is odd and gives middle dots, second 8 below gives colons. Each field is filled to
    // two digits.
    EXPECT_EQ(ClockText({9, 5, 7}),
              "09\xB7"
              "05\xB7"
              "07");
    EXPECT_EQ(ClockText({9, 5, 8}), "09:05:08");
    EXPECT_EQ(ClockText({0, 0, 0}), "00:00:00");
    EXPECT_EQ(ClockText({23, 59, 59}),
              "23\xB7"
              "59\xB7"
              "59");
}

TEST(PositionText, ShowsMinutesSecondsAndPercent) {
    struct Case {
        int64_t Position;
        int64_t Length;
        TPlayState State;
        bool EnableSound;
        std::string Text;
        float Fraction;
    };
    // Percentages are cut, not rounded: 83 / 245 is 33.9 and shows 33. 0.29 has no exact binary
    // form and lies just below, so 29 of 100 shows 28. A length of 0 gives 0 and is not divided
    // by. When stopped or without sound the position counts as 0 but the length is still shown.
    // 4000000000 seconds don't fit in 32 signed bits, so the minutes need 64-bit arithmetic.
    const Case cases[] = {
        {83, 245, psPlaying, true, "01:23 / 04:05 (33%)", 83.0f / 245.0f},
        {29, 100, psPlaying, true, "00:29 / 01:40 (28%)", 0.29f},
        {100, 100, psPaused, true, "01:40 / 01:40 (100%)", 1.0f},
        {83, 245, psStopped, true, "00:00 / 04:05 (00%)", 0.0f},
        {83, 245, psPlaying, false, "00:00 / 04:05 (00%)", 0.0f},
        {0, 0, psNone, true, "00:00 / 00:00 (00%)", 0.0f},
        {5, 0, psPlaying, true, "00:05 / 00:00 (00%)", 0.0f},
        {6000, 7200, psPlaying, true, "100:00 / 120:00 (83%)", 6000.0f / 7200.0f},
        // A position past the length fills the trough and no more.
        {130, 100, psPlaying, true, "02:10 / 01:40 (100%)", 1.0f},
        {4000000000, 60, psPaused, true, "66666666:40 / 01:00 (100%)", 1.0f},
    };
    for (const Case& c : cases) {
        TPositionDisplay display = PositionDisplay(c.Position, c.Length, c.State, c.EnableSound);
        EXPECT_EQ(display.Text, c.Text);
        EXPECT_FLOAT_EQ(display.Fraction, c.Fraction) << c.Text;
    }
}

TEST(Buttons, ActiveLookWinsOverHoverAndNeedsTheButtonsOwnState) {
    struct Case {
        TPlayState State;
        TPlayState Own;
        bool Hovered;
        // 0 is the active look, 1 the hovered and 2 the plain one. The state is compared before
        // the hover, so a hovered active button keeps 0.
        int Look;
    };
    // A stalled or empty player matches none of the buttons' own states, so they show as plain or
    // hovered.
    const Case cases[] = {
        {psPlaying, psPlaying, false, 0}, {psPlaying, psPlaying, true, 0},
        {psPlaying, psPaused, true, 1},   {psPlaying, psStopped, false, 2},
        {psPaused, psPaused, false, 0},   {psStopped, psStopped, true, 0},
        {psNone, psPlaying, false, 2},    {psNone, psStopped, true, 1},
        {psStalled, psPlaying, false, 2}, {psStalled, psPaused, false, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ButtonLook(c.State, c.Own, c.Hovered), c.Look) << int(c.State) << int(c.Own);
}

TEST(Buttons, SpeakerIconFollowsHoverAndMute) {
    // The index is 1 for hover plus 2 for mute, so the order of the four icons matters.
    EXPECT_EQ(SpeakerIcon(false, false), 0);
    EXPECT_EQ(SpeakerIcon(true, false), 1);
    EXPECT_EQ(SpeakerIcon(false, true), 2);
    EXPECT_EQ(SpeakerIcon(true, true), 3);
}

TEST(HelpLines, KeyNameEndsAtTheFirstQuoteFollowedByASpace) {
    struct Case {
        std::string Line;
        size_t Split;
    };
    // The result is the index just past the closing quote: "F1" with its quotes takes 0 to 3, so
    // 4. In the third case the quote at 2 is followed by a letter and passed over, and the one at
    // 4 counts. Without an opening quote, or without a quote before a space, it is 0 and the line
    // has no key part.
    const Case cases[] = {
        {"\"F1\" - This help", 4},
        {"\"1,2\" - Mode of the drawing - Points/Trangles", 5},
        {"\"a\"b\" c", 5},
        {"E-Mail: bugs@veltra.example", 0},
        {"\"quoted\"", 0},
        {"\"", 0},
        {"", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(KeySplit(c.Line), c.Split) << c.Line;
    const std::string line = "\"1,2\" - Mode of the drawing - Points/Trangles";
    // The space after the quote stays with the second part, so the two parts put together give the
    // line again.
    EXPECT_EQ(line.substr(5), " - Mode of the drawing - Points/Trangles");
}

TEST(HelpLines, TrimRemovesControlCodesAndSpacesAtBothEnds) {
    EXPECT_EQ(TrimLine("   \"F1\" - This help   "), "\"F1\" - This help");
    EXPECT_EQ(TrimLine("\t\x01 x \x1F"), "x");
    EXPECT_EQ(TrimLine("    "), "");
    // Where char is signed these bytes are negative, and a plain comparison with the space would
    // trim them. 0xA0, the no-break space, stays as well.
    EXPECT_EQ(TrimLine("\xB7x\xA0"), "\xB7x\xA0") << "bytes above 127 are not blanks";
}

TEST(HelpLines, HeadingIsUpperCasedByWindows1252) {
    EXPECT_EQ(UpperCase("  Key control:  "), "  KEY CONTROL:  ");
    // Subtracting 32 is not enough: 0x9A becomes 0x8A, 0xFF becomes 0x9F, and the division sign
    // 0xF7 and the sharp s 0xDF have no capital here and stay.
    EXPECT_EQ(UpperCase("\xE9t\xE9 \x9A\xFF\xF7\xDF"), "\xC9T\xC9 \x8A\x9F\xF7\xDF");
}

namespace {

// Steps the title until it is hidden again and returns how many frames each state took.
std::vector<int> TitleStateFrames(TTitleDesc& desc) {
    // One count for each state from 0 to 3; entry 0 stays 0, as the loop ends at that state.
    std::vector<int> frames(4, 0);
    for (int step = 0; step < 100000 && desc.State != 0; ++step) {
        // Counted before the step, so a frame belongs to the state it began in.
        ++frames[desc.State];
        StepTitle(desc);
    }
    return frames;
}

// One pixel per character: the text's length is its width.
int32_t Length(const std::string& text) { return static_cast<int32_t>(text.size()); }

}  // namespace

TEST(Title, FadesInStandsItsFramesAndFadesOut) {
    TTitleDesc desc;
    StepTitle(desc);
    EXPECT_EQ(desc.State, 0) << "a hidden title stays hidden";
    StartTitle(desc, TitleStandFrames);
    const std::vector<int> frames = TitleStateFrames(desc);
    // The fade adds up float steps, so rounding may end it one frame sooner or later.
    EXPECT_NEAR(frames[1], 25, 1) << "fade in";
    EXPECT_EQ(frames[2], TitleStandFrames);
    EXPECT_NEAR(frames[3], 25, 1) << "fade out";
    EXPECT_EQ(desc.Alpha, 0.0f);
    // At 60 frames a second the whole show lasts about 5 s, and less than 7.
    const int total = frames[1] + frames[2] + frames[3];
    EXPECT_GT(total, 5 * 60);
    EXPECT_LT(total, 7 * 60);
}

TEST(Title, ANewTextOverOneStillShowingGoesOnFromItsOpacity) {
    TTitleDesc desc;
    StartTitle(desc, NoteStandFrames);
    // 40 steps are more than the fade in of about 25, so the note is standing at full opacity when
    // the next text arrives.
    for (int i = 0; i < 40; ++i) StepTitle(desc);
    ASSERT_EQ(desc.State, 2);
    ASSERT_EQ(desc.Alpha, 1.0f);
    StartTitle(desc, TitleStandFrames);
    StepTitle(desc);
    EXPECT_EQ(desc.Alpha, 1.0f) << "no dark flash between the two";
    EXPECT_EQ(desc.State, 2);
    // The single step above went from the fade in to the stand, so the full number of frames is
    // still to come.
    EXPECT_EQ(TitleStateFrames(desc)[2], TitleStandFrames) << "the new stand counts anew";
}

TEST(Title, TextTooWideIsCutAtItsEndWithAnEllipsis) {
    struct Case {
        std::string Text;
        int32_t Width;
        std::string Expected;
    };
    // 0x85 is the ellipsis in Windows-1252, one byte and so one pixel here. For width 8 "A long "
    // and the ellipsis would fit exactly, but the blank is dropped, which leaves 7. For width 1
    // only the ellipsis fits, for 0 nothing.
    const Case cases[] = {
        {"Song", 10, "Song"},
        {"Song", 4, "Song"},                // exactly fits
        {"A long title", 8, "A long\x85"},  // seven pixels: "A long" and the ellipsis
        {"A long title", 7, "A long\x85"},
        {"A long title", 3, "A\x85"},  // the blank before the cut goes too
        {"Song", 1, "\x85"},
        {"Song", 0, ""},
        {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitText(c.Text, c.Width, Length), c.Expected) << c.Text << " in " << c.Width;
}
