#include "platform/window/wayland.h"

#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#ifndef VELTRA_LIBDECOR_PLUGIN_DIR
#define VELTRA_LIBDECOR_PLUGIN_DIR "/usr/lib/x86_64-linux-gnu/libdecor/plugins-1"
#endif

namespace window {
namespace {

void NoteGlobal(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    auto* offers = static_cast<CompositorOffers*>(data);
    if (strcmp(interface, "zxdg_decoration_manager_v1") == 0) offers->ServerDecorations = true;
}

void IgnoreRemoval(void*, wl_registry*, uint32_t) {}

const wl_registry_listener RegistryListener = {NoteGlobal, IgnoreRemoval};

}  // namespace

CompositorOffers QueryCompositor() {
    CompositorOffers offers;
    wl_display* display = wl_display_connect(nullptr);
    if (!display) return offers;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &offers);
    offers.Reached = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return offers;
}

std::string LibdecorPluginFolder() {
    const char* folder = getenv("LIBDECOR_PLUGIN_DIR");
    return folder && *folder ? folder : VELTRA_LIBDECOR_PLUGIN_DIR;
}

bool HoldsLibdecorPlugin(const std::string& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) return true;
    }
    return false;
}

bool WindowsGoUndecorated(const CompositorOffers& offers, bool libdecorAllowed,
                          bool libdecorPlugin) {
    if (!offers.Reached || offers.ServerDecorations) return false;
    return !libdecorAllowed || !libdecorPlugin;
}

}  // namespace window
