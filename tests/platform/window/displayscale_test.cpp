// The display scale: the rule over the desktop's facts, and the facts read from a real
// X display whose resources the test sets.
#include "platform/window/displayscale.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/window/window.h"
#include "tests/support/env_override.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include "tests/support/x_resources.h"

namespace {

using window::ScaleFacts;

// One row of the table below; Why is printed when the row fails.
struct ScaleCase {
    const char* Why;
    ScaleFacts Facts;
    int Scale;
};

// This and the next three helpers each set the facts of one source and leave the others at their
// defaults, which count as not given.
ScaleFacts Gdk(const std::string& value) {
    ScaleFacts facts;
    facts.GdkScale = value;
    return facts;
}

ScaleFacts Dpi(double fontDpi) {
    ScaleFacts facts;
    facts.FontDpi = fontDpi;
    return facts;
}

ScaleFacts Screen(double horizontal, double vertical, int height) {
    ScaleFacts facts;
    facts.HorizontalDpi = horizontal;
    facts.VerticalDpi = vertical;
    facts.ScreenHeight = height;
    return facts;
}

// A fontDpi of 0 stands for a desktop that gives none.
ScaleFacts Output(int scale, double fontDpi = 0) {
    ScaleFacts facts;
    facts.OutputScale = scale;
    facts.FontDpi = fontDpi;
    return facts;
}

// The rows show GDK_SCALE and the output scale each winning over Xft.dpi, and Xft.dpi over the
// screen's size. A GDK_SCALE that is not a plain whole number above zero counts as not given.
TEST(DisplayScale, EachFactGivesItsScaleAndTheFirstOneGivenWins) {
    // The two facts disagree, which shows the winner: 288 dpi alone would give 3, GDK_SCALE gives
    // 2.
    ScaleFacts gdkOverDpi = Dpi(288);
    gdkOverDpi.GdkScale = "2";
    ScaleFacts dpiOverScreen = Screen(220, 220, 2160);
    dpiOverScreen.FontDpi = 96;
    // Xft.dpi is divided by 96 and rounded, with a half going down: 144 / 96 = 1.5 gives 1, 168 /
    // 96 = 1.75 gives 2, and 72 / 96 = 0.75 gives 1. A screen gets 2 only when it is dense both
    // ways and tall enough: 192 dpi on 1200 rows is, 250 dpi on 1080 rows is not.
    const ScaleCase cases[] = {
        {"a desktop that says nothing", ScaleFacts{}, 1},
        {"GDK_SCALE=2", Gdk("2"), 2},
        {"GDK_SCALE=1", Gdk("1"), 1},
        {"GDK_SCALE beyond the largest scale", Gdk("9"), window::MaximumDisplayScale},
        {"GDK_SCALE=0 is no scale", Gdk("0"), 1},
        {"GDK_SCALE of a fraction is no scale", Gdk("1.5"), 1},
        {"GDK_SCALE of words is no scale", Gdk("two"), 1},
        {"GDK_SCALE with more after its number is no scale", Gdk("2x"), 1},
        {"GDK_SCALE with a blank before its number is no scale", Gdk(" 2"), 1},
        {"Xft.dpi 96", Dpi(96), 1},
        {"Xft.dpi 120 (125 %)", Dpi(120), 1},
        {"Xft.dpi 144 (150 %) rounds down", Dpi(144), 1},
        {"Xft.dpi 168 (175 %)", Dpi(168), 2},
        {"Xft.dpi 192 (200 %)", Dpi(192), 2},
        {"Xft.dpi 288 (300 %)", Dpi(288), 3},
        {"Xft.dpi 72 stays at 1", Dpi(72), 1},
        {"GDK_SCALE before Xft.dpi", gdkOverDpi, 2},
        {"Xft.dpi before the screen's size", dpiOverScreen, 1},
        {"a 4K laptop screen of 280 dpi", Screen(280, 280, 2160), 2},
        {"192 dpi both ways on 1200 rows", Screen(192, 192, 1200), 2},
        {"a high resolution on a short screen", Screen(250, 250, 1080), 1},
        {"high only one way", Screen(250, 150, 2160), 1},
        {"a 27-inch 4K screen of 163 dpi", Screen(163, 163, 2160), 1},
        {"a Wayland output at scale 2", Output(2), 2},
        {"the output scale before Xwayland's Xft.dpi", Output(1, 192), 1},
    };
    for (const ScaleCase& c : cases) EXPECT_EQ(window::ScaleOf(c.Facts), c.Scale) << c.Why;
}

// Tabs or blanks may follow the colon, and other resources may come before the one wanted. A
// missing or unreadable value gives 0.
TEST(DisplayScale, XftDpiIsReadFromTheResourceText) {
    EXPECT_DOUBLE_EQ(window::FontDpiOfResources("Xft.dpi:\t192\n"), 192.0);
    EXPECT_DOUBLE_EQ(
        window::FontDpiOfResources("Xcursor.size:\t48\nXft.antialias:\t1\nXft.dpi: 144\n"), 144.0);
    EXPECT_DOUBLE_EQ(window::FontDpiOfResources("*dpi: 120\n"), 120.0) << "a wildcard matches";
    EXPECT_DOUBLE_EQ(window::FontDpiOfResources("Xft.antialias: 1\n"), 0.0);
    EXPECT_DOUBLE_EQ(window::FontDpiOfResources("Xft.dpi: lots\n"), 0.0);
    EXPECT_DOUBLE_EQ(window::FontDpiOfResources(""), 0.0);
}

TEST(DesktopDisplayScale, ThePlainVirtualDisplayHasScaleOne) {
    // GDK_SCALE comes before the display's own facts, so one set in the tester's environment would
    // decide the result.
    const EnvOverride noGdkScale("GDK_SCALE", nullptr);
    ASSERT_TRUE(window::InitVideo());
    EXPECT_EQ(window::DesktopDisplayScale(), 1);
}

TEST(DesktopDisplayScale, XftDpiOf192OnTheDisplayGivesScaleTwo) {
    const EnvOverride noGdkScale("GDK_SCALE", nullptr);
    // The resource must be on the display before DesktopDisplayScale reads it, and stays in place
    // until the end of the test.
    XResources resources("Xft.dpi:\t192\n");
    ASSERT_NE(resources.Connection, nullptr);
    ASSERT_TRUE(window::InitVideo());
    EXPECT_EQ(window::DesktopDisplayScale(), 2);
}

TEST(DesktopDisplayScale, GdkScaleComesBeforeTheDisplaysResources) {
    // The value 3 differs from the 2 that 192 dpi would give, so the result shows which source was
    // used.
    EnvOverride gdk("GDK_SCALE", "3");
    XResources resources("Xft.dpi:\t192\n");
    ASSERT_TRUE(window::InitVideo());
    EXPECT_EQ(window::DesktopDisplayScale(), 3);
}

// The scale is shared by the whole process. The first check holds only while nothing has set
// another scale before it, so the test ends by setting 1 again.
TEST(DisplayScaleInUse, IsOneUntilSetAndStaysWithinItsRange) {
    EXPECT_EQ(window::DisplayScale(), 1);
    window::SetDisplayScale(2);
    EXPECT_EQ(window::DisplayScale(), 2);
    // Values outside the range are moved to its nearer end, not refused: 0 goes up to the minimum
    // and 100 down to the maximum.
    window::SetDisplayScale(0);
    EXPECT_EQ(window::DisplayScale(), window::MinimumDisplayScale);
    window::SetDisplayScale(100);
    EXPECT_EQ(window::DisplayScale(), window::MaximumDisplayScale);
    window::SetDisplayScale(1);
}

}  // namespace
