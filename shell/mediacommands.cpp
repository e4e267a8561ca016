#include "shell/mediacommands.h"

#include "audio/music.h"
#include "audio/speaker.h"
#include "platform/bass/bass.h"
#include "settings/commons.h"
#include "shell/tracks.h"

namespace {

bool IsPlaying() { return PlayState == psPlaying || PlayState == psStalled; }

bool CanJump() { return PlayState != psNone && PlayState != psStopped; }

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
    if (!CanJump()) return;
    double target = MusicPositionSeconds() + seconds;
    if (target < 0) target = 0;
    if (target > MusicLengthSeconds()) {
        NextTrackCommand();
        return;
    }
    SeekMusic(target);
}

void SeekToCommand(double seconds) {
    if (CanJump() && seconds >= 0 && seconds <= MusicLengthSeconds()) SeekMusic(seconds);
}

void SetVolumeCommand(int32_t percent) {
    Settings.VolumeMusic = percent < 0 ? 0 : percent > 100 ? 100 : percent;
    SetMusicVolume(Settings.VolumeMusic);
}

void ToggleSpeakerCommand() { ToggleSpeakerMute(); }

void OpenFileCommand(const std::string& path) { ReplaceQueue({path}); }
