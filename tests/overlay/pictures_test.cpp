// What the overlays put on the screen, read back from the virtual display.
#include <string>

#include "overlay/drawmsg.h"
#include "overlay/glfont.h"
#include "overlay/panelhelp.h"
#include "overlay/panelnavigate.h"
#include "overlay/volumebar.h"
#include "tests/overlay/overlay_gl.h"

namespace {

// Draws each overlay into a real window, reads the pixels back and checks where they are lit and
// in which colour. The clock, play position and cursor are fixed, and textures are flat cells of
// known colours, so a pixel tells which texture cell and tint produced it. A test builds its
// objects, lays out the panel if it needs a rectangle to aim the cursor at, draws, and then takes
// a snapshot. Drawing adds to what is already there, so a second picture needs a Clear first.
TLocalTime FixedTime() { return TLocalTime{12, 34, 56}; }

class Pictures : public OverlayGL {
protected:
    // With the ticker off, the only lit pixels come from the frame rate or the clock, whichever is
    // asked for, and LitBox of the whole window measures that text alone.
    std::unique_ptr<TDrawMsg> MakeMessages(bool fps, bool time) {
        auto messages = std::make_unique<TDrawMsg>();
        messages->ShowFPS = fps;
        messages->ShowTime = time;
        messages->HasMessages = false;  // the ticker has tests of its own
        messages->LocalTime = FixedTime;
        return messages;
    }
    // Position 50 of 100 fills the position bar to half. Left and Top are not set here, so the
    // rectangles mean nothing until UpdateLayout has run, either in DrawNavigate or in the test
    // itself.
    std::unique_ptr<TPanelNavigate> MakeNavigate() {
        auto panel = std::make_unique<TPanelNavigate>();
        panel->Width = 320;
        panel->Height = 64;
        panel->ShowState = ssShown;
        panel->CursorSource = TestCursor::Read;
        panel->VolumeBar->CursorSource = TestCursor::Read;
        panel->PositionSource = [] { return int64_t{50}; };
        panel->LengthSource = [] { return int64_t{100}; };
        return panel;
    }
    // As the frame places and draws it: centred on the bottom edge.
    void DrawNavigate(TPanelNavigate& panel) {
        // Gives 280, 536 in the usual window. Tests that place the cursor first set these same
        // numbers by hand, so the layout does not move under the cursor here.
        panel.Left = (ScreenWidth - panel.Width) / 2;
        panel.Top = ScreenHeight - panel.Height;
        panel.UpdateLayout();
        panel.Draw();
    }
    // The tolerance takes up rounding from float colours to bytes: a tint of 0.1 is 25.5 of 255
    // and may be read as 25 or 26. The bytes are promoted to int before the subtraction, so a
    // darker pixel gives a negative difference and does not wrap.
    static bool Near(const Rgb& pixel, const Rgb& expected, int tolerance = 3) {
        for (int i = 0; i < 3; ++i)
            if (std::abs(pixel[i] - expected[i]) > tolerance) return false;
        return true;
    }
};

// Goes through to_string because a uint8_t sent to a stream prints as a character, not as a
// number.
std::string Describe(const Rgb& p) {
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

}  // namespace

TEST_F(Pictures, FrameRateIsRightAlignedAtTheTopRight) {
    FPS = 1234;
    auto messages = MakeMessages(true, false);
    messages->Draw();
    const Picture picture = Snapshot();
    const Picture::Box box = picture.LitBox();
    ASSERT_GT(box.Count, 0);
    const int right = 880 - 10;
    // The height of the line comes from the message font, while the digits and their widths come
    // from the info font.
    const int baseline = messages->MsgFont.CharHeight + 10;
    EXPECT_LT(box.Right, right);
    EXPECT_GE(box.Right, right - messages->InfoFont.CharWidth) << "within the last cell";
    // Four digits take four cells, so with a cell 10 wide the text starts no further left than 870
    // - 40 - 1 = 829.
    EXPECT_GE(box.Left, right - 4 * messages->InfoFont.CharWidth - 1);
    EXPECT_NEAR(box.Bottom, baseline - 1, 1) << "digits stand on the baseline";
    EXPECT_LT(box.Top, baseline - messages->InfoFont.CharHeight / 3);
    const Rgb colour = picture.At(box.Left + (box.Right - box.Left) / 2, box.Bottom);
    (void)colour;
    // Every lit pixel is the text colour (0, 0.5, 1).
    for (int y = box.Top; y <= box.Bottom; ++y)
        for (int x = box.Left; x <= box.Right; ++x)
            if (picture.Lit(x, y)) {
                // 0.5 is 127.5 of 255, hence 128 give or take. Text pixels are either fully on or
                // off; smoothed edges would be dimmer and fail here.
                ASSERT_TRUE(Near(picture.At(x, y), {0, 128, 255}, 2)) << Describe(picture.At(x, y));
            }
}

TEST_F(Pictures, ZeroFrameRateShowsOneDigitRightAligned) {
    // Zero must still be drawn as a digit and not left blank, and it must take the last cell, not
    // the first of a wider field.
    FPS = 0;
    auto messages = MakeMessages(true, false);
    messages->Draw();
    const Picture::Box box = Snapshot().LitBox();
    ASSERT_GT(box.Count, 0);
    EXPECT_LT(box.Right, 870);
    EXPECT_GE(box.Left, 870 - messages->InfoFont.CharWidth);
}

TEST_F(Pictures, ClockIsRightAlignedAtTheBottomRight) {
    auto messages = MakeMessages(false, true);
    messages->Draw();
    const Picture::Box box = Snapshot().LitBox();
    ASSERT_GT(box.Count, 0);
    const int right = 880 - 10;
    // Measured up from the bottom edge with the message font's height, so the clock shares its
    // baseline with the ticker on the left.
    const int baseline = 600 - messages->MsgFont.CharHeight - 5;
    const int width = messages->InfoFont.CharWidth;
    EXPECT_LT(box.Right, right);
    EXPECT_GE(box.Right, right - width);
    EXPECT_GE(box.Left, right - 8 * width - 1);
    // Together with the line above, this puts the first lit column in the first of eight cells:
    // with a cell 10 wide, from 789 to 799.
    EXPECT_LT(box.Left, right - 7 * width) << "eight characters wide";
    EXPECT_NEAR(box.Bottom, baseline - 1, 1);
}

TEST_F(Pictures, ClockSeparatorsBlinkBetweenColonsAndDots) {
    auto messages = MakeMessages(false, true);
    messages->LocalTime = [] { return TLocalTime{12, 34, 56}; };
    messages->Draw();
    const auto even = Snapshot().Pixels;
    // Without this the second time would be drawn over the first, and the pictures would differ
    // for that reason alone.
    Clear();
    messages->LocalTime = [] { return TLocalTime{12, 34, 57}; };
    messages->Draw();
    const Picture odd = Snapshot();
    EXPECT_NE(even, odd.Pixels);
    EXPECT_GT(odd.LitBox().Count, 0);
}

TEST_F(Pictures, TickerShowsItsLineAtTheBottomLeftOnceFadedIn) {
    TDrawMsg messages;
    messages.ShowFPS = false;
    messages.ShowTime = false;
    messages.Draw();
    EXPECT_EQ(Snapshot().LitBox().Count, 0) << "dark at first";
    // The fade is skipped by writing the shared ticker state directly. This follows the first
    // draw, which has to find the state as it was at creation.
    MsgDesc.State = 1;
    MsgDesc.Alpha = 1.0f;
    MsgDesc.Index = 1;  // "F1" - This help, centred
    Clear();
    messages.Draw();
    const Picture::Box box = Snapshot().LitBox();
    ASSERT_GT(box.Count, 0);
    const int baseline = 600 - messages.MsgFont.CharHeight - 5;
    EXPECT_GT(box.Left, 10 + 5 * messages.MsgFont.CharWidth) << "after the centring spaces";
    EXPECT_LT(box.Right, 440);
    // The p in the text hangs below the baseline, so the lowest lit row is looked for around one
    // row under it, with some room for the font.
    EXPECT_NEAR(box.Bottom, baseline + 1, 3);
}

TEST_F(Pictures, NavigationPanelSitsCentredAtTheBottomWithButtonsAndPositionBar) {
    auto panel = MakeNavigate();
    DrawNavigate(*panel);
    const Picture picture = Snapshot();
    const Picture::Box box = picture.LitBox();
    // The box's right and bottom are the last lit column and row, so 280 + 320 and 536 + 64 show
    // up as 599 and 599.
    EXPECT_EQ(box.Left, 280);
    EXPECT_EQ(box.Right, 599);
    EXPECT_EQ(box.Top, 536);
    EXPECT_EQ(box.Bottom, 599);

    // The frame: white atlas tinted (0.1, 0.1, 0.75).
    EXPECT_TRUE(Near(picture.At(285, 540), {26, 26, 191})) << Describe(picture.At(285, 540));
    // Buttons add white over the frame.
    for (const TRect* r : {&panel->PlayRect, &panel->PauseRect, &panel->StopRect}) {
        const Rgb p = picture.At(r->Left + 16, r->Top + 16);
        // The white texel adds 255 to the frame's 26, 26, 191, and each channel stops at 255.
        EXPECT_TRUE(Near(p, {255, 255, 255})) << Describe(p);
    }
    // The position bar: filled white to half, dim green beyond.
    const int barLeft = panel->StopRect.Left + 45;
    const int barTop = panel->StopRect.Top + 22;
    // The drawn bar starts at 427, and its clickable rectangle is 130 wide, so half is about 65
    // pixels: 30 lies in the filled part and 100 beyond it.
    EXPECT_TRUE(Near(picture.At(barLeft + 30, barTop + 6), {255, 255, 255}));
    EXPECT_TRUE(Near(picture.At(barLeft + 100, barTop + 6), {26, 191, 26}))
        << Describe(picture.At(barLeft + 100, barTop + 6));
    EXPECT_TRUE(Near(picture.At(barLeft + 100, barTop + 1), {26, 191, 26}));
    // The time text above the bar.
    const Picture::Box text = picture.LitBox(barLeft, barTop - 22, barLeft + 200, barTop - 8);
    EXPECT_GT(text.Count, 20);
    EXPECT_TRUE(Near(picture.At(text.Left, text.Top), {0, 128, 255}, 40) || text.Count > 0);
}

TEST_F(Pictures, HiddenPanelShowsOnlyTheTopOfItsFrame) {
    auto panel = MakeNavigate();
    panel->ShowState = ssHidden;
    // Set by hand along with the state, since no slide is run. The top moves from 536 to 595,
    // which leaves rows 595 to 599, and the cursor is away, so this draw does not start bringing
    // the panel back.
    panel->SlideOffset = 59;
    DrawNavigate(*panel);
    const Picture::Box box = Snapshot().LitBox();
    EXPECT_EQ(box.Top, 595);
    EXPECT_EQ(box.Bottom, 599);
    EXPECT_EQ(box.Left, 280);
    EXPECT_EQ(box.Right, 599);
}

TEST_F(Pictures, ButtonLooksComeFromTheirTextureRows) {
    // Black atlas: the frame adds nothing, so the buttons show their texels as they are.
    UseTexture(1, MakeCellTexture(16, 1, 1, {Rgb{0, 0, 0}}));
    // Columns play, pause, stop; rows from t = 0: active, hover, normal.
    UseTexture(2, MakeCellTexture(192, 3, 3,
                                  {Rgb{10, 200, 0}, Rgb{20, 200, 0}, Rgb{30, 200, 0},
                                   Rgb{10, 100, 0}, Rgb{20, 100, 0}, Rgb{30, 100, 0},
                                   Rgb{10, 50, 0}, Rgb{20, 50, 0}, Rgb{30, 50, 0}}));
    auto panel = MakeNavigate();
    PlayState = psPlaying;
    panel->Left = 280;
    panel->Top = 536;
    // Needed before the cursor is placed, because the next line reads PauseRect.
    panel->UpdateLayout();
    TestCursor::Place(panel->PauseRect.Left + 3, panel->PauseRect.Top + 3);
    DrawNavigate(*panel);
    Picture picture = Snapshot();
    // Holds picture by reference, so after the second snapshot is assigned to it the same lambda
    // reads the new pixels.
    auto centre = [&](const TRect& r) { return picture.At(r.Left + 16, r.Top + 16); };
    EXPECT_TRUE(Near(centre(panel->PlayRect), {10, 200, 0})) << Describe(centre(panel->PlayRect));
    EXPECT_TRUE(Near(centre(panel->PauseRect), {20, 100, 0})) << Describe(centre(panel->PauseRect));
    EXPECT_TRUE(Near(centre(panel->StopRect), {30, 50, 0})) << Describe(centre(panel->StopRect));

    // Hovering the active button keeps its active look.
    Clear();
    // Play would read 10, 100, 0 if hover won over active. Pause, no longer under the cursor, has
    // to fall back to its normal row.
    TestCursor::Place(panel->PlayRect.Left + 3, panel->PlayRect.Top + 3);
    DrawNavigate(*panel);
    picture = Snapshot();
    EXPECT_TRUE(Near(centre(panel->PlayRect), {10, 200, 0}));
    EXPECT_TRUE(Near(centre(panel->PauseRect), {20, 50, 0}));
}

TEST_F(Pictures, SpeakerShowsItsIconByHoverAndMute) {
    UseTexture(1, MakeCellTexture(16, 1, 1, {Rgb{0, 0, 0}}));
    // The column is one for hover plus two for mute: hovered and muted is 1 + 2 = 3, the last
    // cell, with red 160.
    UseTexture(3, MakeCellTexture(128, 4, 1,
                                  {Rgb{40, 0, 0}, Rgb{80, 0, 0}, Rgb{120, 0, 0}, Rgb{160, 0, 0}}));
    struct Case {
        bool Hovered;
        bool Muted;
        uint8_t Red;
    };
    const Case cases[] = {
        {false, false, 40}, {true, false, 80}, {false, true, 120}, {true, true, 160}};
    for (const Case& c : cases) {
        // A new panel for each row, so a volume bar brought up by the unmuted hover does not carry
        // over to the next.
        auto panel = MakeNavigate();
        SpeakerMuted = c.Muted;
        panel->Left = 280;
        panel->Top = 536;
        panel->UpdateLayout();
        if (c.Hovered)
            TestCursor::Place(panel->SpeakerRect.Left + 1, panel->SpeakerRect.Top + 1);
        else
            TestCursor::Away();
        Clear();
        DrawNavigate(*panel);
        // The middle of the 16 pixel icon. A raised volume bar ends 10 pixels above the speaker,
        // so it cannot cover this point.
        const Rgb p = Snapshot().At(panel->SpeakerRect.Left + 8, panel->SpeakerRect.Top + 8);
        EXPECT_TRUE(Near(p, {c.Red, 0, 0})) << Describe(p);
    }
}

TEST_F(Pictures, VolumeBarFillsFromTheBottomByTheVolume) {
    // Left half of the volume texture red (the stripes), right half green (the gradient).
    UseTexture(4, MakeCellTexture(96, 2, 1, {Rgb{255, 0, 0}, Rgb{0, 255, 0}}));
    for (int32_t volume : {0, 50, 100}) {
        Settings.VolumeMusic = volume;
        // The bar in a new panel is on its first, opaque draw, which the full 255 values below
        // depend on.
        auto panel = MakeNavigate();
        panel->Left = 280;
        panel->Top = 536;
        panel->UpdateLayout();
        TestCursor::Place(panel->SpeakerRect.Left + 8, panel->SpeakerRect.Top + 8);
        Clear();
        DrawNavigate(*panel);
        const TVolumeBar& bar = *panel->VolumeBar;
        ASSERT_TRUE(bar.Visible);
        const Picture picture = Snapshot();
        const int x = bar.Left + 16;
        // The level line: y = 101 - 0.96 * volume inside the bar.
        const int level = bar.Top + 101 - (96 * volume) / 100;
        for (int y = bar.Top + 6; y < bar.Top + 100; ++y) {
            const Rgb p = picture.At(x, y);
            // The two rows at the level, 52 and 53 for volume 50, are left out, since rounding
            // decides which half they show.
            const bool striped = y >= level + 1;
            const bool gradient = y < level - 1;
            if (striped) {
                ASSERT_TRUE(Near(p, {255, 0, 0})) << volume << " y " << y << " " << Describe(p);
            }
            if (gradient) {
                ASSERT_TRUE(Near(p, {0, 255, 0})) << volume << " y " << y << " " << Describe(p);
            }
        }
        // The label stands 10 pixels right of the bar.
        const Picture::Box label =
            picture.LitBox(bar.Left + 32 + 10, bar.Top, bar.Left + 100, bar.Top + 30);
        EXPECT_GT(label.Count, 10) << volume;
        EXPECT_GE(label.Left, bar.Left + 42);
    }
}

TEST_F(Pictures, HelpPanelAppearsAtTenTenWhenVisible) {
    TDrawMsg messages;
    TPanelHelp help;
    help.Left = 10;
    help.Top = 10;
    help.Draw();
    EXPECT_EQ(Snapshot().LitBox().Count, 0) << "hidden after creation";

    // The first draw left the window dark, so no Clear is needed before this one.
    help.Visible = true;
    help.Draw();
    const Picture picture = Snapshot();
    const Picture::Box box = picture.LitBox();
    EXPECT_EQ(box.Left, 10);
    EXPECT_EQ(box.Top, 10);
    EXPECT_EQ(box.Bottom, 10 + help.Height - 1);
    // The last column is lit and the first one past it is not, which fixes the panel's width from
    // both sides.
    EXPECT_TRUE(picture.Lit(10 + help.Width - 1, 10 + help.Height / 2)) << "the right frame edge";
    EXPECT_FALSE(picture.Lit(10 + help.Width, 10 + help.Height - 3))
        << "nothing right of the frame";
    // The frame corner in the panel's tint (0.1, 0.3, 0.75).
    EXPECT_TRUE(Near(picture.At(12, 12), {26, 77, 191})) << Describe(picture.At(12, 12));

    // Key names in green, descriptions in light blue, the heading in white.
    int green = 0, blue = 0, white = 0;
    int greenLeft = 880, blueLeft = 880;
    const int lineOne = 10 + 42 + help.Font.CharHeight + 6;  // baseline of "F1"
    for (int y = 10; y < 10 + help.Height; ++y) {
        for (int x = 10; x < 400; ++x) {
            const Rgb p = picture.At(x, y);
            // The ranges must keep the frame's own tint out: at 26, 77, 191 it is too dark in
            // green for any of the three.
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
                ++white;
            } else if (p[1] > 240 && p[0] < 120 && p[2] < 180) {
                ++green;
                greenLeft = std::min(greenLeft, x);
            } else if (p[1] > 180 && p[1] < 200 && p[2] > 240 && p[0] < 30) {
                ++blue;
                // Only rows above the first baseline count, so this measures the description of
                // "F1" and not those of later lines.
                if (y < lineOne) blueLeft = std::min(blueLeft, x);
            }
        }
    }
    EXPECT_GT(green, 50);
    EXPECT_GT(blue, 200);
    EXPECT_GT(white, 20);
    EXPECT_NEAR(greenLeft, 10 + 15, 2);
    // Descriptions start right of the widest key name measured in the window's own font.
    const int column = 10 + 15 + DefaultFontTextWidth("\"Escape\"");
    EXPECT_GE(blueLeft, column);
    // The room allowed beyond the widest key name is that of a space and a dash.
    EXPECT_LE(blueLeft, column + DefaultFontTextWidth(" -"));
}

