// What a Wayland compositor offers the player's window: title bars drawn by the
// compositor, or by libdecor's plugins on the program's side; a name for the window that
// another connection (GTK's, for the dialogs) can give its own windows as their parent.
#pragma once

#include <memory>
#include <string>

struct wl_display;
struct wl_surface;

namespace window {

struct CompositorOffers {
    bool Reached = false;            // the compositor of WAYLAND_DISPLAY answered
    bool ServerDecorations = false;  // zxdg_decoration_manager_v1: it draws title bars
};

// Asks the compositor over a connection of its own (SDL's is left alone).
CompositorOffers QueryCompositor();

// The folder libdecor loads its plugins from: LIBDECOR_PLUGIN_DIR when set, else the
// one it was built with.
std::string LibdecorPluginFolder();
// True when the folder holds a plugin (a shared object).
bool HoldsLibdecorPlugin(const std::string& folder);

// A window gets no title bar when the compositor draws none and libdecor, which SDL
// then uses, is either switched off or has no plugin to draw one.
bool WindowsGoUndecorated(const CompositorOffers& offers, bool libdecorAllowed,
                          bool libdecorPlugin);

// The surface exported through xdg-foreign (zxdg_exporter_v1, which GTK 3 imports), on
// an event queue of its own so SDL's events are left alone. The handle is empty when the
// compositor does not offer the protocol; it names the surface while the object lives.
class ExportedSurface {
public:
    ExportedSurface(wl_display* display, wl_surface* surface);
    ~ExportedSurface();
    ExportedSurface(const ExportedSurface&) = delete;
    ExportedSurface& operator=(const ExportedSurface&) = delete;

    const std::string& Handle() const { return Handle_; }

private:
    struct Objects;
    std::unique_ptr<Objects> Held;
    std::string Handle_;
};

}  // namespace window
