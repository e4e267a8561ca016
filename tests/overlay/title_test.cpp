// The track's title at the top left, read back from the virtual display: where it
// stands, that it never reaches the frame rate, that it goes again, and that a title
// that is not showing draws nothing at all.
#include <memory>
#include <string>
#include <vector>

#include "overlay/drawmsg.h"
#include "overlay/glfont.h"
#include "overlay/titlemsg.h"
#include "tests/overlay/overlay_gl.h"

namespace {

class Title : public OverlayGL {
protected:
    // Draws frames until the fade in is over.
    void DrawUntilStanding(TTitleMsg& title, int32_t rightLimit) {
        for (int frame = 0; frame < 100 && title.Desc.State != 2; ++frame) {
            Clear();
            title.Draw(rightLimit);
        }
        ASSERT_EQ(title.Desc.State, 2);
    }
};

}  // namespace

TEST_F(Title, ThreeLinesStandAtTheTopLeftTheTitleLargest) {
    TTitleMsg title;
    title.Show({"A Song", "Someone", "An Album"}, TitleStandFrames);
    DrawUntilStanding(title, 880);
    const Picture picture = Snapshot();
    const Picture::Box all = picture.LitBox();
    ASSERT_GT(all.Count, 0);
    EXPECT_GE(all.Left, 10);
    EXPECT_LT(all.Left, 10 + title.TitleFont.CharWidth);
    EXPECT_GE(all.Top, 10);
    EXPECT_LT(all.Bottom,
              10 + title.TitleFont.CharHeight + 2 * (title.LineFont.CharHeight + 4) + 2);
    // The title's capitals are taller than the artist's.
    title.Show({"HH", "HH"}, TitleStandFrames);
    DrawUntilStanding(title, 880);
    const Picture capitals = Snapshot();
    const int titleBaseline = 10 + title.TitleFont.CharHeight;
    const Picture::Box first = capitals.LitBox(0, 0, 880, titleBaseline + 1);
    const Picture::Box second = capitals.LitBox(0, titleBaseline + 1, 880, 600);
    ASSERT_GT(first.Count, 0);
    ASSERT_GT(second.Count, 0);
    EXPECT_GT(first.Bottom - first.Top, second.Bottom - second.Top);
    EXPECT_NEAR(first.Bottom, titleBaseline - 1, 1) << "standing on its baseline";
    EXPECT_GT(title.TitleFont.CharHeight, title.LineFont.CharHeight);
}

TEST_F(Title, ALongTitleStopsShortOfTheFrameRate) {
    FPS = 99999;
    TDrawMsg messages;
    messages.ShowTime = false;
    messages.HasMessages = false;
    TTitleMsg title;
    title.Show({std::string(300, 'W')}, TitleStandFrames);
    for (int frame = 0; frame < 40; ++frame) {
        Clear();
        messages.Draw();
        title.Draw(messages.FrameRateLeft());
    }
    const Picture picture = Snapshot();
    // The frame rate alone, drawn again without the title.
    Clear();
    messages.Draw();
    const Picture::Box rate = Snapshot().LitBox();
    ASSERT_GT(rate.Count, 0);
    const Picture::Box titleBox = picture.LitBox(0, 0, rate.Left, 600);
    ASSERT_GT(titleBox.Count, 0);
    EXPECT_LT(titleBox.Right, rate.Left - 5) << "a gap before the frame rate";
    EXPECT_GT(titleBox.Right, 600) << "the title takes the room there is";
    // Where the frame rate stands, the picture is the frame rate's alone.
    EXPECT_EQ(picture.LitBox(rate.Left, 0, 880, 600).Count, rate.Count);
}

TEST_F(Title, ItIsGoneOnceItsFramesHavePassed) {
    TTitleMsg title;
    title.Show({"A Song"}, NoteStandFrames);
    int frames = 0;
    while (title.Showing() && frames < 1000) {
        Clear();
        title.Draw(880);
        ++frames;
    }
    EXPECT_LT(frames, NoteStandFrames + 60);
    EXPECT_GT(frames, NoteStandFrames);
    Clear();
    title.Draw(880);
    EXPECT_EQ(Snapshot().LitBox().Count, 0);
}

TEST_F(Title, NothingShowingDrawsNothingAndLeavesTheStateAsItWas) {
    // A picture of its own first: drawing over it must change no pixel.
    glColor3f(0.3f, 0.6f, 0.9f);
    Begin2D();
    glBegin(GL_QUADS);
    glVertex2i(0, 0);
    glVertex2i(300, 0);
    glVertex2i(300, 100);
    glVertex2i(0, 100);
    glEnd();
    End2D();
    const Picture before = Snapshot();
    TTitleMsg title;
    title.Draw(880);
    title.Show({"", ""}, TitleStandFrames);  // nothing to show
    EXPECT_FALSE(title.Showing());
    title.Draw(880);
    title.Show({"A Song"}, TitleStandFrames);
    title.Hide();
    title.Draw(880);
    EXPECT_EQ(Snapshot().Pixels, before.Pixels);

    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glColor4f(0.2f, 0.4f, 0.6f, 0.8f);
    GLint src = 0, dst = 0;
    float colour[4] = {};
    title.Show({"A Song", "Someone"}, TitleStandFrames);
    title.Draw(880);
    glGetIntegerv(GL_BLEND_SRC, &src);
    glGetIntegerv(GL_BLEND_DST, &dst);
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(src, GL_ONE);
    EXPECT_EQ(dst, GL_ZERO);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FLOAT_EQ(colour[1], 0.4f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Title, TextComesBackInANewWindow) {
    TTitleMsg title;
    title.Show({"A Song", "Someone"}, TitleStandFrames);
    DrawUntilStanding(title, 880);
    const int before = Snapshot().LitBox().Count;
    ASSERT_GT(before, 0);
    CloseWindow();
    OpenWindow();
    Clear();
    title.Draw(880);
    EXPECT_EQ(Snapshot().LitBox().Count, before);
}
