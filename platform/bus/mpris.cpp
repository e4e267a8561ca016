#include "platform/bus/mpris.h"

#include <gio/gio.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/bus/session.h"
#include "utils/formats.h"

namespace bus {

namespace {

const char* const UriSchemes[] = {"file", nullptr};

const char* const MprisXml =
    "<node>"
    "  <interface name='org.mpris.MediaPlayer2'>"
    "    <method name='Raise'/>"
    "    <method name='Quit'/>"
    "    <property name='CanQuit' type='b' access='read'/>"
    "    <property name='CanRaise' type='b' access='read'/>"
    "    <property name='HasTrackList' type='b' access='read'/>"
    "    <property name='Identity' type='s' access='read'/>"
    "    <property name='DesktopEntry' type='s' access='read'/>"
    "    <property name='SupportedUriSchemes' type='as' access='read'/>"
    "    <property name='SupportedMimeTypes' type='as' access='read'/>"
    "  </interface>"
    "  <interface name='org.mpris.MediaPlayer2.Player'>"
    "    <method name='Next'/>"
    "    <method name='Previous'/>"
    "    <method name='Pause'/>"
    "    <method name='PlayPause'/>"
    "    <method name='Stop'/>"
    "    <method name='Play'/>"
    "    <method name='Seek'><arg direction='in' name='Offset' type='x'/></method>"
    "    <method name='SetPosition'>"
    "      <arg direction='in' name='TrackId' type='o'/>"
    "      <arg direction='in' name='Position' type='x'/>"
    "    </method>"
    "    <method name='OpenUri'><arg direction='in' name='Uri' type='s'/></method>"
    "    <signal name='Seeked'><arg name='Position' type='x'/></signal>"
    "    <property name='PlaybackStatus' type='s' access='read'/>"
    "    <property name='Rate' type='d' access='read'/>"
    "    <property name='Metadata' type='a{sv}' access='read'/>"
    "    <property name='Volume' type='d' access='readwrite'/>"
    "    <property name='Position' type='x' access='read'/>"
    "    <property name='MinimumRate' type='d' access='read'/>"
    "    <property name='MaximumRate' type='d' access='read'/>"
    "    <property name='CanGoNext' type='b' access='read'/>"
    "    <property name='CanGoPrevious' type='b' access='read'/>"
    "    <property name='CanPlay' type='b' access='read'/>"
    "    <property name='CanPause' type='b' access='read'/>"
    "    <property name='CanSeek' type='b' access='read'/>"
    "    <property name='CanControl' type='b' access='read'/>"
    "  </interface>"
    "</node>";

// The path that names "no track" in MPRIS.
constexpr const char* NoTrackPath = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

PlayerState Current;
bool Published = false;
std::vector<guint> Registrations;

std::string TrackPath(uint32_t track) {
    if (track == 0) return NoTrackPath;
    return "/org/mpris/MediaPlayer2/veltra/track/" + std::to_string(track);
}

// D-Bus strings must be UTF-8; whatever is not becomes replacement characters.
GVariant* Text(const std::string& text) {
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    GVariant* value = g_variant_new_string(valid);
    g_free(valid);
    return value;
}

const char* StatusName(PlaybackStatus status) {
    switch (status) {
        case PlaybackStatus::Playing:
            return "Playing";
        case PlaybackStatus::Paused:
            return "Paused";
        default:
            return "Stopped";
    }
}

GVariant* Metadata(const PlayerState& state) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "mpris:trackid",
                          g_variant_new_object_path(TrackPath(state.Track).c_str()));
    if (state.Track != 0) {
        if (state.Length > 0)
            g_variant_builder_add(&builder, "{sv}", "mpris:length",
                                  g_variant_new_int64(state.Length));
        if (!state.Title.empty())
            g_variant_builder_add(&builder, "{sv}", "xesam:title", Text(state.Title));
        if (!state.Artist.empty()) {
            GVariant* artist = Text(state.Artist);
            g_variant_builder_add(&builder, "{sv}", "xesam:artist",
                                  g_variant_new_array(G_VARIANT_TYPE_STRING, &artist, 1));
        }
        // A name from the INI may be relative to the working folder; a URI never is.
        gchar* path = g_canonicalize_filename(state.FilePath.c_str(), nullptr);
        if (gchar* uri = g_filename_to_uri(path, nullptr, nullptr)) {
            g_variant_builder_add(&builder, "{sv}", "xesam:url", g_variant_new_string(uri));
            g_free(uri);
        }
        g_free(path);
    }
    return g_variant_builder_end(&builder);
}

