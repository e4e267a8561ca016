#include "shell/desktop.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/music.h"
#include "platform/bass/tags.h"
#include "platform/bus/coverart.h"
#include "platform/bus/mpris.h"
#include "platform/window/window.h"
#include "settings/commons.h"
#include "shell/frame.h"
#include "shell/mediacommands.h"
#include "shell/nowplaying.h"
#include "shell/tracks.h"
#include "utils/clock.h"

namespace {

// A position that moved this much further (or less far) than the time that passed
// was a jump, not playback.
constexpr double JumpSeconds = 0.25;

bool Connected = false;

// The loaded track's cover as the desktop is shown it, found once per load.
uint32_t CoverChannel = 0;
std::string CoverPath;

// What the desktop was last shown of the track list.
uint32_t ListedGeneration = 0;
uint32_t ListedLoose = 0;
bool Listed = false;

// The position and time of the last published frame.
bool HavePosition = false;
uint32_t LastChannel = 0;
double LastPosition = 0;
uint32_t LastPositionTick = 0;
bool LastPlaying = false;

int64_t Microseconds(double seconds) { return std::llround(seconds * 1e6); }

// The cover is written into the cache only when a desktop may show it.
const std::string& LoadedCover(const TNowPlaying& now) {
    if (now.Channel != CoverChannel) {
        CoverChannel = now.Channel;
        CoverPath = now.Channel == 0
                        ? std::string()
                        : bus::CoverArtPath(now.FileName, now.Tags.CoverData, now.Tags.CoverMime);
    }
    return CoverPath;
}

void Describe(bus::TrackDescription& description, const bass::TrackTags& tags) {
    description.Title = tags.Title;
    description.Artist = tags.Artist;
    description.Album = tags.Album;
    description.AlbumArtist = tags.AlbumArtist;
    description.TrackNumber = tags.TrackNumber;
}

// A track of the list the desktop asks about, from its file's own tags.
bus::TrackDescription DescribeFile(const std::string& path) {
    const bass::TrackTags tags = TrackTagsOf(path);
    bus::TrackDescription description;
    Describe(description, tags);
    description.ArtPath = bus::CoverArtPath(path, tags.CoverData, tags.CoverMime);
    return description;
}

bus::LoopStatus LoopOf(TRepeat repeat) {
    switch (repeat) {
        case TRepeat::Track:
            return bus::LoopStatus::Track;
        case TRepeat::Playlist:
            return bus::LoopStatus::Playlist;
        default:
            return bus::LoopStatus::None;
    }
}

TRepeat RepeatOf(int64_t loop) {
    switch (static_cast<bus::LoopStatus>(loop)) {
        case bus::LoopStatus::Track:
            return TRepeat::Track;
        case bus::LoopStatus::Playlist:
            return TRepeat::Playlist;
        default:
            return TRepeat::None;
    }
}

// The queue's tracks, or the loaded music alone when there is no queue; published
// when the list changed, so a frame without news builds nothing.
void PublishTrackList(const TNowPlaying& now) {
    const PlayQueue& queue = TrackQueue();
    const uint32_t loose = queue.Empty() ? now.Id : 0;
    if (Listed && queue.Generation() == ListedGeneration && loose == ListedLoose) return;
    Listed = true;
    ListedGeneration = queue.Generation();
    ListedLoose = loose;
    std::vector<bus::TrackListEntry> tracks;
    if (loose != 0) tracks.push_back({loose, now.FileName});
    for (size_t i = 0; i < queue.Size(); ++i) tracks.push_back({queue.Ids()[i], queue.Paths()[i]});
    bus::PublishTrackList(tracks, now.Id);
}

bus::PlaybackStatus StatusOf(TPlayState state) {
    switch (state) {
        case psPlaying:
        case psStalled:
            return bus::PlaybackStatus::Playing;
        case psPaused:
            return bus::PlaybackStatus::Paused;
        default:
            return bus::PlaybackStatus::Stopped;
    }
}

// Filled in place each frame: the strings keep their storage, so a frame whose track
// did not change allocates nothing.
const bus::PlayerState& CurrentState(double position) {
    static bus::PlayerState state;
    state.Status = StatusOf(PlayState);
    const TNowPlaying& now = NowPlaying();
    state.Track = now.Id;
    state.Length = Microseconds(MusicLengthSeconds());
    state.Position = Microseconds(position);
    Describe(state.Description, now.Tags);
    state.Description.ArtPath = LoadedCover(now);
    state.FilePath = now.FileName;
    state.Volume = Settings.VolumeMusic / 100.0;
    state.CanGoNext = CanGoToNextTrack();
    state.CanGoPrevious = CanGoToPreviousTrack();
    state.CanPlay = PlayState != psNone && Settings.EnableSound;
    state.CanPause = PlayState != psNone;
    state.CanSeek = PlayState != psNone && state.Length > 0;
    state.Shuffle = ShuffleOn();
    state.Loop = LoopOf(RepeatMode());
    return state;
}

// Playback moves the position as fast as time passes; anything else was a jump (the
// position bar, a seek from the desktop, a start from the beginning).
void TellOfJump(double position) {
    const uint32_t now = GetTickCount();
    const bool playing = PlayState == psPlaying;
    if (HavePosition && Channel == LastChannel && Channel != 0) {
        const double expected =
            LastPosition + (LastPlaying ? (now - LastPositionTick) / 1000.0 : 0.0);
        if (std::fabs(position - expected) > JumpSeconds) bus::EmitSeeked(Microseconds(position));
    }
    HavePosition = true;
    LastChannel = Channel;
    LastPosition = position;
    LastPositionTick = now;
    LastPlaying = playing;
}

struct TBusMethod {
    const char* Interface;
    const char* Method;
    void (*Serve)(const bus::Request& request);
};

// Microseconds on the bus; seconds and percent here.
double Seconds(const bus::Request& request) { return request.Number / 1e6; }

// The MPRIS methods, each doing what the key with the same job does.
const TBusMethod BusMethods[] = {
    {bus::MprisInterface, "Raise", [](const bus::Request&) { window::RaiseWindow(WindowHandle); }},
    {bus::MprisInterface, "Quit", [](const bus::Request&) { window::PostCloseRequest(); }},
    {bus::MprisPlayerInterface, "Play", [](const bus::Request&) { PlayCommand(); }},
    {bus::MprisPlayerInterface, "Pause", [](const bus::Request&) { PauseCommand(); }},
    {bus::MprisPlayerInterface, "PlayPause", [](const bus::Request&) { PlayPauseCommand(); }},
    {bus::MprisPlayerInterface, "Stop", [](const bus::Request&) { StopCommand(); }},
    {bus::MprisPlayerInterface, "Next", [](const bus::Request&) { NextTrackCommand(); }},
    {bus::MprisPlayerInterface, "Previous", [](const bus::Request&) { PreviousTrackCommand(); }},
    {bus::MprisPlayerInterface, "Seek", [](const bus::Request& r) { SeekByCommand(Seconds(r)); }},
    {bus::MprisPlayerInterface, "SetPosition",
     [](const bus::Request& r) { SeekToCommand(Seconds(r)); }},
    {bus::MprisPlayerInterface, "Volume",
     [](const bus::Request& r) { SetVolume(static_cast<int32_t>(std::lround(r.Number / 1e4))); }},
    {bus::MprisPlayerInterface, "OpenUri",
     [](const bus::Request& r) {
         if (!r.Strings.empty()) OpenFileCommand(r.Strings.front());
     }},
    {bus::MprisPlayerInterface, "Shuffle",
     [](const bus::Request& r) { SetShuffleCommand(r.Number != 0); }},
    {bus::MprisPlayerInterface, "LoopStatus",
     [](const bus::Request& r) { SetRepeatCommand(RepeatOf(r.Number)); }},
    {bus::MprisTrackListInterface, "GoTo",
     [](const bus::Request& r) { GoToTrackCommand(static_cast<uint32_t>(r.Number)); }},
};

}  // namespace

