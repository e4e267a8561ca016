/*
 * Draws the playback bar and runs its sliding in and out at the bottom edge, one step a frame.
 * UpdateLayout turns the panel's position and size into rectangles, which have to be current
 * before Draw uses them. Draw reads the cursor once, lets AdvanceShowState move SlideOffset, then
 * draws the frame and, unless the panel is hidden, the buttons, speaker, volume bar and position.
 * The rectangles ignore SlideOffset: only the drawing slides, while hit tests keep using the place
 * of the fully shown panel.
 */
#include "overlay/panelnavigate.h"

#include <GL/gl.h>

#include <algorithm>

#include "audio/music.h"
#include "audio/speaker.h"
#include "resources/textures.h"
#include "settings/commons.h"
#include "shell/frame.h"
#include "utils/format.h"

// The lengths below are pixels of a 96-dpi screen, scaled with the display where used.
namespace {

constexpr int32_t ButtonSize = 32;
constexpr int32_t ButtonSpacing = 45;
constexpr int32_t SpeakerSize = 16;
constexpr int32_t HiddenStrip = 5;    // pixels of a hidden panel left above the bottom edge
constexpr int32_t VolumeBarGap = 10;  // between the volume bar's bottom and the speaker
// Inner length of the trough, from x 2 to x 130. A Fraction of 0.5 ends the filled part at 0.5 *
// 128 + 2 = 66.
constexpr float TroughLength = 128.0f;

// Corners run top-left, bottom-left, bottom-right, top-right, in unscaled pixels with y down;
// DrawQuad applies the scale.
struct TTexturedQuad {
    float X[4];
    float Y[4];
    float S[4];
    float T[4];
};

// The trough of the position bar: the atlas's green bar in caps, edges and middle.
const TTexturedQuad TroughQuads[5] = {
    {{0, 0, 2, 2},
     {0, 12, 12, 0},
     {0.125f, 0.125f, 0.140625f, 0.140625f},
     {0.375f, 0.46875f, 0.46875f, 0.375f}},
    {{130, 130, 132, 132},
     {0, 12, 12, 0},
     {0.859375f, 0.859375f, 0.875f, 0.875f},
     {0.375f, 0.46875f, 0.46875f, 0.375f}},
    {{2, 2, 130, 130},
     {0, 2, 2, 0},
     {0.140625f, 0.140625f, 0.859375f, 0.859375f},
     {0.375f, 0.390625f, 0.390625f, 0.375f}},
    {{2, 2, 130, 130},
     {10, 12, 12, 10},
     {0.140625f, 0.140625f, 0.859375f, 0.859375f},
     {0.453125f, 0.46875f, 0.46875f, 0.453125f}},
    {{2, 2, 130, 130},
     {2, 10, 10, 2},
     {0.140625f, 0.140625f, 0.859375f, 0.859375f},
     {0.390625f, 0.453125f, 0.453125f, 0.390625f}},
};

// Emits vertices only, so it has to be called between glBegin(GL_QUADS) and glEnd.
void DrawQuad(const TTexturedQuad& quad, float scale) {
    for (int i = 0; i < 4; ++i) {
        glTexCoord2f(quad.S[i], quad.T[i]);
        glVertex2f(quad.X[i] * scale, quad.Y[i] * scale);
    }
}

TRect Offset(TRect r, int32_t dx, int32_t dy) {
    return MakeRect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy);
}

}  // namespace

// The result picks a row of the button texture. The button of the current state gives 0 even when
// hovered.
int ButtonLook(TPlayState state, TPlayState own, bool hovered) {
    if (state == own) return 0;
    return hovered ? 1 : 2;
}

// The result picks one of four icons side by side. DrawButtons also relies on 1, hovered and not
// muted, to open the volume bar.
int SpeakerIcon(bool hovered, bool muted) {
    if (hovered) return muted ? 3 : 1;
    return muted ? 2 : 0;
}

