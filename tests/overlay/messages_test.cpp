// TDrawMsg in a real GL context: font sizes by window width, the help text.
#include <string>

#include "overlay/drawmsg.h"
#include "overlay/glfont.h"
#include "overlay/panelhelp.h"
#include "platform/res/res.h"
#include "tests/overlay/overlay_gl.h"

namespace {

class Messages : public OverlayGL {
protected:
    void TearDown() override {
        // Runs after a failed test too, so a help text hidden by one test is there again for the
        // next.
        res::HideResource(HelpTextResource, false);
        OverlayGL::TearDown();
    }
    // The metrics a font of that size and face gets when built on its own.
    TGLFont Expected(int32_t size, const std::string& face, bool bold) {
        TGLFont font;
        CreateGLFont(font, size, face, bold);
        // Only the measurements are compared. The returned ListBase names deleted lists and must
        // not be drawn with.
        glDeleteLists(font.ListBase, 256);
        return font;
    }
};

}  // namespace

TEST_F(Messages, FontSizesFollowTheWindowWidth) {
    struct Case {
        int32_t Width;
        int32_t MsgSize;
        int32_t InfoSize;
    };
    // The sizes are width / 100 and width / 66 in whole numbers, but at least 6: 1024 gives 10 and
    // 15, 500 gives 5, raised to 6, and 7.
    const Case cases[] = {{1024, 10, 15}, {500, 6, 7}, {880, 8, 13}, {100, 6, 6}};
    for (const Case& c : cases) {
        // Set before the object is made, because the constructor picks the font sizes from it.
        ScreenWidth = c.Width;
        TDrawMsg messages;
        const TGLFont msg = Expected(c.MsgSize, "Verdana", false);
        const TGLFont info = Expected(c.InfoSize, "Lucida Console", true);
        EXPECT_EQ(messages.ViewWidth, c.Width);
        EXPECT_EQ(messages.MsgFont.CharHeight, msg.CharHeight) << c.Width;
        EXPECT_EQ(messages.MsgFont.CharWidth, msg.CharWidth) << c.Width;
        EXPECT_EQ(messages.InfoFont.CharHeight, info.CharHeight) << c.Width;
        EXPECT_EQ(messages.InfoFont.CharWidth, info.CharWidth) << c.Width;
    }
    // The sizes really differ, so the comparisons above tell them apart.
    EXPECT_NE(Expected(10, "Verdana", false).CharHeight, Expected(11, "Verdana", false).CharHeight);
    EXPECT_NE(Expected(6, "Lucida Console", true).CharHeight,
              Expected(7, "Lucida Console", true).CharHeight);
}

TEST_F(Messages, ResizingRebuildsBothFontsAtTheNextFrame) {
    TDrawMsg messages;
    const uint32_t oldInfo = messages.InfoFont.ListBase;
    ScreenWidth = 1024;
    ScreenHeight = 700;
    // The new size is taken over in Draw, so the old fonts stay valid until then.
    EXPECT_EQ(messages.ViewWidth, 880) << "nothing happens before the frame";
    messages.Draw();
    EXPECT_EQ(messages.ViewWidth, 1024);
    EXPECT_EQ(messages.ViewHeight, 700);
    // 1024 / 66 gives 15, where the former width of 880 gave 13.
    EXPECT_EQ(messages.InfoFont.CharHeight, Expected(15, "Lucida Console", true).CharHeight);
    EXPECT_FALSE(glIsList(oldInfo + '0'));
}

TEST_F(Messages, CreateShowsBothTextsAndResetsTheTicker) {
    // MsgDesc is shared and outlives the TDrawMsg objects, so it may hold what an earlier one
    // left. These values stand for such leftovers.
    MsgDesc.State = 2;
    MsgDesc.Index = 7;
    MsgDesc.Alpha = 0.5f;
    MsgDesc.Counter = 33;
    TDrawMsg messages;
    EXPECT_TRUE(messages.ShowFPS);
    EXPECT_TRUE(messages.ShowTime);
    EXPECT_EQ(MsgDesc.State, 0);
    EXPECT_EQ(MsgDesc.Index, 0);
    EXPECT_EQ(MsgDesc.Alpha, 0.0f);
    EXPECT_EQ(MsgDesc.Counter, 0);
}

TEST_F(Messages, BuiltInHelpTextGivesTwentyFourLinesCentredToFortyFive) {
    TDrawMsg messages;
    EXPECT_TRUE(messages.HasMessages);
    EXPECT_EQ(messages.MaxLineLength, 45);
    ASSERT_EQ(MsgDesc.Lines.size(), 24u);
    for (const std::string& line : MsgDesc.Lines) EXPECT_EQ(line.size(), 45u) << line;
    // 12 characters in 45 leave 33 blanks, of which 16 go to the left and 17 to the right.
    EXPECT_EQ(MsgDesc.Lines[0], std::string(16, ' ') + "Key control:" + std::string(17, ' '));
    // This line is itself 45 characters long and sets the width, so it gets no blanks.
    EXPECT_EQ(MsgDesc.Lines[8], "\"1,2\" - Mode of the drawing - Points/Trangles");
}

TEST_F(Messages, EachFrameStepsTheTickerOnce) {
    TDrawMsg messages;
    for (int frame = 1; frame <= 3; ++frame) {
        messages.Draw();
        // In the first wait Counter goes up by 1 with each step, so it equals the number of frames
        // drawn.
        EXPECT_EQ(MsgDesc.Counter, frame);
    }
}

TEST_F(Messages, MissingHelpTextLeavesNoLinesAndNoTicker) {
    // Hidden before the object is made, as the text is loaded during construction.
    res::HideResource(HelpTextResource, true);
    TDrawMsg messages;
    EXPECT_FALSE(messages.HasMessages);
    EXPECT_TRUE(MsgDesc.Lines.empty());
    EXPECT_EQ(messages.MaxLineLength, 0);
    // The frame counter and the clock would light pixels of their own, so they are turned off for
    // the check of an empty picture.
    messages.ShowFPS = false;
    messages.ShowTime = false;
    messages.Draw();
    EXPECT_EQ(MsgDesc.Counter, 0) << "the ticker does not advance";
    EXPECT_EQ(Snapshot().LitBox().Count, 0);

    TPanelHelp help;
    // With no lines to measure, these are the panel's smallest measurements.
    EXPECT_EQ(help.Width, 15);
    EXPECT_EQ(help.Height, 60);
    // Made visible so that the empty picture comes from the missing lines and not from a hidden
    // panel.
    help.Visible = true;
    help.Draw();
    EXPECT_EQ(Snapshot().LitBox().Count, 0) << "the help panel shows nothing";
}