void StartDesktopControl() {
    // The connection and the name were settled before start-up, with the MPRIS
    // interfaces already exported (HandOverToRunningPlayer).
    if (!bus::Connection()) {
        std::fprintf(stderr,
                     "veltra: no session bus: desktop control (MPRIS, media keys from the "
                     "desktop) is off\n");
        return;
    }
    Connected = true;
    bus::SetTrackDescriber(DescribeFile);
}

bool ServeMprisRequest(const bus::Request& request) {
    for (const TBusMethod& method : BusMethods) {
        if (request.Interface == method.Interface && request.Method == method.Method) {
            method.Serve(request);
            return true;
        }
    }
    // Another call of the MPRIS interfaces is answered by the bus layer alone.
    return request.Interface == bus::MprisInterface ||
           request.Interface == bus::MprisPlayerInterface ||
           request.Interface == bus::MprisTrackListInterface;
}

void PublishDesktopState() {
    if (!Connected) return;
    FollowNowPlaying();
    const double position = MusicPositionSeconds();
    bus::PublishPlayerState(CurrentState(position));
    PublishTrackList(NowPlaying());
    TellOfJump(position);
}

void EndDesktopControl() {
    if (!Connected) return;
    bus::SetTrackDescriber(nullptr);
    bus::UnexportMpris();  // the connection itself ends with the run (EndBusSession)
    Connected = false;
}
