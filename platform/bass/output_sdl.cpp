#include "platform/bass/output_sdl.h"

#include <SDL.h>

namespace bass {
namespace {

struct Callback {
    MixFunction mix;
    void* user;
};

// SDL hands us the user pointer only; the mix function rides along with it. One
// output exists at a time, so one slot is enough.
Callback callbackSlot;

void AudioCallback(void* user, Uint8* stream, int length) {
    auto* callback = static_cast<Callback*>(user);
    callback->mix(callback->user, reinterpret_cast<float*>(stream),
                  static_cast<size_t>(length) / (2 * sizeof(float)));
}

// About 90 ms of sound a buffer: the player and the sound server wake a dozen times a
// second, and the positions count the buffer, so the spectrum still follows the beat.
constexpr double BufferSeconds = 0.08;

Uint16 BufferFrames(int rate) {
    Uint16 frames = 256;
    while (frames < 32768 && frames < rate * BufferSeconds)
        frames = static_cast<Uint16>(frames * 2);
    return frames;
}

}  // namespace

int SdlOutput::ServerRate(int wanted) {
    SDL_AudioSpec spec{};
    if (SDL_GetDefaultAudioInfo(nullptr, &spec, 0) != 0) return wanted;
    return spec.freq >= 8000 && spec.freq <= 192000 ? spec.freq : wanted;
}

bool SdlOutput::OutputListed() { return SDL_GetNumAudioDevices(0) != 0; }

int SdlOutput::LatencyFramesFor(int rate) { return BufferFrames(rate); }

bool SdlOutput::StartAudio(std::string& reason) {
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Veltra");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Veltra");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) return true;
    reason = SDL_GetError();
    return false;
}

void SdlOutput::EndAudio() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

std::unique_ptr<SdlOutput> SdlOutput::Open(int rate, MixFunction mix, void* user,
                                           std::string& reason) {
    callbackSlot = Callback{mix, user};
    if (rate == 0) rate = ServerRate(44100);
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = BufferFrames(rate);
    want.callback = AudioCallback;
    want.userdata = &callbackSlot;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device wants.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        reason = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlOutput> output(new SdlOutput());
    output->device_ = device;
    output->rate_ = rate;
    output->latencyFrames_ = have.samples;
    SDL_PauseAudioDevice(device, 0);
    return output;
}

bool SdlOutput::Lost() const {
    // SDL stops a device whose server or card disappeared and leaves it stopped.
    return SDL_GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED;
}

SdlOutput::~SdlOutput() {
    // Closing waits for a running callback to return, so nothing mixes after this.
    SDL_CloseAudioDevice(device_);
}

}  // namespace bass
