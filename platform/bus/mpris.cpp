/*
 * Puts the player on D-Bus as one object with the three MPRIS interfaces. State flows out through
 * PublishPlayerState and PublishTrackList, which compare what they are given with the kept copies,
 * store it and signal the differences; property reads are answered from those copies. Control
 * flows in the other way: method calls and property writes become Request values for PostRequest,
 * and nothing here acts on the player directly. Before ExportMpris has registered something,
 * publishing only stores. The copies are plain namespace variables without a lock, so publishers
 * and bus handlers count on running one at a time.
 */
#include "platform/bus/mpris.h"

#include <gio/gio.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/bus/session.h"
#include "utils/formats.h"
#include "utils/number.h"

namespace bus {

namespace {

// Ends in null because RootProperty passes a length of -1, which makes GLib count up to it.
const char* const UriSchemes[] = {"file", nullptr};

// GLib checks incoming calls and property writes against this description before the handlers run,
// which is why they unpack arguments without testing their types. A property added here also needs
// a branch in the matching property function, or reading it ends in the "No property" error.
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
    "    <property name='Shuffle' type='b' access='readwrite'/>"
    "    <property name='LoopStatus' type='s' access='readwrite'/>"
    "  </interface>"
    "  <interface name='org.mpris.MediaPlayer2.TrackList'>"
    "    <method name='GetTracksMetadata'>"
    "      <arg direction='in' name='TrackIds' type='ao'/>"
    "      <arg direction='out' name='Metadata' type='aa{sv}'/>"
    "    </method>"
    "    <method name='AddTrack'>"
    "      <arg direction='in' name='Uri' type='s'/>"
    "      <arg direction='in' name='AfterTrack' type='o'/>"
    "      <arg direction='in' name='SetAsCurrent' type='b'/>"
    "    </method>"
    "    <method name='RemoveTrack'><arg direction='in' name='TrackId' type='o'/></method>"
    "    <method name='GoTo'><arg direction='in' name='TrackId' type='o'/></method>"
    "    <signal name='TrackListReplaced'>"
    "      <arg name='Tracks' type='ao'/>"
    "      <arg name='CurrentTrack' type='o'/>"
    "    </signal>"
    "    <signal name='TrackAdded'>"
    "      <arg name='Metadata' type='a{sv}'/>"
    "      <arg name='AfterTrack' type='o'/>"
    "    </signal>"
    "    <signal name='TrackRemoved'><arg name='TrackId' type='o'/></signal>"
    "    <signal name='TrackMetadataChanged'>"
    "      <arg name='TrackId' type='o'/>"
    "      <arg name='Metadata' type='a{sv}'/>"
    "    </signal>"
    "    <property name='Tracks' type='ao' access='read'/>"
    "    <property name='CanEditTracks' type='b' access='read'/>"
    "  </interface>"
    "</node>";

// The path that names "no track" in MPRIS.
constexpr const char* NoTrackPath = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// The decimal id follows directly, as in .../track/7. Digits are allowed in an object path, so the
// id needs no escaping.
constexpr const char* TrackPathPrefix = "/org/mpris/MediaPlayer2/veltra/track/";

// PlayerProperty indexes this by the numeric value of the state's Loop, and WrittenRequest sends
// the index back as the request's number. The order must therefore stay that of the enum's values.
const char* const LoopNames[] = {"None", "Track", "Playlist"};

// The state last published. Reads of the player's properties, the SetPosition check and the
// current track's metadata all come from here, so they are as fresh as the last
// PublishPlayerState.
PlayerState Current;
// True once a state has been published since the export; it keeps the first one from being
// announced as a change.
bool Published = false;
// One id for each registered interface. Being non-empty is also the test for "exported" that the
// signal senders use.
std::vector<guint> Registrations;
// The list last published, in its order. PublishTrackList assigns over it, so a pointer from
// FindTrack must not be kept past the call that asked for it.
std::vector<TrackListEntry> Tracks;
// May be null; the listed tracks other than the current one then get empty descriptions.
TrackDescriber Describe = nullptr;
// What the describer said of each track of the list, by id: a track's file never
// changes (ids are never given again), and the describer reads the file's tags and
// cover, which is too slow to do again for every call of a desktop.
std::unordered_map<uint32_t, TrackDescription> Described;

std::string TrackPath(uint32_t track) {
    if (track == 0) return NoTrackPath;
    return TrackPathPrefix + std::to_string(track);
}

// The id a track path names; 0 for a path that names none of ours.
uint32_t TrackIdOf(const std::string& path) {
    const std::string_view prefix = TrackPathPrefix;
    if (path.compare(0, prefix.size(), prefix) != 0) return 0;
    // Text after the prefix that does not read as a number gives 0, the id FindTrack answers with
    // null, so a malformed path is treated like an unknown track.
    return ReadNumber<uint32_t>(std::string_view(path).substr(prefix.size()), 1).value_or(0);
}

// Id 0 means "no track" and is turned away before the search, so it can never match an entry.
const TrackListEntry* FindTrack(uint32_t id) {
    if (id == 0) return nullptr;
    for (const TrackListEntry& entry : Tracks)
        if (entry.Id == id) return &entry;
    return nullptr;
}

// D-Bus strings must be UTF-8; whatever is not becomes replacement characters.
GVariant* Text(const std::string& text) {
    gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
    // The variant holds its own copy, so the repaired text can be freed. It is returned with a
    // floating reference, which the container it is put into takes over.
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

// A file's URI; a name from the INI may be relative to the working folder, a URI never is.
std::string FileUri(const std::string& path) {
    // g_filename_to_uri accepts absolute paths only. Should it still fail, the text is empty and
    // AddText leaves the key out.
    gchar* absolute = g_canonicalize_filename(path.c_str(), nullptr);
    gchar* uri = g_filename_to_uri(absolute, nullptr, nullptr);
    std::string text = uri ? uri : "";
    g_free(uri);
    g_free(absolute);
    return text;
}

// An empty text adds no key at all, so a desktop sees a missing title as unknown and not as a
// blank one.
void AddText(GVariantBuilder* builder, const char* key, const std::string& text) {
    if (!text.empty()) g_variant_builder_add(builder, "{sv}", key, Text(text));
}

// xesam:artist and xesam:albumArtist are lists of names; ours have one.
void AddNames(GVariantBuilder* builder, const char* key, const std::string& name) {
    if (name.empty()) return;
    GVariant* names = Text(name);
    g_variant_builder_add(builder, "{sv}", key,
                          g_variant_new_array(G_VARIANT_TYPE_STRING, &names, 1));
}

// Builds the a{sv} map for the current track and for listed ones alike. Track 0 gets nothing but
// the NoTrack path as its id. A length of 0 or less is left out; otherwise it is sent unchanged,
// so it has to be in microseconds already, the unit of MPRIS.
GVariant* TrackMetadata(uint32_t track, int64_t length, const TrackDescription& description,
                        const std::string& filePath) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&builder, "{sv}", "mpris:trackid",
                          g_variant_new_object_path(TrackPath(track).c_str()));
    if (track != 0) {
        if (length > 0)
            g_variant_builder_add(&builder, "{sv}", "mpris:length", g_variant_new_int64(length));
        AddText(&builder, "xesam:title", description.Title);
        AddNames(&builder, "xesam:artist", description.Artist);
        AddText(&builder, "xesam:album", description.Album);
        AddNames(&builder, "xesam:albumArtist", description.AlbumArtist);
        // The value goes out as a signed 32-bit number, so larger ones are capped: 3000000000
        // becomes 2147483647 where a bare cast would turn it negative. 0 means unknown and is left
        // out.
        if (description.TrackNumber > 0)
            g_variant_builder_add(&builder, "{sv}", "xesam:trackNumber",
                                  g_variant_new_int32(static_cast<int32_t>(
                                      std::min<uint32_t>(description.TrackNumber, INT32_MAX))));
        if (!description.ArtPath.empty())
            AddText(&builder, "mpris:artUrl", FileUri(description.ArtPath));
        AddText(&builder, "xesam:url", FileUri(filePath));
    }
    return g_variant_builder_end(&builder);
}

GVariant* Metadata(const PlayerState& state) {
    return TrackMetadata(state.Track, state.Length, state.Description, state.FilePath);
}

// The formats the player plays, as the desktop entry offers it for them.
GVariant* MimeTypeList() {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE_STRING_ARRAY);
    for (const std::string& type : PlayableMimeTypes())
        g_variant_builder_add(&builder, "s", type.c_str());
    return g_variant_builder_end(&builder);
}

