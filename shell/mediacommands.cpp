/*
 * Carries out player commands by checking the current state and settings, then calling the music,
 * queue and speaker functions. The relative forms work out a target and pass it to the absolute
 * ones, so a toggle and a direct choice end in the same call and the same note. The one state kept
 * here is the saved Listen choice, which must be taken after the settings are read and is asked
 * for when they are written.
 */
#include "shell/mediacommands.h"

#include <optional>

#include "audio/listening.h"
#include "audio/music.h"
#include "audio/speaker.h"
#include "settings/commons.h"
#include "settings/settingstable.h"
#include "shell/apply.h"
#include "shell/nowplaying.h"
#include "shell/tracks.h"

namespace {

// Stalled music counts as playing, so a pause request still reaches it.
bool IsPlaying() { return PlayState == psPlaying || PlayState == psStalled; }

// The Listen value read at start-up, while --listen holds for this run alone.
std::optional<bool> SavedListen;

const char* OnOff(bool on) { return on ? "on" : "off"; }

std::string RepeatNote(TRepeat repeat) {
    switch (repeat) {
        case TRepeat::Track:
            return "Repeat: this track";
        case TRepeat::Playlist:
            return "Repeat: the whole queue";
        default:
            return "Repeat: off";
    }
}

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

// At 170 s of a 180 s track, +15 gives 185 and goes to the next track, while +10 lands exactly on
// the end and still seeks.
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

// Unlike SeekByCommand, a target outside the music is ignored, not clamped.
void SeekToCommand(double seconds) {
    if (MusicCanJump() && seconds >= 0 && seconds <= MusicLengthSeconds()) SeekMusic(seconds);
}

// Callers may pass an unchecked sum such as the volume plus a step, since the clamp comes before
// the store.
void SetVolume(int32_t percent) {
    Settings.VolumeMusic = VolumeRange.Clamp(percent);
    ApplyVolume(Settings);
}

bool VolumeKeysWork() { return Settings.EnableSound; }

void ToggleSpeakerCommand() { ToggleSpeakerMute(); }

void ToggleListening() {
    SavedListen.reset();  // the user's own choice from now on
    Settings.Listen = !Settings.Listen;
    ApplyListen(Settings);
    // Without a sound server to listen to the mode stays off, and the note says so.
    ShowNote(std::string("Listening to the desktop: ") + OnOff(Settings.Listen));
}

// Only the first call records the choice; a second would otherwise record the forced value.
void ListenForThisRun() {
    if (!SavedListen) SavedListen = Settings.Listen;
    SetListening(true);
}

bool ListenToSave() { return SavedListen ? *SavedListen : Settings.Listen; }

void ToggleShuffleCommand() { SetShuffleCommand(!ShuffleOn()); }

void SetShuffleCommand(bool on) {
    SetShuffle(on);
    ShowNote(std::string("Shuffle: ") + OnOff(on));
}

void CycleRepeatCommand() {
    switch (RepeatMode()) {
        case TRepeat::None:
            return SetRepeatCommand(TRepeat::Playlist);
        case TRepeat::Playlist:
            return SetRepeatCommand(TRepeat::Track);
        default:
            return SetRepeatCommand(TRepeat::None);
    }
}

void SetRepeatCommand(TRepeat repeat) {
    SetRepeat(repeat);
    ShowNote(RepeatNote(repeat));
}

void GoToTrackCommand(uint32_t id) { PlayTrackWithId(id); }

void OpenFileCommand(const std::string& path) { ReplaceQueue({path}); }
