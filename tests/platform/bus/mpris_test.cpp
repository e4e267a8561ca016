// The MPRIS object as a desktop sees it from its own connection: properties follow
// what the frame loop publishes, only what changed is announced, and calls become
// requests for the frame loop, filtered and clamped as the interfaces say.
#include "platform/bus/mpris.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bus/session.h"

namespace {

constexpr const char* Player = "org.mpris.MediaPlayer2.Player";
constexpr const char* TrackList = "org.mpris.MediaPlayer2.TrackList";
constexpr const char* Properties = "org.freedesktop.DBus.Properties";

// The desktop's side: a connection of its own, and the signals it has heard.
class Desktop : public ::testing::Test {
protected:
    // Runs once for the suite, so the connection, the exported objects and the name are shared by
    // its tests. The name is claimed last: whoever finds the player by its name then finds the
    // objects already there.
    static void SetUpTestSuite() {
        ASSERT_TRUE(bus::Connect()) << "no session bus: run under dbus-run-session";
        ASSERT_TRUE(bus::ExportMpris());
        ASSERT_EQ(bus::OwnName(), bus::NameClaim::Owned);
    }

    void SetUp() override {
        // g_bus_get_sync would hand out the connection GDBus shares within a process. One opened
        // from the address has a unique name of its own, so calls and signals really travel
        // through the bus daemon.
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        // The message bus flag makes GDBus say Hello to the daemon, which is what gives this
        // connection its unique name. Without it the daemon would not route calls for it.
        Peer = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        g_free(address);
        ASSERT_NE(Peer, nullptr);
        // Interface and member are left null, so PropertiesChanged, Seeked and TrackListReplaced
        // all arrive at Heard; only the sender and the object path filter.
        Subscription = g_dbus_connection_signal_subscribe(
            Peer, bus::PlayerBusName, nullptr, nullptr, bus::PlayerObjectPath, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, &Desktop::Heard, this, nullptr);
        // The request queue belongs to the process, not to the fixture: what an earlier test left
        // waiting would be counted in this one.
        DrainRequests();
        Publish(bus::PlayerState{});
        Publish(bus::PlayerState{});
        // Has to come after the publishes: going back to the empty state may itself announce
        // changes, and Publish has settled by the time it returns, so those signals are already in
        // the list.
        Signals.clear();
    }

    void TearDown() override {
        if (Reply) g_variant_unref(Reply);
        // The subscription holds a bare pointer to this fixture and its id means something only on
        // Peer, so it goes before the connection is let go.
        g_dbus_connection_signal_unsubscribe(Peer, Subscription);
        g_object_unref(Peer);
    }

    static void Heard(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                      GVariant* parameters, gpointer self) {
        // Printed with type annotations, unlike in GetText. That is why expected signals read
        // "int64 12000000" and show an empty string array as "@as []".
        gchar* text = g_variant_print(parameters, true);
        static_cast<Desktop*>(self)->Signals.push_back(std::string(name) + " " + text);
        g_free(text);
    }

    // Both ends share the default main context: iterate until the bus is quiet.
    static void Settle() {
        // Twenty rounds of 2 ms give at least 40 ms. One empty look at the context proves little,
        // since a message may still be in the daemon or in GDBus's worker thread. Tests that
        // expect silence rely on this span.
        for (int round = 0; round < 20; ++round) {
            g_usleep(2000);
            while (g_main_context_iteration(nullptr, false)) {
            }
        }
    }

    // Signals holds whatever the new state announced once this returns. Calls to bus that do not
    // go through here, such as EmitSeeked or PublishTrackList, need a Settle of their own.
    void Publish(const bus::PlayerState& state) {
        bus::PublishPlayerState(state);
        Settle();
    }

    // Calls a method of the player without waiting on the loop that must answer it.
    void Call(const char* interfaceName, const char* method, GVariant* args) {
        // A synchronous call would block the very thread whose main context has to run the
        // player's handler, and could only time out. A floating args is taken over by the call;
        // null stands for a method without arguments. After 5000 ms without an answer the call
        // ends as an error.
        g_dbus_connection_call(Peer, bus::PlayerBusName, bus::PlayerObjectPath, interfaceName,
                               method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                               &Desktop::Answered, this);
        // Resetting the count after the call has started loses nothing, because Answered runs only
        // when the context is iterated. The blocking iteration below also ends for a failed or
        // timed out call, as Answered is run for those too.
        Answers = 0;
        while (Answers == 0) g_main_context_iteration(nullptr, true);
    }

