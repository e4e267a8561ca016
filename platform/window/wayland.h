// What a Wayland compositor offers the player's window: title bars drawn by the
// compositor, or by libdecor's plugins on the program's side.
#pragma once

#include <string>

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

}  // namespace window
