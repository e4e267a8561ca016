// The running player's play queue: what the command line, a drop, a second
// player or the bus open, the keys that move in it, and going on at a track's end.
#pragma once

#include <string>
#include <vector>

#include "audio/music.h"
#include "shell/playqueue.h"

// The names the program was started with (files, folders, URIs).
extern std::vector<std::string> StartupNames;

// At start-up: queues StartupNames and loads the first loadable one, playing it
// when play is set. False when no names were given, so the remembered File is
// loaded as before.
bool StartQueue(bool play);

// Replaces the queue with the names (files, folders, file:// URIs; relative ones
// from the working folder) and plays the first whatever Auto Play says (not while
// sound is off, M), as a file manager's Open does. A single name that cannot be used
// or loaded gets "Can't load file", as Ctrl+O gives it; of several, each is skipped
// with a line on standard error and one box after them says how many were. When none
// can be used, the queue and the music stay as they were.
void ReplaceQueue(const std::vector<std::string>& names);

// The one box that follows a run through the queue that skipped files (paths): how
// many, and the names of the first few.
std::string SkippedFilesMessage(const std::vector<std::string>& paths);

bool HasNextTrack();
bool HasPreviousTrack();
// Loads the next track, playing it if the music was playing; at the last track
// nothing happens.
void PlayNextTrack();
// Back to the start of the track when more than 3 s have played (or there is no
// previous track), else loads the previous one, playing it if the music was playing.
void PlayPreviousTrack();
// Moves the position by seconds within the track, kept inside the track; only while
// the music plays or is paused, as the position bar does.
void SeekTrackBy(double seconds);

// Called each frame with the state of the frame before: when the music has just
// reached its end, the next track is loaded and played.
//
// Music loaded another way (Ctrl+O, the settings dialog) replaces the queue's: the
// queue is then empty, and that music stops at its end as it always did.
void FollowTrackEnd(TPlayState before);

// The queue itself, for the bus services that show it.
const PlayQueue& TrackQueue();