    static void Answered(GObject* source, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        // A refused call gives a null reply and an error, so Reply is null exactly when the error
        // is set, and an empty LastError means that the player accepted the call.
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        auto* desktop = static_cast<Desktop*>(self);
        desktop->LastError = error ? error->message : "";
        // The reply is kept only until the next one arrives. A test that reads Reply must do so
        // before it makes another call, and GetText makes one as well.
        if (desktop->Reply) g_variant_unref(desktop->Reply);
        desktop->Reply = reply;
        g_clear_error(&error);
        desktop->Answers += 1;
    }

    // Hands the caller a reference to unref, independent of Reply, so it outlives later calls. On
    // failure the test is marked failed and null comes back.
    GVariant* Get(const char* interfaceName, const char* name) {
        Call("org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interfaceName, name));
        EXPECT_NE(Reply, nullptr) << LastError;
        if (!Reply) return nullptr;
        GVariant* value = nullptr;
        // Properties.Get answers with a tuple around a variant. Unpacking "v" takes off that box,
        // so the value has the property's own type.
        g_variant_get(Reply, "(v)", &value);
        return value;
    }

    std::string GetText(const char* interfaceName, const char* name) {
        GVariant* value = Get(interfaceName, name);
        if (!value) return {};
        // Without annotations an int64 property prints as plain 1000000. Values inside a variant
        // keep their type even so, hence "<int64 30000000>" within the metadata.
        gchar* text = g_variant_print(value, false);
        std::string result = text;
        g_free(text);
        g_variant_unref(value);
        return result;
    }

    // Oldest first, until TakeRequest finds nothing more. Draining empties the queue, so a second
    // drain shows only what was posted after the first.
    static std::vector<bus::Request> DrainRequests() {
        std::vector<bus::Request> requests;
        bus::Request request;
        while (bus::TakeRequest(request)) requests.push_back(request);
        return requests;
    }

    GDBusConnection* Peer = nullptr;
    guint Subscription = 0;
    // Grows until a test clears it, which is done right before the step whose announcements are to
    // be checked.
    std::vector<std::string> Signals;
    // Set to zero by Call and raised by Answered; Call loops on it.
    int Answers = 0;
    GVariant* Reply = nullptr;  // the last call's answer
    std::string LastError;
};

// The baseline that tests alter: track 7, whose id ends the object path, 30 s long and 1 s in, as
// MPRIS counts microseconds. What is not set here, such as CanGoNext, Shuffle and Loop, keeps its
// default.
bus::PlayerState Playing() {
    bus::PlayerState state;
    state.Status = bus::PlaybackStatus::Playing;
    state.Track = 7;
    state.Length = 30'000'000;
    state.Position = 1'000'000;
    state.Description.Title = "Song";
    state.Description.Artist = "Someone";
    // The space must come out as %20 in xesam:url.
    state.FilePath = "/music/a song.ogg";
    state.Volume = 0.75;
    state.CanPlay = state.CanPause = state.CanSeek = true;
    return state;
}

}  // namespace

TEST_F(Desktop, PropertiesShowThePublishedState) {
    Publish(Playing());
    EXPECT_EQ(GetText(Player, "PlaybackStatus"), "'Playing'");
    EXPECT_EQ(GetText(Player, "Position"), "1000000");
    EXPECT_EQ(GetText(Player, "Volume"), "0.75");
    EXPECT_EQ(GetText(Player, "CanControl"), "true");
    EXPECT_EQ(GetText(Player, "CanGoNext"), "false");
    // The whole dictionary is compared as text, so the order of the keys is checked along with
    // their values. A new key in the metadata changes this string.
    EXPECT_EQ(GetText(Player, "Metadata"),
              "{'mpris:trackid': <objectpath '/org/mpris/MediaPlayer2/veltra/track/7'>, "
              "'mpris:length': <int64 30000000>, 'xesam:title': <'Song'>, "
              "'xesam:artist': <['Someone']>, 'xesam:url': <'file:///music/a%20song.ogg'>}");
    EXPECT_EQ(GetText("org.mpris.MediaPlayer2", "Identity"), "'Veltra'");
    EXPECT_EQ(GetText("org.mpris.MediaPlayer2", "DesktopEntry"), "'veltra'");
    EXPECT_EQ(GetText("org.mpris.MediaPlayer2", "SupportedUriSchemes"), "['file']");
}

TEST_F(Desktop, WithoutATrackTheMetadataNamesNoTrackAndBrokenTextIsMadeValid) {
    Publish(bus::PlayerState{});
    // An empty state gives the NoTrack path that MPRIS reserves and nothing else: no length of
    // zero, no empty title.
    EXPECT_EQ(GetText(Player, "Metadata"),
              "{'mpris:trackid': <objectpath '/org/mpris/MediaPlayer2/TrackList/NoTrack'>}");
    bus::PlayerState state = Playing();
    // A lone 0xE9 is "é" in Latin-1 but not valid UTF-8, which D-Bus strings must be. The byte is
    // expected back as U+FFFD, the bytes EF BF BD, with the rest of the title kept.
    state.Description.Title = "Caf\xe9";
    // An empty field leaves its key out rather than sending an empty artist.
    state.Description.Artist = "";
    Publish(state);
    const std::string metadata = GetText(Player, "Metadata");
    EXPECT_NE(metadata.find("'xesam:title': <'Caf\xef\xbf\xbd'>"), std::string::npos) << metadata;
    EXPECT_EQ(metadata.find("xesam:artist"), std::string::npos) << metadata;
}

TEST_F(Desktop, OnlyWhatChangedIsAnnouncedAndPositionNever) {
    bus::PlayerState state = Playing();
    Publish(state);
    Signals.clear();
    state.Position += 500'000;  // playback moving on
    Publish(state);
    // The message after << is evaluated only when the expectation fails, so front() is not reached
    // on an empty list.
    EXPECT_TRUE(Signals.empty()) << Signals.front();
    state.Status = bus::PlaybackStatus::Paused;
    state.Volume = 0.5;
    Publish(state);
    // Two properties changed in one publish make one signal, not two.
    ASSERT_EQ(Signals.size(), 1u);
    // The new values travel in the dictionary; the last array would name properties sent without a
    // value and is empty here.
    EXPECT_EQ(Signals[0],
              "PropertiesChanged ('org.mpris.MediaPlayer2.Player', {'PlaybackStatus': "
              "<'Paused'>, 'Volume': <0.5>}, @as [])");
    Signals.clear();
    state.Track = 8;
    state.Description.Title = "Next song";
    Publish(state);
    ASSERT_EQ(Signals.size(), 1u);
    EXPECT_NE(Signals[0].find("'Metadata'"), std::string::npos);
    EXPECT_NE(Signals[0].find("Next song"), std::string::npos);
    Signals.clear();
    // A jump is told by this signal, since a changed Position is not announced by publishing. It
    // does not pass through Publish, hence the Settle.
    bus::EmitSeeked(12'000'000);
    Settle();
    ASSERT_EQ(Signals.size(), 1u);
    EXPECT_EQ(Signals[0], "Seeked (int64 12000000,)");
}

TEST_F(Desktop, CallsBecomeRequestsForTheFrameLoop) {
    Publish(Playing());
    Call(Player, "PlayPause", nullptr);
    Call(Player, "Seek", g_variant_new("(x)", static_cast<gint64>(-5'000'000)));
    Call(Player, "Pause", nullptr);  // a seek right before a position would be moot
    // The path must name the track that plays, 7 here, and 10 s lies within its 30 s; otherwise
    // nothing would be queued.
    Call(Player, "SetPosition",
         g_variant_new("(ox)", "/org/mpris/MediaPlayer2/veltra/track/7",
                       static_cast<gint64>(10'000'000)));
    Call(Player, "OpenUri", g_variant_new("(s)", "file:///music/b%20c.mp3"));
    Call("org.mpris.MediaPlayer2", "Quit", nullptr);
    const std::vector<bus::Request> requests = DrainRequests();
    // Six calls, six requests, because Pause stands between Seek and SetPosition. Without it the
    // position would drop the seek and five would be left.
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0].Method, "PlayPause");
    EXPECT_EQ(requests[0].Interface, Player);
    EXPECT_EQ(requests[1].Method, "Seek");
    EXPECT_EQ(requests[1].Number, -5'000'000);
    EXPECT_EQ(requests[2].Method, "Pause");
    EXPECT_EQ(requests[3].Method, "SetPosition");
    EXPECT_EQ(requests[3].Number, 10'000'000);
    EXPECT_EQ(requests[4].Method, "OpenUri");
    // The URI has become a plain path by the time it is queued: the scheme is gone and %20 is a
    // space.
    EXPECT_EQ(requests[4].Strings, std::vector<std::string>{"/music/b c.mp3"});
    EXPECT_EQ(requests[5].Interface, "org.mpris.MediaPlayer2");
    EXPECT_EQ(requests[5].Method, "Quit");
}