// Null stands for an unknown name; GetProperty turns it into a D-Bus error.
GVariant* RootProperty(const gchar* name) {
    const std::string n = name;
    if (n == "CanQuit" || n == "CanRaise") return g_variant_new_boolean(true);
    if (n == "HasTrackList") return g_variant_new_boolean(true);
    if (n == "Identity") return g_variant_new_string("Veltra");
    if (n == "DesktopEntry") return g_variant_new_string("veltra");
    if (n == "SupportedUriSchemes") return g_variant_new_strv(UriSchemes, -1);
    if (n == "SupportedMimeTypes") return MimeTypeList();
    return nullptr;
}

// Serves both GetProperty and AnnounceChanges. The state is a parameter because the announcement
// needs values of the new state while Current still holds the old one.
GVariant* PlayerProperty(const PlayerState& state, const std::string& name) {
    if (name == "PlaybackStatus") return g_variant_new_string(StatusName(state.Status));
    // Equal minimum and maximum tell desktops that the speed is fixed; Rate is accordingly
    // read-only in the XML.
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
    if (name == "Shuffle") return g_variant_new_boolean(state.Shuffle);
    if (name == "LoopStatus") return g_variant_new_string(LoopNames[static_cast<int>(state.Loop)]);
    return nullptr;
}

