/*
 * Asks a Wayland compositor what it supports and judges from that, and from libdecor's plugin
 * folder, whether a window stays without a title bar. It also exports a surface under a name that
 * other connections can use. Both jobs work alike: a registry listener writes what it hears
 * through its data pointer, and a blocking roundtrip makes the answers arrive before the code
 * reads them.
 */
#include "platform/window/wayland.h"

#include <wayland-client.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "xdg-foreign-unstable-v1-client-protocol.h"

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
    // The roundtrip returns once the globals announced so far have reached NoteGlobal; it gives -1
    // on failure, otherwise a count of events that may be 0.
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
    // With the error code, a folder that is missing or unreadable gives an empty loop, hence
    // false, instead of an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // Only names ending in ".so" count: "libx.so" does, "libx.so.0" and a bare ".so" do not.
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0) return true;
    }
    return false;
}

bool WindowsGoUndecorated(const CompositorOffers& offers, bool libdecorAllowed,
                          bool libdecorPlugin) {
    // A compositor that did not answer gives false, so nothing is claimed about it.
    if (!offers.Reached || offers.ServerDecorations) return false;
    return !libdecorAllowed || !libdecorPlugin;
}

struct ExportedSurface::Objects {
    wl_display* Display = nullptr;
    wl_event_queue* Queue = nullptr;
    zxdg_exporter_v1* Exporter = nullptr;
    zxdg_exported_v1* Exported = nullptr;
    // 0 until the registry announces an exporter.
    uint32_t ExporterName = 0;
};

namespace {

void NoteExporter(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t) {
    if (strcmp(interface, zxdg_exporter_v1_interface.name) == 0)
        *static_cast<uint32_t*>(data) = name;
}

const wl_registry_listener ExporterListener = {NoteExporter, IgnoreRemoval};

void TakeHandle(void* data, zxdg_exported_v1*, const char* handle) {
    *static_cast<std::string*>(data) = handle;
}

const zxdg_exported_v1_listener HandleListener = {TakeHandle};

}  // namespace

ExportedSurface::ExportedSurface(wl_display* display, wl_surface* surface)
    : Held(std::make_unique<Objects>()) {
    if (!display || !surface) return;
    Held->Display = display;
    Held->Queue = wl_display_create_queue(display);
    // The wrapper lets the registry start out on the private queue; moved there after its
    // creation, its first events could already have landed on the default queue.
    auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), Held->Queue);
    wl_registry* registry = wl_display_get_registry(wrapped);
    wl_registry_add_listener(registry, &ExporterListener, &Held->ExporterName);
    wl_display_roundtrip_queue(display, Held->Queue);
    if (Held->ExporterName != 0) {
        Held->Exporter = static_cast<zxdg_exporter_v1*>(
            wl_registry_bind(registry, Held->ExporterName, &zxdg_exporter_v1_interface, 1));
        Held->Exported = zxdg_exporter_v1_export(Held->Exporter, surface);
        zxdg_exported_v1_add_listener(Held->Exported, &HandleListener, &Handle_);
        // A second roundtrip, since the handle comes as an event answering the export.
        wl_display_roundtrip_queue(display, Held->Queue);
    }
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(wrapped);
}

ExportedSurface::~ExportedSurface() {
    // Proxies go before the queue they are attached to, and the flush sends their destroy
    // requests. The display is borrowed, so it must still be open here.
    if (Held->Exported) zxdg_exported_v1_destroy(Held->Exported);
    if (Held->Exporter) zxdg_exporter_v1_destroy(Held->Exporter);
    if (Held->Queue) {
        wl_display_flush(Held->Display);
        wl_event_queue_destroy(Held->Queue);
    }
}

}  // namespace window
