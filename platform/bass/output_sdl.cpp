#include "platform/bass/output_sdl.h"

#include <SDL.h>

namespace bass {
namespace {

// About 90 ms of sound a buffer: the player and the sound server wake a dozen times a
// second, and the positions count the buffer, so the spectrum still follows the beat.
constexpr double BufferSeconds = 0.08;

Uint16 BufferFrames(int rate) {
    Uint16 frames = 256;
    while (frames < 32768 && frames < rate * BufferSeconds)
        frames = static_cast<Uint16>(frames * 2);
    return frames;
}

// The rate the sound server itself runs at (SDL 2.24 and later tell it), else wanted.
int ServerRate(int wanted) {
    SDL_AudioSpec spec{};
    if (SDL_GetDefaultAudioInfo(nullptr, &spec, 0) != 0) return wanted;
    return spec.freq >= 8000 && spec.freq <= 192000 ? spec.freq : wanted;
}

bool StartAudio(std::string& reason) {
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Veltra");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Veltra");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    reason = SDL_GetError();
    return false;
}

void EndAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

}  // namespace

std::unique_ptr<SdlOutput> SdlOutput::Start(OutputClient& client, int wanted, std::string& reason) {
    if (!StartAudio(reason)) return nullptr;
    std::unique_ptr<SdlOutput> output(new SdlOutput(client));
    // The sound server's own rate: nothing converts the sound a second time.
    output->rate_ = ServerRate(wanted);
    output->latencyFrames_ = BufferFrames(output->rate_);
    // The device itself opens when something plays, so that its first buffer holds the
    // first sound rather than silence queued ahead of it (closing a device waits for
    // the server, some 100-200 ms). Only when no output is listed at all is it tried
    // here, for the reason it cannot open.
    if (SDL_GetNumAudioDevices(0) == 0 && !output->Open(reason)) return nullptr;
    return output;
}

SdlOutput::~SdlOutput() {
    Close();
    if (audioStarted_) EndAudio();
}

void SdlOutput::Callback(void* user, unsigned char* stream, int length) {
    auto* output = static_cast<SdlOutput*>(user);
    const size_t frames = static_cast<size_t>(length) / (2 * sizeof(float));
    const int64_t first = output->client_.MixFrames(reinterpret_cast<float*>(stream), frames);
    // The block just made is heard once the one before it has played out.
    const int64_t heard = first + static_cast<int64_t>(frames) - output->latencyFrames_;
    output->client_.HeardAt(heard, OutputClock::now(), true);
}

bool SdlOutput::Open(std::string& reason) {
    if (device_ != 0) return true;
    SDL_AudioSpec want{};
    want.freq = rate_;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = BufferFrames(rate_);
    want.callback = Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device wants (also should the
    // server have changed its rate since the channels were made for this one).
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        reason = SDL_GetError();
        return false;
    }
    latencyFrames_ = have.samples;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlOutput::Close() {
    // Closing waits for a running callback to return, so nothing mixes after this.
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

bool SdlOutput::Lost() const {
    return device_ != 0 && SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

bool SdlOutput::Reconnect(std::string& reason) {
    Close();
    if (audioStarted_) EndAudio();
    audioStarted_ = StartAudio(reason);
    return audioStarted_ && Open(reason);
}

}  // namespace bass