GVariant* TrackIds() {
    GVariantBuilder builder;
    // The array type is given in full, so an empty list still yields a valid empty array.
    g_variant_builder_init(&builder, G_VARIANT_TYPE("ao"));
    for (const TrackListEntry& entry : Tracks)
        g_variant_builder_add(&builder, "o", TrackPath(entry.Id).c_str());
    return g_variant_builder_end(&builder);
}

GVariant* TrackListProperty(const std::string& name) {
    if (name == "Tracks") return TrackIds();
    // Tells desktops not to offer editing. AddTrack and RemoveTrack are still answered by
    // HandleTrackListCall, with an empty reply and no effect.
    if (name == "CanEditTracks") return g_variant_new_boolean(false);
    return nullptr;
}

// Only the three interfaces of the XML are registered with this handler, so whatever is neither
// the root nor the track list is the player.
GVariant* GetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar* interfaceName,
                      const gchar* propertyName, GError** error, gpointer) {
    GVariant* value = nullptr;
    if (g_strcmp0(interfaceName, MprisInterface) == 0)
        value = RootProperty(propertyName);
    else if (g_strcmp0(interfaceName, MprisTrackListInterface) == 0)
        value = TrackListProperty(propertyName);
    else
        value = PlayerProperty(Current, propertyName);
    // GLib expects the error to be set whenever null is returned.
    if (!value)
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s",
                    propertyName);
    return value;
}

// A written property as the request it asks for; false (with the error set) for a
// property that cannot be written or a value that names nothing.
// A volume is a level nothing else waits on: a later one replaces one still waiting.
// Shuffle and LoopStatus decide where Next, Previous and GoTo lead, so they keep their
// place among the calls.
bool WrittenRequest(const std::string& name, GVariant* value, Request& request, GError** error) {
    // The request carries the property's name where a method call carries the method's, so whoever
    // takes it from the queue tells them apart by name.
    request = Request{MprisPlayerInterface, name, {}, 0, Combining::None};
    if (name == "Volume") {
        request.Combines = Combining::Level;
        double volume = g_variant_get_double(value);
        // std::clamp hands NaN through, and rounding NaN to an integer has no defined result, so
        // it is made silence first.
        if (std::isnan(volume)) volume = 0.0;
        // Request.Number is an integer, so the level travels in millionths: 0.5 becomes 500000,
        // and 1.7 is clamped to 1 and becomes 1000000.
        request.Number = std::llround(std::clamp(volume, 0.0, 1.0) * 1e6);
        return true;
    }
    if (name == "Shuffle") {
        request.Number = g_variant_get_boolean(value) ? 1 : 0;
        return true;
    }
    if (name == "LoopStatus") {
        const gchar* loop = g_variant_get_string(value, nullptr);
        for (int i = 0; i < 3; ++i)
            if (g_strcmp0(loop, LoopNames[i]) == 0) {
                // The index is the value sent: "Track" gives 1 and "Playlist" 2. The comparison is
                // exact, so "track" is refused.
                request.Number = i;
                return true;
            }
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                    "LoopStatus is None, Track or Playlist, not %s", loop);
        return false;
    }
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "%s is read-only",
                name.c_str());
    return false;
}