// A flood of calls waiting for the frame loop leaves a few requests: seeks add up, a
// position ends the seeks before it, volumes replace each other; the calls that find
// the queue full are told so.
TEST_F(Desktop, AFloodOfCallsLeavesAFewRequestsAndAFullQueueSaysSo) {
    Publish(Playing());
    for (int i = 0; i < 50; ++i) {
        Call(Player, "Seek", g_variant_new("(x)", static_cast<gint64>(1'000'000)));
        Call("org.freedesktop.DBus.Properties", "Set",
             g_variant_new("(ssv)", Player, "Volume", g_variant_new_double(i / 100.0)));
    }
    std::vector<bus::Request> requests = DrainRequests();
    // Seeks and volumes alternate, yet neither keeps the other from combining. Fifty seeks of 1 s
    // give 50'000'000. The last volume written is 49 / 100, queued in millionths as 490'000.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Method, "Seek");
    EXPECT_EQ(requests[0].Number, 50'000'000);
    EXPECT_EQ(requests[1].Method, "Volume");
    EXPECT_EQ(requests[1].Number, 490'000);

    Call(Player, "Seek", g_variant_new("(x)", static_cast<gint64>(1'000'000)));
    Call(Player, "SetPosition",
         g_variant_new("(ox)", "/org/mpris/MediaPlayer2/veltra/track/7",
                       static_cast<gint64>(10'000'000)));
    requests = DrainRequests();
    // A position is absolute, so the seek waiting right before it no longer matters and is
    // dropped.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Method, "SetPosition");

    // Play does not combine, so each call takes a place and the loop fills the queue to its exact
    // limit. The assertion shows that the last place can still be used.
    for (size_t i = 0; i < bus::MostWaitingRequests; ++i) {
        Call(Player, "Play", nullptr);
        ASSERT_EQ(LastError, "") << i;
    }
    Call(Player, "Play", nullptr);
    EXPECT_NE(LastError.find("too many calls waiting"), std::string::npos) << LastError;
    // A volume write gets through a full queue only by replacing a waiting volume. Only Play waits
    // here, so it is refused like the others.
    Call("org.freedesktop.DBus.Properties", "Set",
         g_variant_new("(ssv)", Player, "Volume", g_variant_new_double(0.5)));
    EXPECT_NE(LastError.find("too many calls waiting"), std::string::npos) << LastError;
    // The two refused calls have left nothing behind.
    EXPECT_EQ(DrainRequests().size(), bus::MostWaitingRequests);
}

TEST_F(Desktop, PositionsForAnotherTrackOrOutsideThisOneAndOtherUrisAreRefused) {
    Publish(Playing());
    const struct {
        const char* Track;
        gint64 Position;
    } refused[] = {
        {"/org/mpris/MediaPlayer2/veltra/track/6", 10'000'000},  // the track before
        {"/org/mpris/MediaPlayer2/veltra/track/7", -1},
        {"/org/mpris/MediaPlayer2/veltra/track/7", 30'000'001},  // past the end
    };
    // Track 7 plays and is 30'000'000 long, so 30'000'001 is the first position past its end. Only
    // the queue is checked, not what the caller was told.
    for (const auto& c : refused)
        Call(Player, "SetPosition", g_variant_new("(ox)", c.Track, c.Position));
    EXPECT_TRUE(DrainRequests().empty());
    // Only a file of this computer, named as it is: another host's, a NUL or a slash
    // escaped into a name, or another scheme are refused.
    for (const char* uri : {"http://example.invalid/a.mp3", "file://otherhost/etc/passwd",
                            "file://example.com/music/a.mp3", "file:///music/a.xm%00junk",
                            "file:///music/a%2Fb.xm", "file:relative.mp3", ""}) {
        Call(Player, "OpenUri", g_variant_new("(s)", uri));
        // The caller is told why: the error text names the form that is accepted. The queue is
        // checked for each URI, so a failure points at the one that slipped through.
        EXPECT_NE(LastError.find("file://"), std::string::npos) << uri << ": " << LastError;
        EXPECT_TRUE(DrainRequests().empty()) << uri;
    }
    // The host may be left out or be localhost in either case. Escapes become raw bytes: %C3%A9
    // turns into the two UTF-8 bytes of "é".
    const std::pair<const char*, const char*> opened[] = {
        {"file://localhost/music/a.mp3", "/music/a.mp3"},
        {"file://LOCALHOST/music/a.mp3", "/music/a.mp3"},
        {"file:///music/%C3%A9.ogg", "/music/\xC3\xA9.ogg"},
    };
    for (const auto& [uri, path] : opened) {
        Call(Player, "OpenUri", g_variant_new("(s)", uri));
        EXPECT_EQ(LastError, "") << uri;
        const std::vector<bus::Request> requests = DrainRequests();
        ASSERT_EQ(requests.size(), 1u) << uri;
        EXPECT_EQ(requests[0].Strings, std::vector<std::string>{path}) << uri;
    }
}

TEST_F(Desktop, AVolumeWriteIsClampedAndQueued) {
    Publish(Playing());
    // A volume is queued in millionths after being held within 0 and 1: 1.7 gives 1'000'000 and
    // -0.2 gives 0, while 0.123456 keeps all six digits.
    const std::pair<double, int64_t> cases[] = {
        {0.5, 500'000}, {1.7, 1'000'000}, {-0.2, 0}, {0.123456, 123'456}};
    for (const auto& [written, queued] : cases) {
        Call("org.freedesktop.DBus.Properties", "Set",
             g_variant_new("(ssv)", Player, "Volume", g_variant_new_double(written)));
        const std::vector<bus::Request> requests = DrainRequests();
        ASSERT_EQ(requests.size(), 1u) << written;
        EXPECT_EQ(requests[0].Method, "Volume");
        EXPECT_EQ(requests[0].Number, queued) << written;
    }
    // Writing Rate fails with an error and queues nothing, though Volume on the same interface can
    // be written.
    Call("org.freedesktop.DBus.Properties", "Set",
         g_variant_new("(ssv)", Player, "Rate", g_variant_new_double(2.0)));
    EXPECT_FALSE(LastError.empty());
    EXPECT_TRUE(DrainRequests().empty());
}

namespace {

// Reads the value without taking a reference, so it stays the caller's.
std::string Print(GVariant* value) {
    gchar* text = g_variant_print(value, false);
    std::string result = text;
    g_free(text);
    return result;
}

// The array type is named up front, so an empty list of paths also builds. The result is floating
// and is taken over by the "@ao" it is passed to.
GVariant* TrackIds(const std::vector<std::string>& paths) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("ao"));
    for (const std::string& path : paths) g_variant_builder_add(&builder, "o", path.c_str());
    return g_variant_builder_end(&builder);
}