TPositionDisplay PositionDisplay(int64_t position, int64_t length, TPlayState state,
                                 bool enableSound) {
    // Only the low 32 bits are kept, as unsigned numbers.
    uint32_t p = static_cast<uint32_t>(position);
    const uint32_t n = static_cast<uint32_t>(length);
    // Zeroing the position here clears the elapsed time, the bar and the percentage together,
    // while the total length stays visible.
    if (state == psStopped || !enableSound) p = 0;
    TPositionDisplay display;
    // A position past the length (a length that was short) fills the trough, no more.
    display.Fraction =
        n == 0 ? 0.0f : static_cast<float>(std::min(1.0, static_cast<double>(p) / n));
    // The percentage is taken from the 32-bit fraction, so 29 of 100 gives 28.
    const auto percent = static_cast<uint32_t>(static_cast<double>(display.Fraction) * 100.0);
    // Position 75 of 200 gives "01:15 / 03:20 (37%)". The time itself is not clamped: 130 of 120
    // reads "02:10 / 02:00 (100%)".
    display.Text =
        Format("%.2d:%.2d / %.2d:%.2d (%.2d%%)", {p / 60, p % 60, n / 60, n % 60, percent});
    return display;
}

TPanelNavigate::TPanelNavigate() : PositionSource(MusicPosition), LengthSource(MusicLength) {
    // The base constructor has just built the font for this context, so the first Draw need not
    // rebuild it unless the context changes in between.
    FontDC = DeviceContext;
    VolumeBar = std::make_unique<TVolumeBar>();
    // The bar holds a plain pointer back to this panel, which owns it.
    VolumeBar->Navigate = this;
    VolumeBar->Width = Scaled(VolumeBarWidth);
    VolumeBar->Height = Scaled(VolumeBarHeight);
    VolumeBar->Visible = false;
}

TPanelNavigate::~TPanelNavigate() = default;

// Has to run again after Left, Top, Width or Height changes, as the rectangles are absolute window
// pixels. With Height 64, Top 100 and no display scaling, buttonTop is (64 - 32) / 2 + 100 = 116.
void TPanelNavigate::UpdateLayout() {
    const int32_t l = Left;
    const int32_t t = Top;
    BoundsRect = MakeRect(l, t, l + Width, t + Height);
    const int32_t button = Scaled(ButtonSize);
    const int32_t buttonTop = (Height - button) / 2 + t;
    PlayRect = MakeRect(l + Scaled(12), buttonTop, l + Scaled(12) + button, buttonTop + button);
    PauseRect = Offset(PlayRect, Scaled(ButtonSpacing), 0);
    StopRect = Offset(PauseRect, Scaled(ButtonSpacing), 0);
    // At a scale of 1 this lies one pixel inside the 132 by 12 trough, which DrawPosition draws
    // from 45, 22 off StopRect.
    PositionRect = MakeRect(StopRect.Left + Scaled(46), StopRect.Top + Scaled(23),
                            StopRect.Left + Scaled(176), StopRect.Top + Scaled(33));
    const int32_t speaker = Scaled(SpeakerSize);
    const int32_t speakerTop = (Height - speaker) / 2 + t;
    // Measured from the right edge, so the speaker follows the panel's width while the buttons
    // stay at the left.
    SpeakerRect = MakeRect(BoundsRect.Right - Scaled(28), speakerTop, BoundsRect.Right - Scaled(12),
                           speakerTop + speaker);
}

void TPanelNavigate::TranslateTo(const TRect& r) const {
    // Dropping the previous translation lets callers place elements in turn without undoing the
    // last one.
    glLoadIdentity();
    glTranslatef(static_cast<float>(r.Left), static_cast<float>(r.Top + SlideOffset), 0.0f);
}