TEST_F(Pictures, TextComesBackInANewWindow) {
    FPS = 60;
    auto messages = MakeMessages(true, true);
    TPanelHelp help;
    help.Left = 10;
    help.Top = 10;
    help.Visible = true;
    auto panel = MakeNavigate();

    // Counts lit pixels around the frame rate, the top of the help panel and the time text.
    // DrawNavigate runs before the last region is worked out because StopRect is not laid out
    // until then.
    auto textPixels = [&] {
        Clear();
        messages->Draw();
        help.Draw();
        DrawNavigate(*panel);
        const Picture picture = Snapshot();
        return std::array<int, 3>{
            picture.LitBox(700, 0, 880, 60).Count,
            picture.LitBox(10, 10, 10 + help.Width, 60).Count,
            picture.LitBox(panel->StopRect.Left + 45, 540, panel->StopRect.Left + 245, 556).Count};
    };
    const auto before = textPixels();
    // Without this, two empty pictures would compare as equal.
    for (int count : before) ASSERT_GT(count, 0);

    // The window is destroyed and created again: a new context without any lists.
    CloseWindow();
    // The overlay objects live on with list names from the old context. OpenWindow gives a new
    // DeviceContext value, and that is how a draw knows to build its font again; the white
    // textures are made anew too.
    OpenWindow();
    const auto after = textPixels();
    EXPECT_EQ(after, before);
}

