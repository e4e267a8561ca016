// The MPRIS 2 interfaces at PlayerObjectPath: org.mpris.MediaPlayer2, its Player and
// its TrackList, through which the desktop's sound menu, lock screen, media keys and playerctl see
// and drive the player. The frame loop publishes the player's state every frame and
// each property that changed is announced with PropertiesChanged, whoever changed it.
// Calls (and Volume, Shuffle and LoopStatus writes) only reply and queue a bus::Request
// for the frame loop:
//   Interface MprisInterface: "Raise", "Quit".
//   Interface MprisPlayerInterface: "Play", "Pause", "PlayPause", "Stop", "Next",
//   "Previous", "Seek" (Number: the offset in microseconds), "SetPosition" (Number:
//   the position in microseconds; only queued for the current track and a position
//   inside it), "OpenUri" (Strings[0]: the local path of a file:// URI, without a host or
//   of localhost; other URIs are refused), "Volume" (Number: the new volume in millionths,
//   clamped to 0..1000000), "Shuffle" (Number: 1 on, 0 off), "LoopStatus" (Number: a
//   LoopStatus; another name than None, Track and Playlist is refused).
//   Interface MprisTrackListInterface: "GoTo" (Number: the track's id; only queued for
//   a track of the list). The list cannot be edited: AddTrack and RemoveTrack do
//   nothing, as the interface says for CanEditTracks false.
// GetTracksMetadata is answered at once, from the list and the describer, for the first
// MostTracksDescribed ids it asks for (the others are left out, as unknown ids are; a
// desktop asks again for the rest); each track is described once while it is listed.
// Waiting Seeks add up, a SetPosition makes the Seeks and SetPositions waiting before
// it moot, a Volume replaces the one waiting (Shuffle and LoopStatus writes keep their
// place: the moves after them depend on them); a call finding the queue full is answered
// with LimitsExceeded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bus {

inline constexpr const char* MprisInterface = "org.mpris.MediaPlayer2";
inline constexpr const char* MprisPlayerInterface = "org.mpris.MediaPlayer2.Player";
inline constexpr const char* MprisTrackListInterface = "org.mpris.MediaPlayer2.TrackList";

enum class PlaybackStatus { Stopped, Playing, Paused };
// What happens at a track's natural end: the next one, if any (None); the same again
// (Track); the next one, and after the last the first again (Playlist).
enum class LoopStatus { None, Track, Playlist };

// What the desktop is told of one track.
struct TrackDescription {
    std::string Title;         // UTF-8
    std::string Artist;        // UTF-8; empty when unknown
    std::string Album;         // UTF-8; empty when unknown
    std::string AlbumArtist;   // UTF-8; empty when unknown
    uint32_t TrackNumber = 0;  // 0 when unknown
    std::string ArtPath;       // a local picture of the cover; empty when none
};

// What the desktop is shown of the player.
struct PlayerState {
    PlaybackStatus Status = PlaybackStatus::Stopped;
    uint32_t Track = 0;    // the track's id (its id in the track list when it has one);
                           // 0 when none is loaded
    int64_t Length = 0;    // microseconds; 0 when unknown
    int64_t Position = 0;  // microseconds
    TrackDescription Description;
    std::string FilePath;  // the loaded file; empty when none
    double Volume = 1.0;   // 0..1
    bool Shuffle = false;
    LoopStatus Loop = LoopStatus::None;
    bool CanGoNext = false;  // a queue has a track after this one
    bool CanGoPrevious = false;
    bool CanPlay = false;
    bool CanPause = false;
    bool CanSeek = false;
};

// Exports both interfaces on Connection() (call it before OwnName(), so a desktop
// that sees the name finds them). False without a connection.
bool ExportMpris();

// The state of this frame; changed properties are announced (Position never is: a
// desktop reads it when it needs it, and hears of jumps from Seeked).
void PublishPlayerState(const PlayerState& state);

// Tells the desktop that the position jumped to position (microseconds).
void EmitSeeked(int64_t position);

// One track of the list: its id (never 0, never given to another track of the run) and
// its file.
struct TrackListEntry {
    uint32_t Id = 0;
    std::string FilePath;
};

// The track list is now tracks (the current track being current, 0 for none): Tracks
// shows it, and TrackListReplaced is sent when the ids differ from the list before.
void PublishTrackList(const std::vector<TrackListEntry>& tracks, uint32_t current);

// GetTracksMetadata answers this many of the ids it is asked for at most: each new one
// reads a file's tags and cover while the frame loop waits.
inline constexpr size_t MostTracksDescribed = 100;

// How GetTracksMetadata describes a track of the list other than the current one (the
// current one is described as the state says). A track is described once while it is
// in the list; another describer starts afresh.
using TrackDescriber = TrackDescription (*)(const std::string& filePath);
void SetTrackDescriber(TrackDescriber describer);

void UnexportMpris();

}  // namespace bus