std::string Id(uint32_t id) { return "/org/mpris/MediaPlayer2/veltra/track/" + std::to_string(id); }

// Tracks the list does not play now are described by their file's name.
bus::TrackDescription DescribeByName(const std::string& path) {
    bus::TrackDescription description;
    // The prefix tells the describer's text from the published state's in an answer:
    // "/music/three.ogg" becomes "told of three.ogg".
    description.Title = "told of " + path.substr(path.rfind('/') + 1);
    description.TrackNumber = 2;
    return description;
}

// The files the describer was asked about, in turn.
std::vector<std::string> DescribedFiles;

// Records each question before answering it, so a test can tell a remembered description from one
// asked for again. The record is global and has to be cleared by the test that uses it.
bus::TrackDescription CountedDescription(const std::string& path) {
    DescribedFiles.push_back(path);
    return DescribeByName(path);
}

}  // namespace

TEST_F(Desktop, TheAlbumItsArtistTheTrackNumberAndTheCoverAreInTheMetadata) {
    bus::PlayerState state = Playing();
    state.Description.Album = "An Album";
    state.Description.AlbumArtist = "A Band";
    state.Description.TrackNumber = 3;
    state.Description.ArtPath = "/cache/veltra/covers/ab 12.jpg";
    Publish(state);
    EXPECT_EQ(GetText(Player, "Metadata"),
              "{'mpris:trackid': <objectpath '/org/mpris/MediaPlayer2/veltra/track/7'>, "
              "'mpris:length': <int64 30000000>, 'xesam:title': <'Song'>, "
              "'xesam:artist': <['Someone']>, 'xesam:album': <'An Album'>, "
              "'xesam:albumArtist': <['A Band']>, 'xesam:trackNumber': <3>, "
              "'mpris:artUrl': <'file:///cache/veltra/covers/ab%2012.jpg'>, "
              "'xesam:url': <'file:///music/a%20song.ogg'>}");
    Signals.clear();
    state.Description.ArtPath.clear();
    Publish(state);
    // Metadata is one property: losing only the cover sends the whole dictionary again, now
    // without mpris:artUrl.
    ASSERT_EQ(Signals.size(), 1u);
    EXPECT_NE(Signals[0].find("'Metadata'"), std::string::npos);
    EXPECT_EQ(Signals[0].find("artUrl"), std::string::npos) << Signals[0];
}