// The formats the player plays, as the desktop entry offers it for them.
GVariant* MimeTypeList() {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_STRING_ARRAY);
    for (const std::string& type : PlayableMimeTypes())
        g_variant_builder_add(&builder, "s", type.c_str());
    return g_variant_builder_end(&builder);
}

GVariant* RootProperty(const gchar* name) {
    const std::string n = name;
    if (n == "CanQuit" || n == "CanRaise") return g_variant_new_boolean(true);
    if (n == "HasTrackList") return g_variant_new_boolean(false);
    if (n == "Identity") return g_variant_new_string("Veltra");
    if (n == "DesktopEntry") return g_variant_new_string("veltra");
    if (n == "SupportedUriSchemes") return g_variant_new_strv(UriSchemes, -1);
    if (n == "SupportedMimeTypes") return MimeTypeList();
    return nullptr;
}

GVariant* PlayerProperty(const PlayerState& state, const std::string& name) {
    if (name == "PlaybackStatus") return g_variant_new_string(StatusName(state.Status));
    if (name == "Rate" || name == "MinimumRate" || name == "MaximumRate")
        return g_variant_new_double(1.0);
    if (name == "Metadata") return Metadata(state);
    if (name == "Volume") return g_variant_new_double(state.Volume);
    if (name == "Position") return g_variant_new_int64(state.Position);
    if (name == "CanGoNext") return g_variant_new_boolean(state.CanGoNext);
    if (name == "CanGoPrevious") return g_variant_new_boolean(state.CanGoPrevious);
    if (name == "CanPlay") return g_variant_new_boolean(state.CanPlay);
    if (name == "CanPause") return g_variant_new_boolean(state.CanPause);
    if (name == "CanSeek") return g_variant_new_boolean(state.CanSeek);
    if (name == "CanControl") return g_variant_new_boolean(true);
    return nullptr;
}

GVariant* GetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar* interfaceName,
                      const gchar* propertyName, GError** error, gpointer) {
    GVariant* value = g_strcmp0(interfaceName, MprisInterface) == 0
                          ? RootProperty(propertyName)
                          : PlayerProperty(Current, propertyName);
    if (!value)
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s",
                    propertyName);
    return value;
}

gboolean SetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar* interfaceName,
                     const gchar* propertyName, GVariant* value, GError** error, gpointer) {
    if (g_strcmp0(interfaceName, MprisPlayerInterface) != 0 ||
        g_strcmp0(propertyName, "Volume") != 0) {
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "%s is read-only",
                    propertyName);
        return false;
    }
    double volume = g_variant_get_double(value);
    if (std::isnan(volume)) volume = 0.0;
    Request request{MprisPlayerInterface, "Volume", {}, 0, Combining::Level};
    request.Number = std::llround(std::clamp(volume, 0.0, 1.0) * 1e6);
    if (!PostRequest(std::move(request))) {
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_LIMITS_EXCEEDED,
                    "The player has too many calls waiting; try again");
        return false;
    }
    return true;
}

// SetPosition is ignored for another track, and for a position outside this one.
bool AcceptsPosition(const char* trackId, int64_t position) {
    return Current.Track != 0 && TrackPath(Current.Track) == trackId && position >= 0 &&
           position <= Current.Length;
}

void HandleCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interfaceName,
                const gchar* methodName, GVariant* parameters, GDBusMethodInvocation* invocation,
                gpointer) {
    Request request{interfaceName, methodName, {}, 0};
    const std::string method = methodName;
    bool queue = true;
    if (method == "Seek") {
        g_variant_get(parameters, "(x)", &request.Number);
        request.Combines = Combining::Move;
    } else if (method == "SetPosition") {
        const gchar* trackId = nullptr;
        g_variant_get(parameters, "(&ox)", &trackId, &request.Number);
        queue = AcceptsPosition(trackId, request.Number);
        request.Combines = Combining::Position;
    } else if (method == "OpenUri") {
        const gchar* uri = nullptr;
        g_variant_get(parameters, "(&s)", &uri);
        gchar* host = nullptr;
        // GLib refuses an escaped NUL or slash; a host's name is given back to us.
        gchar* path = g_filename_from_uri(uri, &host, nullptr);
        const bool local = host == nullptr || g_ascii_strcasecmp(host, "localhost") == 0;
        g_free(host);
        if (!path || !local) {
            g_free(path);
            g_dbus_method_invocation_return_error(
                invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                "Only file:// URIs of this computer can be opened");
            return;
        }
        request.Strings.emplace_back(path);
        g_free(path);
    }
    if (queue && !PostRequest(std::move(request))) {
        ReturnBusy(invocation);
        return;
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

const GDBusInterfaceVTable VTable = {HandleCall, GetProperty, SetProperty, {}};

void EmitPropertiesChanged(GVariantBuilder* changed) {
    GDBusConnection* bus = Connection();
    if (!bus) return;
    g_dbus_connection_emit_signal(
        bus, nullptr, PlayerObjectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
        g_variant_new("(sa{sv}as)", MprisPlayerInterface, changed, nullptr), nullptr);
}

bool SameMetadata(const PlayerState& a, const PlayerState& b) {
    return a.Track == b.Track && a.Length == b.Length && a.Title == b.Title &&
           a.Artist == b.Artist && a.FilePath == b.FilePath;
}

// Sends PropertiesChanged with the properties that differ between the two states; a
// frame in which nothing changed builds nothing.
void AnnounceChanges(const PlayerState& old, const PlayerState& state) {
    const std::pair<const char*, bool> properties[] = {
        {"PlaybackStatus", old.Status != state.Status},
        {"Metadata", !SameMetadata(old, state)},
        {"Volume", old.Volume != state.Volume},
        {"CanGoNext", old.CanGoNext != state.CanGoNext},
        {"CanGoPrevious", old.CanGoPrevious != state.CanGoPrevious},
        {"CanPlay", old.CanPlay != state.CanPlay},
        {"CanPause", old.CanPause != state.CanPause},
        {"CanSeek", old.CanSeek != state.CanSeek},
    };
    if (std::none_of(std::begin(properties), std::end(properties),
                     [](const auto& p) { return p.second; }))
        return;
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    for (const auto& [name, differs] : properties)
        if (differs) g_variant_builder_add(&changed, "{sv}", name, PlayerProperty(state, name));
    EmitPropertiesChanged(&changed);
}

}  // namespace

bool ExportMpris() {
    GDBusConnection* bus = Connection();
    if (!bus) return false;
    if (!Registrations.empty()) return true;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(MprisXml, nullptr);
    if (!node) return false;
    bool ok = true;
    for (GDBusInterfaceInfo** info = node->interfaces; *info && ok; ++info) {
        GError* error = nullptr;
        guint id = g_dbus_connection_register_object(bus, PlayerObjectPath, *info, &VTable, nullptr,
                                                     nullptr, &error);
        if (id == 0) {
            g_printerr("veltra: cannot export the desktop control interface: %s\n",
                       error ? error->message : "unknown error");
            g_clear_error(&error);
            ok = false;
        } else {
            Registrations.push_back(id);
        }
    }
    g_dbus_node_info_unref(node);
    return ok;
}

void PublishPlayerState(const PlayerState& state) {
    // The first state after the export is nobody's news: it is only kept.
    const bool announce = !Registrations.empty() && Published;
    if (!Registrations.empty()) Published = true;
    if (announce) AnnounceChanges(Current, state);
    Current = state;  // assigned, not rebuilt: equal strings keep their storage
}

void EmitSeeked(int64_t position) {
    GDBusConnection* bus = Connection();
    if (!bus || Registrations.empty()) return;
    g_dbus_connection_emit_signal(bus, nullptr, PlayerObjectPath, MprisPlayerInterface, "Seeked",
                                  g_variant_new("(x)", position), nullptr);
}

void UnexportMpris() {
    GDBusConnection* bus = Connection();
    for (guint id : Registrations)
        if (bus) g_dbus_connection_unregister_object(bus, id);
    Registrations.clear();
    Published = false;
}

}  // namespace bus