// True means only that the request was queued. Current is not touched here: a read straight
// afterwards still gives the old value, until the player publishes its new state.
gboolean SetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar* interfaceName,
                     const gchar* propertyName, GVariant* value, GError** error, gpointer) {
    if (g_strcmp0(interfaceName, MprisPlayerInterface) != 0) {
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "%s is read-only",
                    propertyName);
        return false;
    }
    Request request;
    if (!WrittenRequest(propertyName, value, request, error)) return false;
    // A refused request is reported to the caller as an error, so a write is never dropped
    // silently.
    if (!PostRequest(std::move(request))) {
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_LIMITS_EXCEEDED,
                    "The player has too many calls waiting; try again");
        return false;
    }
    return true;
}

// SetPosition is ignored for another track, and for a position outside this one.
bool AcceptsPosition(const char* trackId, int64_t position) {
    // The test for track 0 is needed because TrackPath(0) is the NoTrack path, which a caller
    // could send and so match. Both ends are allowed: with a length of 200, positions 0 and 200
    // pass and 201 does not.
    return Current.Track != 0 && TrackPath(Current.Track) == trackId && position >= 0 &&
           position <= Current.Length;
}

// A track of the list other than the current one, described once.
const TrackDescription& Description(const TrackListEntry& entry) {
    // The describer runs on the first request for an id, and its answer is kept even when empty.
    // The returned reference survives later insertions into the map, but not the erasing of this
    // entry or SetTrackDescriber, which clears the map.
    auto found = Described.find(entry.Id);
    if (found == Described.end())
        found =
            Described.emplace(entry.Id, Describe ? Describe(entry.FilePath) : TrackDescription{})
                .first;
    return found->second;
}

// The metadata of each listed track of the first MostTracksDescribed ids, in their
// order; the current one as the state says, the others as the describer does. Ids not
// in the list are left out.
GVariant* TracksMetadata(GVariant* parameters) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("aa{sv}"));
    GVariantIter* ids = nullptr;
    g_variant_get(parameters, "(ao)", &ids);
    const gchar* path = nullptr;
    // The limit counts ids asked for, listed or not, so one call has bounded work whatever a
    // desktop sends. "&o" borrows the path from the parameters, so it is not freed.
    for (size_t asked = 0; asked < MostTracksDescribed && g_variant_iter_next(ids, "&o", &path);
         ++asked) {
        const TrackListEntry* entry = FindTrack(TrackIdOf(path));
        if (!entry) continue;
        // The current track needs no describer, and its length is known, so its answer equals the
        // player's Metadata property.
        if (entry->Id == Current.Track)
            g_variant_builder_add_value(&builder, Metadata(Current));
        else
            g_variant_builder_add_value(
                &builder, TrackMetadata(entry->Id, 0, Description(*entry), entry->FilePath));
    }
    g_variant_iter_free(ids);
    // Passing the builder to g_variant_new also ends it, so there is no separate end call.
    return g_variant_new("(aa{sv})", &builder);
}