void TPanelNavigate::AdvanceShowState() {
    // BoundsRect does not slide, so the mouse brings a hidden panel back from anywhere in its full
    // area, not just from the visible strip. SlideOffset is kept, so a panel caught halfway turns
    // round where it is.
    if (PtInRect(BoundsRect, Cursor.X, Cursor.Y)) {
        if (ShowState == ssHiding || ShowState == ssHidden)
            ShowState = ssShowing;
        else if (ShowState == ssShown)
            Counter = 0;
    }
    switch (ShowState) {
        // It slides a pixel a frame down and two up, in pixels of a 96-dpi screen.
        case ssHiding:
            ++Counter;
            // With Height 64 and a scale of 1 the offset grows to 59 in 59 frames, and the next
            // frame switches to ssHidden.
            if (SlideOffset < Height - Scaled(HiddenStrip)) {
                SlideOffset += Scaled(1);
            } else {
                Counter = 0;
                ShowState = ssHidden;
            }
            break;
        case ssHidden:
            break;
        case ssShowing:
            // Steps of two can pass zero: from 59 the offset reaches -1 after 30 frames, and the
            // frame after that sets ssShown.
            if (SlideOffset > 0)
                SlideOffset -= Scaled(2);
            else
                ShowState = ssShown;
            break;
        case ssShown:
            // The counter grows only while AutoHide is on, and the hover test above sets it back
            // to 0, so the delay counts frames without the mouse.
            if (Settings.AutoHide && ++Counter >= AutoHideDelay) {
                Counter = 0;
                // Showing may have ended at a negative offset; the slide down starts from exactly
                // zero.
                SlideOffset = 0;
                ShowState = ssHiding;
            }
            break;
    }
}

void TPanelNavigate::Draw() {
    if (DeviceContext != FontDC) RebuildFont();
    Begin2D();
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glColor4f(0.1f, 0.1f, 0.75f, 0.4f);
    // Read once and kept, so the show state, the buttons and the speaker judge the same mouse
    // position within a frame.
    Cursor = ReadCursor();
    AdvanceShowState();

    glTranslatef(static_cast<float>(Left), static_cast<float>(Top + SlideOffset), 0.0f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, Textures[1]);
    DrawFrame();
    if (ShowState != ssHidden) {
        DrawButtons();
        DrawPosition();
    }
    // DrawPosition turns texturing and blending off itself, but it does not run for a hidden
    // panel, which needs these two calls.
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    End2D();
}

