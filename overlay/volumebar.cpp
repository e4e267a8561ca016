/*
 * Draws the volume meter and times its disappearance. Hovering or dragging resets Alpha and
 * Counter on each Draw; otherwise Counter runs up to VolumeFadeDelay, after which Alpha falls
 * every frame until the bar clears its own Visible flag. The owner's Counter is reset along with
 * them, which ties the panel's hiding to the bar's use.
 */
#include "overlay/volumebar.h"

#include <GL/gl.h>

#include <string>

#include "overlay/panelnavigate.h"
#include "resources/textures.h"
#include "settings/commons.h"
#include "shell/frame.h"
#include "utils/format.h"

bool VolumeDragging = false;

namespace {

constexpr double FadeStep = 0.01;

}  // namespace

// With the field's default of 0 the first Draw without hover or drag would hide the bar at once.
TVolumeBar::TVolumeBar() { Alpha = 1.0f; }

void TVolumeBar::Draw() {
    const int32_t w = Width;
    const int32_t h = Height;
    const int32_t volume = Settings.VolumeMusic;
    if (DeviceContext != FontDC) RebuildFont();
    Cursor = ReadCursor();
    if (PtInRect(BoundsRect, Cursor.X, Cursor.Y) || VolumeDragging) {
        Alpha = 1.0f;
        if (Navigate) Navigate->Counter = 0;  // a bar in use keeps the panel up
        Counter = 0;
    }

    glDisable(GL_BLEND);
    ++Counter;
    // Frames 1 to 99 after the last use are drawn without blending; the fade starts on the 100th.
    if (Counter >= VolumeFadeDelay) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(1.0f, 1.0f, 1.0f, Alpha);
        Alpha = static_cast<float>(Alpha - FadeStep);
    }

    glBindTexture(GL_TEXTURE_2D, Textures[1]);
    DrawFrame();

    // The inside: 5 pixels in from the frame on every side.
    const float inset = static_cast<float>(Scaled(5));
    const float right = static_cast<float>(w - Scaled(5));
    const float bottom = static_cast<float>(h - Scaled(5));
    // The texture is cropped by the same share as the quad, so the stripes don't stretch. Volume
    // 70 at height 106, unscaled: level 0.3, top 101 - 67.2 = 33.8.
    const float level = static_cast<float>(1.0 - volume / 100.0);
    const float top = static_cast<float>((h - Scaled(5)) - ((h - Scaled(10)) * volume) / 100.0);
    glBindTexture(GL_TEXTURE_2D, Textures[4]);
    glBegin(GL_QUADS);
    // The plain gradient half over the whole inside...
    glTexCoord2f(0.5f, 0.0f);
    glVertex2f(inset, inset);
    glTexCoord2f(0.5f, 1.0f);
    glVertex2f(inset, bottom);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(right, bottom);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(right, inset);
    // ...and the striped half from the bottom up to the level.
    glTexCoord2f(0.0f, level);
    glVertex2f(inset, top);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(inset, bottom);
    glTexCoord2f(0.5f, 1.0f);
    glVertex2f(right, bottom);
    glTexCoord2f(0.5f, level);
    glVertex2f(right, top);
    glEnd();

    // Texturing would tint the bitmap text, so it is off until the end.
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.0f, 0.5f, 1.0f, Alpha);
    glRasterPos2i(w + Scaled(10), Font.CharHeight);
    PrintText(Font.ListBase, Format("%d%%", {volume}));

    // Restored so that the next showing starts opaque with the full delay.
    if (!(Alpha > 0.0f)) {
        Alpha = 1.0f;
        Counter = 0;
        Visible = false;
    }
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
}
