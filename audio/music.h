// The one piece of music the player plays: its handle and state, loading and the
// transport operations, and the spectrum of what is heard.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum TPlayState : uint8_t { psNone = 0, psStopped = 1, psPlaying = 2, psStalled = 3, psPaused = 4 };

extern uint32_t Channel;      // the loaded music; 0 when none
extern TPlayState PlayState;  // refreshed once per frame
extern float FFTData[1024];   // spectrum of the sound being heard, once per frame

// Replaces Channel with the file opened as a stream, else as a module; starts it
// when autoPlay is set. Shows "Can't load file" and leaves Channel 0 on failure.
// Standard error also gets the path and each loader's reason.
bool LoadMusic(const std::string& path, bool autoPlay);
// "path: stream reason; module reason", the reason given once when both are the same.
std::string LoadFailureDetail(const std::string& path, const std::string& streamReason,
                              const std::string& moduleReason);
// Frees the loaded music, stream or module, and leaves Channel 0.
void FreeMusic();
// The same for music held in memory (the bytes are copied), for the fuzzer.
bool LoadMusicFromMemory(const void* data, size_t size, bool autoPlay);
// LoadMusic without the message when the file cannot be loaded; failure, when given,
// then gets what the message would have said ("path: reason").
bool LoadMusicQuietly(const std::string& path, bool autoPlay, std::string* failure = nullptr);
TPlayState GetPlayState();
void PlayMusic();
void PauseMusic();
void TogglePause();
void StopMusic();
void ContinueMusic();
void SeekMusic(double seconds);
void SetMusicVolume(int32_t percent);
// Music that plays or is paused can jump to another position; stopped music cannot.
bool MusicCanJump();
// True when the music stopped by reaching its end.
bool MusicEnded();
// Position and length in seconds with their fractions; 0 without music.
double MusicPositionSeconds();
double MusicLengthSeconds();
// Whole seconds, truncated.
int64_t MusicPosition();
int64_t MusicLength();
