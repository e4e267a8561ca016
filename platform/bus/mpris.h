// The MPRIS 2 interfaces at PlayerObjectPath: org.mpris.MediaPlayer2 and its Player,
// through which the desktop's sound menu, lock screen, media keys and playerctl see
// and drive the player. The frame loop publishes the player's state every frame and
// each property that changed is announced with PropertiesChanged, whoever changed it.
// Calls (and Volume writes) only reply and queue a bus::Request for the frame loop:
//   Interface MprisInterface: "Raise", "Quit".
//   Interface MprisPlayerInterface: "Play", "Pause", "PlayPause", "Stop", "Next",
//   "Previous", "Seek" (Number: the offset in microseconds), "SetPosition" (Number:
//   the position in microseconds; only queued for the current track and a position
//   inside it), "OpenUri" (Strings[0]: the local path of a file:// URI, without a host or
//   of localhost; other URIs are refused), "Volume" (Number: the new volume in millionths, clamped
//   to 0..1000000).
// Waiting Seeks add up, a SetPosition makes the Seeks and SetPositions waiting before
// it moot, a Volume replaces the one waiting; a call finding the queue full is answered
// with LimitsExceeded.
#pragma once

#include <cstdint>
#include <string>

namespace bus {

inline constexpr const char* MprisInterface = "org.mpris.MediaPlayer2";
inline constexpr const char* MprisPlayerInterface = "org.mpris.MediaPlayer2.Player";

enum class PlaybackStatus { Stopped, Playing, Paused };

// What the desktop is shown of the player.
struct PlayerState {
    PlaybackStatus Status = PlaybackStatus::Stopped;
    uint32_t Track = 0;      // a number new for every loaded file; 0 when none is loaded
    int64_t Length = 0;      // microseconds; 0 when unknown
    int64_t Position = 0;    // microseconds
    std::string Title;       // UTF-8
    std::string Artist;      // UTF-8; empty when unknown
    std::string FilePath;    // the loaded file; empty when none
    double Volume = 1.0;     // 0..1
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

void UnexportMpris();

}  // namespace bus
