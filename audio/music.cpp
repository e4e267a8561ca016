#include "audio/music.h"

#include "platform/bass/bass.h"
#include "platform/dialogs/msgbox.h"
#include "settings/commons.h"

uint32_t Channel = 0;
TPlayState PlayState = psNone;
float FFTData[1024] = {};

namespace {

constexpr DWORD ModuleFlags = BASS_MUSIC_PRESCAN | BASS_MUSIC_POSRESET | BASS_MUSIC_RAMPS;
constexpr QWORD BassError = static_cast<QWORD>(-1);

// Seconds of a byte count on Channel; 0 when the library cannot tell.
double Seconds(QWORD bytes) {
    if (bytes == BassError) return 0;
    const double seconds = BASS_ChannelBytes2Seconds(Channel, bytes);
    return seconds < 0 ? 0 : seconds;
}

// Replaces Channel with the music opened as a stream, else as a module: a file (what:
// its path) or bytes in memory. On failure each loader's reason is kept.
bool OpenMusic(bool memory, const void* what, size_t size, bool autoPlay, std::string& streamReason,
               std::string& moduleReason) {
    FreeMusic();
    const BOOL mem = memory ? 1 : 0;
    Channel = BASS_StreamCreateFile(mem, what, 0, size, BASS_STREAM_PRESCAN);
    if (Channel == 0) {
        streamReason = BassErrorReason();
        Channel = BASS_MusicLoad(mem, what, 0, static_cast<DWORD>(size), ModuleFlags, 0);
        if (Channel == 0) {
            moduleReason = BassErrorReason();
            return false;
        }
    }
    if (autoPlay) BASS_ChannelPlay(Channel, false);
    return true;
}

// OpenMusic with "Can't load file" on failure; name is what standard error calls the
// music then.
bool LoadMusicFrom(bool memory, const void* what, size_t size, const std::string& name,
                   bool autoPlay) {
    std::string streamReason, moduleReason;
    if (OpenMusic(memory, what, size, autoPlay, streamReason, moduleReason)) return true;
    dialogs::MessageBox("Can't load file", "Error", dialogs::MB_ICONERROR,
                        LoadFailureDetail(name, streamReason, moduleReason));
    return false;
}

}  // namespace

void FreeMusic() {
    if (Channel == 0) return;
    // One of the two fails, whichever kind the channel is.
    BASS_StreamFree(Channel);
    BASS_MusicFree(Channel);
    Channel = 0;
}

std::string LoadFailureDetail(const std::string& path, const std::string& streamReason,
                              const std::string& moduleReason) {
    // A file that cannot be opened fails both ways alike: say so once.
    if (moduleReason.empty() || moduleReason == streamReason) return path + ": " + streamReason;
    if (streamReason.empty()) return path + ": " + moduleReason;
    return path + ": " + streamReason + "; " + moduleReason;
}

bool LoadMusic(const std::string& path, bool autoPlay) {
    return LoadMusicFrom(false, path.c_str(), 0, path, autoPlay);
}

bool LoadMusicQuietly(const std::string& path, bool autoPlay, std::string* failure) {
    std::string streamReason, moduleReason;
    if (OpenMusic(false, path.c_str(), 0, autoPlay, streamReason, moduleReason)) return true;
    if (failure) *failure = LoadFailureDetail(path, streamReason, moduleReason);
    return false;
}

bool LoadMusicFromMemory(const void* data, size_t size, bool autoPlay) {
    return LoadMusicFrom(true, data, size, "(music in memory)", autoPlay);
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

// Truncated toward zero.
int64_t MusicPosition() { return static_cast<int64_t>(MusicPositionSeconds()); }

int64_t MusicLength() { return static_cast<int64_t>(MusicLengthSeconds()); }

bool MusicCanJump() { return PlayState != psNone && PlayState != psStopped; }

bool MusicEnded() { return Channel != 0 && BassChannelReachedEnd(Channel); }

double MusicPositionSeconds() {
    if (Channel == 0) return 0;
    return Seconds(BASS_ChannelGetPosition(Channel, BASS_POS_BYTE));
}

double MusicLengthSeconds() {
    if (Channel == 0) return 0;
    return Seconds(BASS_ChannelGetLength(Channel, BASS_POS_BYTE));
}