TEST_F(Desktop, ShuffleAndLoopStatusAreShownWrittenAndAnnounced) {
    bus::PlayerState state = Playing();
    Publish(state);
    EXPECT_EQ(GetText(Player, "Shuffle"), "false");
    EXPECT_EQ(GetText(Player, "LoopStatus"), "'None'");
    // The values are floating and each is consumed by the one "(ssv)" it is put into, so an entry
    // cannot be written twice. A switch is queued as 0 or 1, a loop status as None 0, Track 1,
    // Playlist 2.
    const struct {
        const char* Name;
        GVariant* Value;
        int64_t Queued;
    } writes[] = {
        {"Shuffle", g_variant_new_boolean(true), 1},
        {"Shuffle", g_variant_new_boolean(false), 0},
        {"LoopStatus", g_variant_new_string("Track"), 1},
        {"LoopStatus", g_variant_new_string("Playlist"), 2},
        {"LoopStatus", g_variant_new_string("None"), 0},
    };
    for (const auto& write : writes) {
        Call(Properties, "Set", g_variant_new("(ssv)", Player, write.Name, write.Value));
        const std::vector<bus::Request> requests = DrainRequests();
        // A write is queued even if it asks for what is already published: Shuffle is false all
        // along, and writing false still gives a request.
        ASSERT_EQ(requests.size(), 1u) << write.Name;
        EXPECT_EQ(requests[0].Interface, Player);
        EXPECT_EQ(requests[0].Method, write.Name);
        EXPECT_EQ(requests[0].Number, write.Queued) << write.Name;
    }
    // Where Next leads depends on the writes before it: each keeps its place.
    Call(Properties, "Set",
         g_variant_new("(ssv)", Player, "LoopStatus", g_variant_new_string("Playlist")));
    Call(Player, "Next", nullptr);
    Call(Properties, "Set",
         g_variant_new("(ssv)", Player, "LoopStatus", g_variant_new_string("None")));
    Call(Properties, "Set", g_variant_new("(ssv)", Player, "Shuffle", g_variant_new_boolean(true)));
    Call(Player, "Previous", nullptr);
    Call(Properties, "Set",
         g_variant_new("(ssv)", Player, "Shuffle", g_variant_new_boolean(false)));
    std::vector<std::string> calls;
    for (const bus::Request& request : DrainRequests())
        calls.push_back(request.Method + "=" + std::to_string(request.Number));
    // Unlike volumes, a later LoopStatus or Shuffle does not replace the one waiting, even with
    // just one call between them. Next and Previous carry no number and show as 0.
    EXPECT_EQ(calls, (std::vector<std::string>{"LoopStatus=2", "Next=0", "LoopStatus=0",
                                               "Shuffle=1", "Previous=0", "Shuffle=0"}));

    Call(Properties, "Set",
         g_variant_new("(ssv)", Player, "LoopStatus", g_variant_new_string("Forever")));
    EXPECT_NE(LastError.find("None, Track or Playlist"), std::string::npos) << LastError;
    EXPECT_TRUE(DrainRequests().empty());

    Signals.clear();
    state.Shuffle = true;
    state.Loop = bus::LoopStatus::Playlist;
    // The test takes the frame loop's part here: the properties are announced when a state is
    // published, both in one signal.
    Publish(state);
    ASSERT_EQ(Signals.size(), 1u);
    EXPECT_EQ(Signals[0],
              "PropertiesChanged ('org.mpris.MediaPlayer2.Player', {'Shuffle': <true>, "
              "'LoopStatus': <'Playlist'>}, @as [])");
    EXPECT_EQ(GetText(Player, "LoopStatus"), "'Playlist'");
}