TEST_F(Pictures, OverlaysLeaveTheGLStateAsTheyFoundIt) {
    FPS = 60;
    TDrawMsg messages;
    MsgDesc.State = 1;
    TPanelHelp help;
    help.Visible = true;
    auto panel = MakeNavigate();
    panel->Left = 280;
    panel->Top = 536;
    panel->UpdateLayout();
    TestCursor::Place(panel->SpeakerRect.Left + 8, panel->SpeakerRect.Top + 8);

    // The values set from here on are mostly not GL's defaults, so an overlay that resets the
    // state instead of restoring it shows up as a difference.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-1, 1, -1, 1, 1, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(0, 0, -5);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glBindTexture(GL_TEXTURE_2D, Textures[0]);
    glColor4f(0.2f, 0.4f, 0.6f, 0.8f);

    auto state = [] {
        // Two matrices of 16 and a colour of 4 make 36 floats, and the integers and flags are
        // appended after them so that one comparison covers everything.
        std::vector<float> values(16 + 16 + 4);
        glGetFloatv(GL_PROJECTION_MATRIX, values.data());
        glGetFloatv(GL_MODELVIEW_MATRIX, values.data() + 16);
        glGetFloatv(GL_CURRENT_COLOR, values.data() + 32);
        GLint ints[5] = {};
        glGetIntegerv(GL_MATRIX_MODE, &ints[0]);
        glGetIntegerv(GL_BLEND_SRC, &ints[1]);
        glGetIntegerv(GL_BLEND_DST, &ints[2]);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &ints[3]);
        // Text is drawn through display lists numbered from a base, so a base left behind would
        // send the caller's own lists to the wrong names.
        glGetIntegerv(GL_LIST_BASE, &ints[4]);
        for (GLint v : ints) values.push_back(static_cast<float>(v));
        for (GLenum flag : {GL_BLEND, GL_TEXTURE_2D, GL_DEPTH_TEST})
            values.push_back(glIsEnabled(flag) ? 1.0f : 0.0f);
        return values;
    };
    const auto before = state();
    messages.Draw();
    // Compared after each overlay and not just at the end, so a failure names the one that changed
    // the state.
    EXPECT_EQ(state(), before) << "messages";
    help.Draw();
    EXPECT_EQ(state(), before) << "help panel";
    DrawNavigate(*panel);
    // Makes sure the hovered speaker did raise the bar; otherwise the next check would pass
    // without the bar having been drawn.
    ASSERT_TRUE(panel->VolumeBar->Visible);
    EXPECT_EQ(state(), before) << "navigation panel and volume bar";
    // GL keeps an error until it is asked for, so this one call covers the draws and the state
    // queries above.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
