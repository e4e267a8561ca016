// The running player's play queue: what the command line, a drop, a second
// player or the bus open, the keys that move in it, and going on at a track's end.
#pragma once

#include <string>
#include <vector>

#include "audio/music.h"
#include "shell/playqueue.h"

// The names the program was started with (files, folders, URIs).
extern std::vector<std::string> StartupNames;

// Before the window: loads the first of StartupNames' tracks without a word and plays
// it, so that it is heard at once; false when it cannot (the queue then loads it at its
// usual place, and says what fails there, in the usual order).
bool StartQueueEarly();
// At start-up: queues StartupNames and loads the first loadable one, playing it
// when play is set (a track started early is taken over as it plays). False when no
// names were given, so the remembered File is loaded as before.
bool StartQueue(bool play);

// Replaces the queue with the names (files, folders, file:// URIs; relative ones
// from the working folder) and plays the first whatever Auto Play says (not while
// sound is off, M), as a file manager's Open does. Names that cannot be used are
// reported with "Can't load file"; when none can, the queue and the music stay as
// they were.
void ReplaceQueue(const std::vector<std::string>& names);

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
