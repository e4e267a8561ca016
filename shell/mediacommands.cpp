#include "shell/mediacommands.h"

#include "audio/music.h"
#include "audio/speaker.h"
#include "settings/commons.h"
#include "settings/settingstable.h"
#include "shell/apply.h"
#include "shell/tracks.h"

namespace {

bool IsPlaying() { return PlayState == psPlaying || PlayState == psStalled; }

}  // namespace

void PlayCommand() {
    if (Settings.EnableSound && PlayState != psNone) PlayMusic();
}

void PauseCommand() {
    if (IsPlaying()) PauseMusic();
}

void PlayPauseCommand() {
    if (PlayState == psStopped)
        PlayCommand();
    else if (IsPlaying())
        PauseMusic();
    else
        TogglePause();
}

void StopCommand() {
    if (Settings.EnableSound) StopMusic();
}

void NextTrackCommand() { PlayNextTrack(); }
void PreviousTrackCommand() { PlayPreviousTrack(); }
bool CanGoToNextTrack() { return HasNextTrack(); }
bool CanGoToPreviousTrack() { return HasPreviousTrack(); }

void SeekByCommand(double seconds) {
    if (!MusicCanJump()) return;
    double target = MusicPositionSeconds() + seconds;
    if (target < 0) target = 0;
    if (target > MusicLengthSeconds()) {
        NextTrackCommand();
        return;
    }
    SeekMusic(target);
}

void SeekToCommand(double seconds) {
    if (MusicCanJump() && seconds >= 0 && seconds <= MusicLengthSeconds()) SeekMusic(seconds);
}

void SetVolume(int32_t percent) {
    Settings.VolumeMusic = VolumeRange.Clamp(percent);
    ApplyVolume(Settings);
}

bool VolumeKeysWork() { return Settings.EnableSound; }

void ToggleSpeakerCommand() { ToggleSpeakerMute(); }

void ToggleListening() {
    Settings.Listen = !Settings.Listen;
    ApplyListen(Settings);
}

void OpenFileCommand(const std::string& path) { ReplaceQueue({path}); }
