#include "shell/desktop.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "audio/music.h"
#include "platform/bass/tags.h"
#include "platform/bus/mpris.h"
#include "platform/window/window.h"
#include "settings/commons.h"
#include "shell/frame.h"
#include "shell/mediacommands.h"
#include "utils/clock.h"

namespace {

// A position that moved this much further (or less far) than the time that passed
// was a jump, not playback.
constexpr double JumpSeconds = 0.25;

bool Connected = false;

// The loaded file's identity and its tags, read once per load.
struct TTrack {
    uint32_t Channel = 0;
    std::string FileName;
    uint32_t Number = 0;
    bass::TrackTags Tags;
};
TTrack Track;
uint32_t TrackCount = 0;

// The position and time of the last published frame.
bool HavePosition = false;
uint32_t LastChannel = 0;
double LastPosition = 0;
uint32_t LastPositionTick = 0;
bool LastPlaying = false;

int64_t Microseconds(double seconds) { return std::llround(seconds * 1e6); }

// "/music/My Song.mp3" gives "My Song".
std::string FileTitle(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return bass::TagTextAsUtf8(name);
}

// Every load gives a new handle; the file it loaded is the one the settings name by the
// end of the frame (a file name changed without a load leaves the track as it was).
void FollowLoadedTrack() {
    if (Channel == Track.Channel) return;
    Track = TTrack{};
    Track.Channel = Channel;
    if (Channel == 0) return;
    Track.FileName = Settings.FileName;
    Track.Number = ++TrackCount;
    Track.Tags = bass::ReadTrackTags(Track.FileName);
    if (Track.Tags.Title.empty()) Track.Tags.Title = FileTitle(Track.FileName);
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
    state.Track = Track.Number;
    state.Length = Microseconds(MusicLengthSeconds());
    state.Position = Microseconds(position);
    state.Title = Track.Tags.Title;
    state.Artist = Track.Tags.Artist;
    state.FilePath = Track.FileName;
    state.Volume = Settings.VolumeMusic / 100.0;
    state.CanGoNext = CanGoToNextTrack();
    state.CanGoPrevious = CanGoToPreviousTrack();
    state.CanPlay = PlayState != psNone && Settings.EnableSound;
    state.CanPause = PlayState != psNone;
    state.CanSeek = PlayState != psNone && state.Length > 0;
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
           request.Interface == bus::MprisPlayerInterface;
}

void PublishDesktopState() {
    if (!Connected) return;
    FollowLoadedTrack();
    const double position = MusicPositionSeconds();
    bus::PublishPlayerState(CurrentState(position));
    TellOfJump(position);
}

void EndDesktopControl() {
    if (!Connected) return;
    bus::UnexportMpris();  // the connection itself ends with the run (EndBusSession)
    Connected = false;
}
