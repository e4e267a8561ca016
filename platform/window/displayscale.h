// The desktop's display scale: how many screen pixels stand for one pixel of the
// player's picture (1 on a 96-dpi screen, 2 on a 192-dpi or 200 % one). A pure rule
// apart from gathering its facts.
#pragma once

#include <string>

namespace window {

constexpr int MinimumDisplayScale = 1;
constexpr int MaximumDisplayScale = 4;

// What the desktop says about its scale; an empty or zero fact says nothing.
struct ScaleFacts {
    std::string GdkScale;      // GDK_SCALE as set: the scale GTK programs are asked to use
    double FontDpi = 0;        // Xft.dpi of the X resources
    double HorizontalDpi = 0;  // the primary display's physical resolution, as SDL measures it
    double VerticalDpi = 0;
    int ScreenHeight = 0;  // the primary display's height in pixels
    int OutputScale = 0;   // native Wayland: the compositor's scale for the player's output
};

// In this order: GDK_SCALE; on native Wayland the output scale (the compositor knows its
// screens, and Xft.dpi there belongs to Xwayland); Xft.dpi, its multiple of 96 dpi with
// halves rounded down (144 dpi, 150 %, stays 1); the physical resolution, by GNOME's
// rule (2 from 192 dpi both ways on a screen at least 1200 pixels high, else 1). Kept
// within MinimumDisplayScale..MaximumDisplayScale; 1 when nothing says otherwise.
int ScaleOf(const ScaleFacts& facts);

// Xft.dpi of an X resource database in its text form (the RESOURCE_MANAGER property);
// 0 when it gives none.
double FontDpiOfResources(const std::string& resources);

// On Wayland: the screen pixels to a unit of SDL's window sizes on the primary output,
// measured on a high-DPI window that is never shown; 0 when it cannot be told.
int WaylandOutputScale();

// The facts of the desktop SDL's video part runs on (started by the caller), with the
// output scale the caller measured (0 off Wayland).
ScaleFacts GatherScaleFacts(int outputScale);

}  // namespace window
