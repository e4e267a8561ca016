// The running player's play queue: what the command line, a drop, a second
// player or the bus open, the keys that move in it, and going on at a track's end.
#pragma once

#include <string>
#include <vector>

#include "audio/music.h"
#include "shell/playqueue.h"

// The names the program was started with (files, folders, URIs, playlists).
extern std::vector<std::string> StartupNames;

// Before the window: loads the first of StartupNames' tracks without a word and plays
// it, so that it is heard at once; false when it cannot (the queue then loads it at its
// usual place, and says what fails there, in the usual order).
bool StartQueueEarly();
// At start-up: queues StartupNames and loads the first loadable one, playing it
// when play is set (a track started early is taken over as it plays). Without names,
// the queue saved at the last exit in queueFile (an M3U8 playlist; empty: the queue is
// not kept between runs) comes back at the track that was playing (music
// loaded early for that same track is kept); a saved track that is gone is skipped with
// a line on standard error. False when there were neither names nor a saved queue, so
// the remembered File is loaded as before.
bool StartQueue(bool play, const std::string& queueFile);

// Before the audio library ends (and every handle with it): the queue is let go of when
// music loaded another way has replaced its own, as it would be at the next look.
void SettleQueue();

// At exit, after SettleQueue: the queue is written to queueFile (atomically, its folder made
// when missing; nothing with an empty queueFile), with the track that is playing; with no queue the
// file is taken away, so the next start is a start without one. A run whose queue never started (it
// ended before StartQueue, its names were all unusable, none of the saved queue's tracks could be
// loaded) leaves the file as it was.
void SaveQueue(const std::string& queueFile, const std::string& folder);

// Replaces the queue with the names (files, folders, playlists, file:// URIs; relative
// ones from the working folder) and plays the first whatever Auto Play says (not while
// sound is off, M), as a file manager's Open does. A single name that cannot be used
// or loaded gets "Can't load file", as Ctrl+O gives it; of several, each is skipped
// with a line on standard error and one box after them says how many were. When none
// can be used, the queue and the music stay as they were.
void ReplaceQueue(const std::vector<std::string>& names);

// A playlist chosen in the open dialog (Ctrl+O, the settings dialog's file) becomes the
// queue, its first track loaded as the dialog loads a file (playing when play is set).
void OpenPlaylist(const std::string& path, bool play);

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
// reached its end, the next track is loaded and played; repeating a track, the same
// one starts again; repeating the queue, the first follows the last.
//
// Music loaded another way (Ctrl+O, the settings dialog) replaces the queue's: the
// queue is then empty, and that music stops at its end as it always did, unless a
// repeat is on: then it starts again.
void FollowTrackEnd(TPlayState before);

// How many times FollowTrackEnd has started the loaded music over at its end (a
// repeated track, or music repeating alone): each is a track start, as any other.
uint32_t RepeatedStarts();

// Shuffle and repeat of the queue (kept when the queue is replaced).
void SetShuffle(bool on);
bool ShuffleOn();
void SetRepeat(TRepeat repeat);
TRepeat RepeatMode();
// Jumps to the queue's track with that id and plays it (not while sound is off, M);
// false when no track of the queue has it.
bool PlayTrackWithId(uint32_t id);

// The loaded music's id: its track's in the queue, else one of its own for each load
// (never one a queued track has); 0 when nothing is loaded.
uint32_t LoadedTrackId();

// The queue itself, for the bus services that show it.
const PlayQueue& TrackQueue();