// Calls of the track list: the metadata is answered here, GoTo queued for a listed track.
void HandleTrackListCall(const std::string& method, GVariant* parameters,
                         GDBusMethodInvocation* invocation) {
    if (method == "GetTracksMetadata") {
        g_dbus_method_invocation_return_value(invocation, TracksMetadata(parameters));
        return;
    }
    if (method == "GoTo") {
        const gchar* path = nullptr;
        g_variant_get(parameters, "(&o)", &path);
        const TrackListEntry* entry = FindTrack(TrackIdOf(path));
        // A jump, as SetPosition is: the moves waiting before it are moot.
        if (entry && !PostRequest(Request{
                         MprisTrackListInterface, "GoTo", {}, entry->Id, Combining::Position})) {
            ReturnBusy(invocation);
            return;
        }
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

// Turns a call into a request and queues it. Methods without arguments, such as Next or Raise,
// need no branch: the interface and method names say it all. Branches exist only for methods whose
// arguments must be unpacked or checked. The empty reply means the request was accepted, not that
// the player has carried it out.
void HandleCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interfaceName,
                const gchar* methodName, GVariant* parameters, GDBusMethodInvocation* invocation,
                gpointer) {
    if (g_strcmp0(interfaceName, MprisTrackListInterface) == 0)
        return HandleTrackListCall(methodName, parameters, invocation);
    Request request{interfaceName, methodName, {}, 0};
    const std::string method = methodName;
    bool queue = true;
    if (method == "Seek") {
        // The offset is signed and relative to the position, so it needs no check against the
        // current track here.
        g_variant_get(parameters, "(x)", &request.Number);
        request.Combines = Combining::Move;
    } else if (method == "SetPosition") {
        const gchar* trackId = nullptr;
        g_variant_get(parameters, "(&ox)", &trackId, &request.Number);
        // A position that is refused is not queued, yet the caller gets the normal empty reply,
        // because MPRIS wants such calls ignored and not failed.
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
        // The path is null for a URI that is not a file one or is malformed. With a foreign host
        // it is set and has to be freed before the error is returned.
        if (!path || !local) {
            g_free(path);
            g_dbus_method_invocation_return_error(
                invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                "Only file:// URIs of this computer can be opened");
            return;
        }
        // The request keeps its own copy, so GLib's string can be freed before the request is
        // queued.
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

// Ends the builder by handing it to g_variant_new, so the caller must not use it afterwards. The
// null gives an empty list of invalidated names: the new values travel in the signal itself.
void EmitPropertiesChanged(GVariantBuilder* changed) {
    GDBusConnection* bus = Connection();
    if (!bus) return;
    g_dbus_connection_emit_signal(
        bus, nullptr, PlayerObjectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
        g_variant_new("(sa{sv}as)", MprisPlayerInterface, changed, nullptr), nullptr);
}

// A field added to TrackDescription and shown in TrackMetadata must be compared here too, or its
// change alone would never be announced.
bool SameDescription(const TrackDescription& a, const TrackDescription& b) {
    return a.Title == b.Title && a.Artist == b.Artist && a.Album == b.Album &&
           a.AlbumArtist == b.AlbumArtist && a.TrackNumber == b.TrackNumber &&
           a.ArtPath == b.ArtPath;
}

// Covers the four values Metadata is built from. The ids come first, so a change of track is
// settled without comparing strings.
bool SameMetadata(const PlayerState& a, const PlayerState& b) {
    return a.Track == b.Track && a.Length == b.Length &&
           SameDescription(a.Description, b.Description) && a.FilePath == b.FilePath;
}

// Sends PropertiesChanged with the properties that differ between the two states; a
// frame in which nothing changed builds nothing.
void AnnounceChanges(const PlayerState& old, const PlayerState& state) {
    // Position is left out on purpose: MPRIS does not announce its steady progress, and jumps are
    // told by EmitSeeked. Each name here must be one PlayerProperty knows, since its result goes
    // into the signal unchecked.
    const std::pair<const char*, bool> properties[] = {
        {"PlaybackStatus", old.Status != state.Status},
        {"Metadata", !SameMetadata(old, state)},
        {"Volume", old.Volume != state.Volume},
        {"CanGoNext", old.CanGoNext != state.CanGoNext},
        {"CanGoPrevious", old.CanGoPrevious != state.CanGoPrevious},
        {"CanPlay", old.CanPlay != state.CanPlay},
        {"CanPause", old.CanPause != state.CanPause},
        {"CanSeek", old.CanSeek != state.CanSeek},
        {"Shuffle", old.Shuffle != state.Shuffle},
        {"LoopStatus", old.Loop != state.Loop},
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

// The descriptions of tracks no longer in the list are let go of: their ids never
// come back.
void ForgetDescriptionsOfGoneTracks() {
    std::unordered_set<uint32_t> listed;
    listed.reserve(Tracks.size());
    for (const TrackListEntry& entry : Tracks) listed.insert(entry.Id);
    // erase returns the iterator after the removed entry, so the walk goes on without touching a
    // dead one. With 3, 4 and 5 described and 4, 5 and 6 listed, only 3 is dropped.
    for (auto it = Described.begin(); it != Described.end();)
        it = listed.count(it->first) ? std::next(it) : Described.erase(it);
}

}  // namespace

bool ExportMpris() {
    GDBusConnection* bus = Connection();
    if (!bus) return false;
    if (!Registrations.empty()) return true;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(MprisXml, nullptr);
    if (!node) return false;
    bool ok = true;
    // The array ends in null. Each interface is registered separately at the same object path with
    // the same handlers, and the first failure stops the loop.
    for (GDBusInterfaceInfo** info = node->interfaces; *info && ok; ++info) {
        GError* error = nullptr;
        guint id = g_dbus_connection_register_object(bus, PlayerObjectPath, *info, &VTable, nullptr,
                                                     nullptr, &error);
        if (id == 0) {
            g_printerr("veltra: cannot export the desktop control interface: %s\n",
                       error ? error->message : "unknown error");
            g_clear_error(&error);
            // Interfaces registered before the failure stay in Registrations, so UnexportMpris can
            // still take them down.
            ok = false;
        } else {
            Registrations.push_back(id);
        }
    }
    // Each registration holds its own reference to its interface description, so the parsed tree
    // can go.
    g_dbus_node_info_unref(node);
    return ok;
}

// Can be called every frame, exported or not. The announcement must come before the assignment,
// since it compares the new state with the old one in Current.
void PublishPlayerState(const PlayerState& state) {
    // The first state after the export is nobody's news: it is only kept.
    const bool announce = !Registrations.empty() && Published;
    if (!Registrations.empty()) Published = true;
    if (announce) AnnounceChanges(Current, state);
    Current = state;  // assigned, not rebuilt: equal strings keep their storage
}

// Tells desktops of a jump, as they otherwise reckon the position from the last one they know. The
// value is sent as given, in the microseconds MPRIS uses; without a connection or an export
// nothing happens.
void EmitSeeked(int64_t position) {
    GDBusConnection* bus = Connection();
    if (!bus || Registrations.empty()) return;
    g_dbus_connection_emit_signal(bus, nullptr, PlayerObjectPath, MprisPlayerInterface, "Seeked",
                                  g_variant_new("(x)", position), nullptr);
}

// Lists count as the same when their ids agree in order, so a changed entry with an unchanged id
// is stored but not signalled. Moving a track does count: 1, 2, 3 against 1, 3, 2 differs.
void PublishTrackList(const std::vector<TrackListEntry>& tracks, uint32_t current) {
    const bool same =
        tracks.size() == Tracks.size() &&
        std::equal(tracks.begin(), tracks.end(), Tracks.begin(),
                   [](const TrackListEntry& a, const TrackListEntry& b) { return a.Id == b.Id; });
    // Stored before anything else, because the clean-up and TrackIds below read Tracks. It happens
    // without a connection as well, so a later export answers with the present list.
    Tracks = tracks;
    if (!same) ForgetDescriptionsOfGoneTracks();
    GDBusConnection* bus = Connection();
    if (same || !bus || Registrations.empty()) return;
    g_dbus_connection_emit_signal(
        bus, nullptr, PlayerObjectPath, MprisTrackListInterface, "TrackListReplaced",
        g_variant_new("(@aoo)", TrackIds(), TrackPath(current).c_str()), nullptr);
    // Tracks is announced without its value, which TrackListReplaced carries.
    const gchar* const invalidated[] = {"Tracks", nullptr};
    g_dbus_connection_emit_signal(
        bus, nullptr, PlayerObjectPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
        g_variant_new("(s@a{sv}^as)", MprisTrackListInterface,
                      g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0), invalidated),
        nullptr);
}

void SetTrackDescriber(TrackDescriber describer) {
    Describe = describer;
    // What is kept came from the previous describer, so it must be asked for anew.
    Described.clear();
}

// Without a connection the ids are only forgotten. Current and Tracks stay as they are, and
// resetting Published makes the first state after a new export a silent one again.
void UnexportMpris() {
    GDBusConnection* bus = Connection();
    for (guint id : Registrations)
        if (bus) g_dbus_connection_unregister_object(bus, id);
    Registrations.clear();
    Published = false;
}

}  // namespace bus