TEST_F(Desktop, TheTrackListListsDescribesAndJumps) {
    EXPECT_EQ(GetText("org.mpris.MediaPlayer2", "HasTrackList"), "true");
    EXPECT_EQ(GetText(TrackList, "CanEditTracks"), "false");
    bus::SetTrackDescriber(DescribeByName);
    bus::PlayerState state = Playing();
    state.Track = 21;
    // Published and settled before the signals are cleared, so that only the list's own
    // announcements are counted below.
    Publish(state);
    Signals.clear();
    const std::vector<bus::TrackListEntry> tracks = {
        {20, "/music/one.ogg"}, {21, "/music/a song.ogg"}, {22, "/music/three.ogg"}};
    // The second argument is the current track's id, which comes back as the last argument of
    // TrackListReplaced.
    bus::PublishTrackList(tracks, 21);
    Settle();
    ASSERT_EQ(Signals.size(), 2u);
    EXPECT_EQ(Signals[0], "TrackListReplaced ([objectpath '" + Id(20) + "', '" + Id(21) + "', '" +
                              Id(22) + "'], objectpath '" + Id(21) + "')");
    // Tracks is named as invalidated, without its new value: the dictionary is empty, and a client
    // that wants the list has to read it.
    EXPECT_EQ(Signals[1],
              "PropertiesChanged ('org.mpris.MediaPlayer2.TrackList', @a{sv} {}, ['Tracks'])");
    EXPECT_EQ(GetText(TrackList, "Tracks"),
              "['" + Id(20) + "', '" + Id(21) + "', '" + Id(22) + "']");

    // The same ids again are no news.
    Signals.clear();
    // Only the current id differs, 22 instead of 21, and that alone announces nothing.
    bus::PublishTrackList(tracks, 22);
    Settle();
    EXPECT_TRUE(Signals.empty());

    // The current one as the state says, the others by the describer; an id not in the
    // list is left out.
    Call(TrackList, "GetTracksMetadata", g_variant_new("(@ao)", TrackIds({Id(22), Id(9), Id(21)})));
    ASSERT_NE(Reply, nullptr) << LastError;
    EXPECT_EQ(Print(Reply),
              "([{'mpris:trackid': <objectpath '" + Id(22) +
                  "'>, 'xesam:title': <'told of three.ogg'>, 'xesam:trackNumber': <2>, "
                  "'xesam:url': <'file:///music/three.ogg'>}, {'mpris:trackid': <objectpath '" +
                  Id(21) +
                  "'>, 'mpris:length': <int64 30000000>, 'xesam:title': <'Song'>, "
                  "'xesam:artist': <['Someone']>, 'xesam:url': <'file:///music/a%20song.ogg'>}],)");

    Call(TrackList, "GoTo", g_variant_new("(o)", Id(22).c_str()));
    Call(TrackList, "GoTo", g_variant_new("(o)", Id(23).c_str()));  // not in the list
    Call(TrackList, "GoTo", g_variant_new("(o)", "/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    Call(TrackList, "RemoveTrack", g_variant_new("(o)", Id(20).c_str()));
    const std::vector<bus::Request> requests = DrainRequests();
    // Of the four calls only the first leaves a request. Its number is the id taken from the end
    // of the path.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Interface, TrackList);
    EXPECT_EQ(requests[0].Method, "GoTo");
    EXPECT_EQ(requests[0].Number, 22);
    EXPECT_EQ(GetText(TrackList, "Tracks"),
              "['" + Id(20) + "', '" + Id(21) + "', '" + Id(22) + "']")
        << "the list cannot be edited";
    // SetUp resets the state and the queue but neither the list nor the describer, so a test that
    // sets them puts them back.
    bus::PublishTrackList({}, 0);
    bus::SetTrackDescriber(nullptr);
}

// The describer reads a file's tags and cover while the frame loop waits: each track is
// described once, and a call answers at most MostTracksDescribed of the ids it asks for.
TEST_F(Desktop, EachTrackIsDescribedOnceAndACallAnswersABoundedNumberOfIds) {
    bus::SetTrackDescriber(CountedDescription);
    DescribedFiles.clear();
    std::vector<bus::TrackListEntry> tracks;
    std::vector<std::string> ids;
    // Twice as many tracks as one call may answer, so asking for all of them must leave half out.
    for (uint32_t id = 100; id < 100 + 2 * bus::MostTracksDescribed; ++id) {
        tracks.push_back({id, "/music/" + std::to_string(id) + ".ogg"});
        ids.push_back(Id(id));
    }
    bus::PublishTrackList(tracks, 0);
    Settle();

    Call(TrackList, "GetTracksMetadata", g_variant_new("(@ao)", TrackIds({Id(101), Id(100)})));
    Call(TrackList, "GetTracksMetadata", g_variant_new("(@ao)", TrackIds({Id(100), Id(101)})));
    ASSERT_NE(Reply, nullptr) << LastError;
    EXPECT_NE(Print(Reply).find("told of 101.ogg"), std::string::npos) << Print(Reply);
    // The second call asked for the same two in the other order and added nothing: the record
    // holds only the first call's order, 101 then 100.
    EXPECT_EQ(DescribedFiles, (std::vector<std::string>{"/music/101.ogg", "/music/100.ogg"}));

    Call(TrackList, "GetTracksMetadata", g_variant_new("(@ao)", TrackIds(ids)));
    ASSERT_NE(Reply, nullptr) << LastError;
    // Gives a new reference to the array inside the reply's tuple, which is why it is unreferenced
    // on its own below.
    GVariant* answered = g_variant_get_child_value(Reply, 0);
    EXPECT_EQ(g_variant_n_children(answered), bus::MostTracksDescribed);
    const std::string text = Print(answered);
    g_variant_unref(answered);
    // The first ids asked for are the ones answered, up to the limit. The closing quote makes the
    // match exact: without it track/11 would also be found within track/110.
    EXPECT_NE(text.find("'" + Id(100 + bus::MostTracksDescribed - 1) + "'"), std::string::npos);
    EXPECT_EQ(text.find("'" + Id(100 + bus::MostTracksDescribed) + "'"), std::string::npos);
    // Tracks 100 and 101 are among those answered but were described before, so this call adds the
    // limit less two, and the total is the limit itself.
    EXPECT_EQ(DescribedFiles.size(), bus::MostTracksDescribed) << "the first two were known";

    bus::PublishTrackList({}, 0);
    bus::SetTrackDescriber(nullptr);
}
