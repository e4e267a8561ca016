#include "platform/window/displayscale.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "utils/number.h"

namespace window {
namespace {

constexpr double BaseDpi = 96.0;
// GNOME's rule for a screen that tells only its physical size.
constexpr double HighDpiLimit = 192.0;
constexpr int HighDpiMinimumHeight = 1200;

int WithinRange(int scale) { return std::clamp(scale, MinimumDisplayScale, MaximumDisplayScale); }

// A whole number of at least 1, as GDK reads GDK_SCALE; 0 for anything else.
int PositiveWholeNumber(const std::string& text) {
    return ReadNumber<int>(text, 1, std::numeric_limits<int>::max()).value_or(0);
}

// The nearest multiple of 96 dpi, halves rounded down: 168 dpi gives 2, 144 gives 1.
int ScaleOfFontDpi(double dpi) { return static_cast<int>(std::ceil(dpi / BaseDpi - 0.5)); }

double XFontDpi() {
    const char* name = getenv("DISPLAY");
    if (!name || !*name) return 0;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 0;
    const char* resources = XResourceManagerString(display);
    const double dpi = resources ? FontDpiOfResources(resources) : 0;
    XCloseDisplay(display);
    return dpi;
}

}  // namespace

int ScaleOf(const ScaleFacts& facts) {
    if (int scale = PositiveWholeNumber(facts.GdkScale); scale > 0) return WithinRange(scale);
    if (facts.OutputScale > 0) return WithinRange(facts.OutputScale);
    if (facts.FontDpi > 0) return WithinRange(ScaleOfFontDpi(facts.FontDpi));
    if (facts.HorizontalDpi >= HighDpiLimit && facts.VerticalDpi >= HighDpiLimit &&
        facts.ScreenHeight >= HighDpiMinimumHeight)
        return WithinRange(2);
    return 1;
}

double FontDpiOfResources(const std::string& resources) {
    XrmInitialize();
    XrmDatabase database = XrmGetStringDatabase(resources.c_str());
    if (!database) return 0;
    char* type = nullptr;
    XrmValue value{};
    double dpi = 0;
    if (XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        char* end = nullptr;
        dpi = std::strtod(value.addr, &end);
        if (end == value.addr || !std::isfinite(dpi) || dpi < 0) dpi = 0;
    }
    XrmDestroyDatabase(database);
    return dpi;
}

int WaylandOutputScale() {
    SDL_Window* probe =
        SDL_CreateWindow("", 0, 0, 64, 64, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!probe) return 0;
    int width = 0, height = 0, pixelWidth = 0, pixelHeight = 0;
    SDL_GetWindowSize(probe, &width, &height);
    SDL_GetWindowSizeInPixels(probe, &pixelWidth, &pixelHeight);
    SDL_DestroyWindow(probe);
    return width > 0 ? pixelWidth / width : 0;
}

ScaleFacts GatherScaleFacts(int outputScale) {
    ScaleFacts facts;
    if (const char* gdk = getenv("GDK_SCALE")) facts.GdkScale = gdk;
    facts.OutputScale = outputScale;
    // Xft.dpi counts only when neither fact before it says anything; asking for it opens a
    // connection to the X server (on a Wayland desktop, perhaps starting Xwayland).
    if (PositiveWholeNumber(facts.GdkScale) == 0 && outputScale <= 0) facts.FontDpi = XFontDpi();
    float diagonal = 0, horizontal = 0, vertical = 0;
    if (SDL_GetDisplayDPI(0, &diagonal, &horizontal, &vertical) == 0) {
        facts.HorizontalDpi = horizontal;
        facts.VerticalDpi = vertical;
    }
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) facts.ScreenHeight = mode.h;
    return facts;
}

}  // namespace window
