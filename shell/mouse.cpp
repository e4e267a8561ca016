#include "shell/mouse.h"

#include "audio/music.h"
#include "audio/speaker.h"
#include "overlay/panelnavigate.h"
#include "overlay/volumebar.h"
#include "platform/window/window.h"
#include "settings/commons.h"
#include "settings/settingstable.h"
#include "shell/mediacommands.h"
#include "shell/objects.h"
#include "utils/rect.h"
#include "utils/words.h"

namespace {

// Client coordinates: two unsigned 16-bit halves.
TPoint ClientPoint(intptr_t lParam) {
    const auto bits = static_cast<uintptr_t>(lParam);
    return {LowWord(bits), HighWord(bits)};
}

// Screen coordinates are signed: a monitor left of or above the primary one has
// negative ones.
TPoint ScreenPoint(intptr_t lParam) {
    const auto bits = static_cast<uintptr_t>(lParam);
    return {SignedLowWord(bits), SignedHighWord(bits)};
}

// The bar's last laid-out rectangle without its 5-pixel border (of a 96-dpi screen).
TRect VolumeHitArea() {
    return InflateRect(PanelNavigate->VolumeBar->BoundsRect, -Scaled(5), -Scaled(5));
}

// The top row of the hit area is 100; every row below is one less, a row being a pixel
// of a 96-dpi screen.
void SetVolumeFromPoint(const TRect& area, const TPoint& p) {
    SetVolume(VolumeRange.Max - (p.Y - area.Top) / Scaled(1));
}

// The length is truncated to whole seconds first, so the right end of the bar is
// just short of the end of the music.
void SeekToPoint(const TPoint& p) {
    const TRect& bar = PanelNavigate->PositionRect;
    const int64_t total = MusicLength();
    const int64_t offset = p.X - bar.Left;
    const double seconds = static_cast<double>(offset * total) / (bar.Right - bar.Left);
    SeekMusic(seconds);
}

// The first control of the panel that the point hits and that applies, and no other.
void ClickPanel(const TPoint& p) {
    const TPanelNavigate& panel = *PanelNavigate;
    if (PtInRect(panel.PlayRect, p.X, p.Y) && Settings.EnableSound) {
        PlayCommand();
    } else if (PtInRect(panel.PauseRect, p.X, p.Y) && PlayState != psPaused) {
        PauseMusic();
    } else if (PtInRect(panel.StopRect, p.X, p.Y) && PlayState != psStopped) {
        StopMusic();
    } else if (PtInRect(panel.PositionRect, p.X, p.Y) && MusicCanJump()) {
        SeekToPoint(p);
    } else if (PtInRect(panel.SpeakerRect, p.X, p.Y)) {
        ToggleSpeakerCommand();
    }
}

}  // namespace

void MouseLButtonDown(uintptr_t, intptr_t lParam) {
    const TPoint p = ClientPoint(lParam);
    const TRect area = VolumeHitArea();
    if (!PtInRect(area, p.X, p.Y)) return;
    SetVolumeFromPoint(area, p);
    VolumeDragging = true;
}

void MouseMove(uintptr_t, intptr_t lParam) {
    const TPoint p = ClientPoint(lParam);
    const TRect area = VolumeHitArea();
    if (PtInRect(area, p.X, p.Y) && VolumeDragging) SetVolumeFromPoint(area, p);
}

void MouseLButtonUp(uintptr_t, intptr_t lParam) {
    VolumeDragging = false;
    if (PlayState == psNone) return;
    ClickPanel(ClientPoint(lParam));
}

// One step per message, whatever the size of the delta.
void MouseWheel(HWND window, uintptr_t wParam, intptr_t lParam) {
    TPoint p = ScreenPoint(lParam);
    int x = p.X;
    int y = p.Y;
    window::ScreenToClient(window, x, y);
    if (!PtInRect(VolumeHitArea(), x, y)) return;
    SetVolume(Settings.VolumeMusic + (SignedHighWord(wParam) > 0 ? 1 : -1));
}
