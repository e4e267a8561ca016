// The one piece of music the player plays: loading and the transport operations.
// Channel and PlayState live in settings/commons.h.
#pragma once

#include <cstdint>
#include <string>

#include "settings/commons.h"

// Replaces Channel with the file opened as a stream, else as a module; starts it
// when autoPlay is set. Shows "Can't load file" and leaves Channel 0 on failure.
bool LoadMusic(const std::string& path, bool autoPlay);
// LoadMusic without the message when the file cannot be loaded.
bool LoadMusicQuietly(const std::string& path, bool autoPlay);
TPlayState GetPlayState();
void PlayMusic();
void PauseMusic();
void TogglePause();
void StopMusic();
void ContinueMusic();
void SeekMusic(double seconds);
void SetMusicVolume(int32_t percent);
// Whole seconds, truncated.
int64_t MusicPosition();
int64_t MusicLength();