void TPanelNavigate::DrawButtons() {
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, Textures[2]);

    struct TButton {
        const TRect& Rect;
        TPlayState Own;
        float S0;
        float S1;
    };
    const TButton buttons[3] = {
        {PlayRect, psPlaying, 0.0f, 1.0f / 3.0f},
        {PauseRect, psPaused, 1.0f / 3.0f, 2.0f / 3.0f},
        {StopRect, psStopped, 2.0f / 3.0f, 1.0f},
    };
    const auto size = static_cast<float>(Scaled(ButtonSize));
    for (const TButton& button : buttons) {
        // The look selects a 64-pixel row of the 192-pixel-high texture: look 1 covers t from 1/3
        // to 2/3. The lower t goes to the button's bottom edge, since y points down here.
        const int k = ButtonLook(PlayState, button.Own, PtInRect(button.Rect, Cursor.X, Cursor.Y));
        const float t0 = static_cast<float>(64 * k) / 192.0f;
        const float t1 = static_cast<float>(64 * k + 64) / 192.0f;
        TranslateTo(button.Rect);
        glBegin(GL_QUADS);
        glTexCoord2f(button.S0, t0);
        glVertex2f(0.0f, size);
        glTexCoord2f(button.S0, t1);
        glVertex2f(0.0f, 0.0f);
        glTexCoord2f(button.S1, t1);
        glVertex2f(size, 0.0f);
        glTexCoord2f(button.S1, t0);
        glVertex2f(size, size);
        glEnd();
    }

    const int m = SpeakerIcon(PtInRect(SpeakerRect, Cursor.X, Cursor.Y), SpeakerMuted);
    // Each icon is a quarter of the texture wide; icon 2 covers s from 0.5 to 0.75.
    const float s0 = static_cast<float>(m) / 4.0f;
    const float s1 = static_cast<float>(m + 1) / 4.0f;
    const auto icon = static_cast<float>(Scaled(SpeakerSize));
    glBindTexture(GL_TEXTURE_2D, Textures[3]);
    TranslateTo(SpeakerRect);
    glBegin(GL_QUADS);
    glTexCoord2f(s0, 0.0f);
    glVertex2f(0.0f, icon);
    glTexCoord2f(s0, 1.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(s1, 1.0f);
    glVertex2f(icon, 0.0f);
    glTexCoord2f(s1, 0.0f);
    glVertex2f(icon, icon);
    glEnd();

    TVolumeBar& bar = *VolumeBar;
    // Half the difference in width, which centres the bar over the speaker: a 28-pixel bar over a
    // 16-pixel icon gives 6.
    const int32_t d = (bar.Width - (SpeakerRect.Right - SpeakerRect.Left)) / 2;
    // Opens only on a fully shown panel, because the bar's rectangle is computed without
    // SlideOffset. Hovering on keeps its counter at 0; once visible, the bar is drawn even after
    // the mouse has left the speaker.
    if (m == 1 && ShowState == ssShown) {
        bar.Visible = true;
        bar.Counter = 0;
        bar.Left = SpeakerRect.Left - d;
        bar.Top = SpeakerRect.Top - bar.Height - Scaled(VolumeBarGap);
        bar.BoundsRect = MakeRect(bar.Left, bar.Top, bar.Left + bar.Width, bar.Top + bar.Height);
    }
    if (bar.Visible) {
        // Relative to the speaker's origin, still in force from TranslateTo(SpeakerRect), so the
        // drawn bar slides with the panel.
        glTranslatef(static_cast<float>(-d),
                     static_cast<float>(-(bar.Height + Scaled(VolumeBarGap))), 0.0f);
        bar.Draw();
    }
}

void TPanelNavigate::DrawPosition() {
    glDisable(GL_BLEND);
    // A null source reads as 0, and a length of 0 leaves the trough empty.
    const int64_t position = PositionSource ? PositionSource() : 0;
    const int64_t length = LengthSource ? LengthSource() : 0;
    const TPositionDisplay display =
        PositionDisplay(position, length, PlayState, Settings.EnableSound);

    const auto scale = static_cast<float>(Scaled(1));
    glBindTexture(GL_TEXTURE_2D, Textures[1]);
    TranslateTo(StopRect);
    glTranslatef(45.0f * scale, 22.0f * scale, 0.0f);
    glColor4f(0.1f, 0.75f, 0.1f, 0.9f);
    glBegin(GL_QUADS);
    for (const TTexturedQuad& quad : TroughQuads) DrawQuad(quad, scale);
    glEnd();

    // The whole red gradient bar of the atlas squeezed into the elapsed part.
    const float end = (display.Fraction * TroughLength + 2.0f) * scale;
    // White leaves the texture's own colours unchanged after the green tint of the trough.
    glColor3f(1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.125f, 0.3125f);
    glVertex2f(2.0f * scale, 2.0f * scale);
    glTexCoord2f(0.125f, 0.375f);
    glVertex2f(2.0f * scale, 10.0f * scale);
    glTexCoord2f(0.875f, 0.375f);
    glVertex2f(end, 10.0f * scale);
    glTexCoord2f(0.875f, 0.3125f);
    glVertex2f(end, 2.0f * scale);
    glEnd();

    // Bitmap text is textured like other fragments, so texturing must be off before printing.
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.0f, 0.5f, 1.0f, 1.0f);
    // The raster position takes the current colour when it is set, so glColor4f has to come first.
    // The origin is still the trough's corner, which puts the text 10 scaled pixels above it.
    glRasterPos2i(0, -Scaled(10));
    PrintText(Font.ListBase, display.Text);
}
