#include "audio/music.h"

#include "platform/bass/bass.h"
#include "platform/dialogs/msgbox.h"

namespace {

constexpr DWORD ModuleFlags = BASS_MUSIC_PRESCAN | BASS_MUSIC_POSRESET | BASS_MUSIC_RAMPS;
constexpr QWORD BassError = static_cast<QWORD>(-1);

// Whole seconds of a byte count on Channel; 0 when the library cannot tell.
int64_t WholeSeconds(QWORD bytes) {
    if (bytes == BassError) return 0;
    double seconds = BASS_ChannelBytes2Seconds(Channel, bytes);
    if (seconds < 0) return 0;
    return static_cast<int64_t>(seconds);  // truncates toward zero
}

}  // namespace

bool LoadMusicQuietly(const std::string& path, bool autoPlay) {
    if (Channel != 0) {
        // One of the two fails, whichever kind the channel is.
        BASS_StreamFree(Channel);
        BASS_MusicFree(Channel);
    }
    Channel = BASS_StreamCreateFile(false, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    if (Channel == 0) Channel = BASS_MusicLoad(false, path.c_str(), 0, 0, ModuleFlags, 0);
    if (Channel == 0) return false;
    if (autoPlay) BASS_ChannelPlay(Channel, false);
    return true;
}

bool LoadMusic(const std::string& path, bool autoPlay) {
    if (LoadMusicQuietly(path, autoPlay)) return true;
    dialogs::MessageBox("Can't load file", "Error", dialogs::MB_ICONERROR);
    return false;
}

TPlayState GetPlayState() {
    if (Channel == 0) return psNone;
    return static_cast<TPlayState>(BASS_ChannelIsActive(Channel) + 1);
}

void PlayMusic() {
    if (PlayState == psStopped)
        BASS_ChannelPlay(Channel, true);
    else if (PlayState == psPaused)
        BASS_ChannelPlay(Channel, false);
}

void PauseMusic() {
    if (PlayState != psPaused) BASS_ChannelPause(Channel);
}

void TogglePause() {
    if (PlayState == psPlaying)
        BASS_ChannelPause(Channel);
    else if (PlayState == psPaused)
        BASS_ChannelPlay(Channel, false);
}

void StopMusic() {
    if (PlayState != psStopped) BASS_ChannelStop(Channel);  // keeps the position
}

void ContinueMusic() {
    if (PlayState != psPlaying && !Settings.FileName.empty()) BASS_ChannelPlay(Channel, false);
}

void SeekMusic(double seconds) {
    QWORD bytes = BASS_ChannelSeconds2Bytes(Channel, seconds);
    if (bytes != BassError) BASS_ChannelSetPosition(Channel, bytes, BASS_POS_BYTE);
}

void SetMusicVolume(int32_t percent) { BASS_SetVolume(percent / 100.0f); }

int64_t MusicPosition() {
    if (Channel == 0) return 0;
    return WholeSeconds(BASS_ChannelGetPosition(Channel, BASS_POS_BYTE));
}

int64_t MusicLength() {
    if (Channel == 0) return 0;
    return WholeSeconds(BASS_ChannelGetLength(Channel, BASS_POS_BYTE));
}
