// The commands of the keyboard's media keys and of the desktop (MPRIS): each one goes
// through the transport operations with the rules of the key that does the same
// (play and stop need "Enable Sound", as P and S do; pausing and resuming do not, as
// Space does not; a jump needs music that is not stopped, as the position bar does).
#pragma once

#include <cstdint>
#include <string>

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
// Sets the volume in percent, 0..100 (as the volume bar does).
void SetVolumeCommand(int32_t percent);
// Mutes or unmutes the speakers (as the speaker button does).
void ToggleSpeakerCommand();
// Opens the file as a file manager's Open does: it becomes the play queue and plays.
void OpenFileCommand(const std::string& path);
