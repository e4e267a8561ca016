#include "shell/mediacommands.h"

#include "audio/music.h"
#include "audio/speaker.h"
#include "platform/bass/bass.h"
#include "settings/commons.h"

namespace {

constexpr QWORD BassError = static_cast<QWORD>(-1);

double Seconds(QWORD bytes) {
    if (Channel == 0 || bytes == BassError) return 0.0;
    const double seconds = BASS_ChannelBytes2Seconds(Channel, bytes);
    return seconds < 0 ? 0.0 : seconds;
}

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

// The play queue's moves. The queue lives in the tracks module (shell/tracks.h) when
// the player has one; these hooks are where Next and Previous reach it.
void NextTrackCommand() {}
void PreviousTrackCommand() {}
bool CanGoToNextTrack() { return false; }
bool CanGoToPreviousTrack() { return false; }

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

void ToggleSpeakerCommand() {
    SpeakerMuted = !SpeakerMuted;
    SetSpeakerMute(SpeakerMuted);
}

void OpenFileCommand(const std::string& path) {
    Settings.FileName = path;
    LoadMusic(Settings.FileName, Settings.AutoPlay);
}

double MusicPositionSeconds() { return Seconds(BASS_ChannelGetPosition(Channel, BASS_POS_BYTE)); }

double MusicLengthSeconds() { return Seconds(BASS_ChannelGetLength(Channel, BASS_POS_BYTE)); }
