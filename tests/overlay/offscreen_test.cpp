// The overlay drawn on an offscreen surface, with no display, gives the very pixels it
// gives in a window: fonts from FreeType through platform/fonts, display lists, bitmaps and
// textured quads all work there unchanged.
#include "platform/offscreen/offscreen.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "overlay/drawmsg.h"
#include "overlay/glfont.h"
#include "overlay/panelnavigate.h"
#include "settings/commons.h"
#include "support/gl_context.h"
#include "tests/overlay/overlay_gl.h"
#include "tests/support/env_override.h"
#include "tests/support/halved_picture.h"

namespace {

constexpr int Width = 640;
constexpr int Height = 360;

// The state the window sets up, in whichever context is current.
void SetUpLikeTheWindow() {
    ScreenWidth = Width;
    ScreenHeight = Height;
    glViewport(0, 0, Width, Height);
    glClearColor(0, 0, 0, 0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glMatrixMode(GL_MODELVIEW);
    const std::vector<Rgb> cells = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {220, 220, 60}};
    for (uint32_t& texture : Textures) texture = MakeCellTexture(16, 2, 2, cells);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void DrawOverlayPicture() {
    FPS = 60;
    TDrawMsg messages;
    messages.ShowFPS = true;
    messages.ShowTime = true;
    messages.HasMessages = false;
    messages.LocalTime = [] { return TLocalTime{21, 7, 3}; };
    messages.Draw();
    Begin2D();
    TGLFont font;
    ASSERT_TRUE(CreateGLFont(font, 14, "Verdana", true));
    glColor4f(0.9f, 0.6f, 0.2f, 1.0f);
    glRasterPos2i(40, 200);
    PrintText(font.ListBase, "Veltra \xB7 offscreen");
    End2D();
    glDeleteLists(font.ListBase, 256);
    TPanelNavigate panel;
    panel.Width = 320;
    panel.Height = 64;
    panel.ShowState = ssShown;
    TestCursor::Away();
    panel.CursorSource = TestCursor::Read;
    panel.VolumeBar->CursorSource = TestCursor::Read;
    panel.PositionSource = [] { return int64_t{30}; };
    panel.LengthSource = [] { return int64_t{90}; };
    panel.Left = (ScreenWidth - panel.Width) / 2;
    panel.Top = ScreenHeight - panel.Height;
    panel.UpdateLayout();
    panel.Draw();
    glFinish();
}

TEST(OffscreenOverlay, DrawsTheSamePixelsAsTheWindow) {
    Settings = TSettings();
    std::vector<uint8_t> inWindow;
    {
        GLTestContext window(Width, Height);
        DeviceContext = NewDeviceContext();
        SetUpLikeTheWindow();
        DrawOverlayPicture();
        inWindow = window.ReadPixels();
        glDeleteTextures(5, Textures);
    }
    // The render has no display at all.
    std::optional<EnvOverride> noDisplay;
    noDisplay.emplace("DISPLAY", nullptr);
    std::string reason;
    auto surface = offscreen::Surface::Create(Width, Height, reason);
    ASSERT_TRUE(surface) << reason;
    DeviceContext = surface->DeviceContext();
    SetUpLikeTheWindow();
    DrawOverlayPicture();
    std::vector<uint8_t> rgba(static_cast<size_t>(Width) * Height * 4);
    surface->ReadPixels(rgba.data());
    glDeleteTextures(5, Textures);
    noDisplay.reset();

    const std::vector<uint8_t> offscreenPicture = RgbOf(rgba);
    ASSERT_EQ(offscreenPicture.size(), inWindow.size());
    // Text, the clock, the panel's textures: a picture worth comparing.
    EXPECT_GT(LitPixels(inWindow), 5000u);
    size_t differing = 0;
    for (size_t i = 0; i < inWindow.size(); ++i) differing += inWindow[i] != offscreenPicture[i];
    EXPECT_EQ(differing, 0u);
}

}  // namespace
