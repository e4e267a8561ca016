// The commands that the keys, the mouse, the media keys and the desktop (MPRIS) share,
// each with the rules of the key that does the same job: play and stop need "Enable
// Sound", as P and S do; pausing and resuming do not, as Space does not; a jump needs
// music that plays or is paused, as the position bar does; the volume stays inside its
// range and is heard at once.
#pragma once

#include <cstdint>
#include <string>

#include "shell/playqueue.h"

void PlayCommand();       // P: from the start when stopped, on when paused
void PauseCommand();      // pauses playing music
void PlayPauseCommand();  // Space, and P when the music is stopped
void StopCommand();       // S
void NextTrackCommand();
void PreviousTrackCommand();
bool CanGoToNextTrack();
bool CanGoToPreviousTrack();
// Moves by seconds; before the start gives the start, past the end the next track.
void SeekByCommand(double seconds);
// Jumps to seconds into the music.
void SeekToCommand(double seconds);
// Sets Settings.VolumeMusic to percent, kept inside its range, and applies it (also
// when it did not change).
void SetVolume(int32_t percent);
// The volume keys work only while the sound is enabled.
bool VolumeKeysWork();
// Mutes or unmutes the speakers (as the speaker button does).
void ToggleSpeakerCommand();
// Listening to the desktop on or off (L), saying which on the screen.
void ToggleListening();
// --listen: listening on for this run; the saved choice stays as it was unless L
// changes it (ListenToSave gives the value to write).
void ListenForThisRun();
bool ListenToSave();
// Shuffle and repeat of the queue, each saying its new state on the screen: a toggle
// (Ctrl+S), a cycle off, the whole queue, this track (Ctrl+R), and the desktop's writes.
void ToggleShuffleCommand();
void SetShuffleCommand(bool on);
void CycleRepeatCommand();
void SetRepeatCommand(TRepeat repeat);
// The queue's track with that id plays (the desktop's track list).
void GoToTrackCommand(uint32_t id);
// Opens the file as a file manager's Open does: it becomes the play queue and plays.
void OpenFileCommand(const std::string& path);
