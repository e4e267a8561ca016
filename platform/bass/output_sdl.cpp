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

// About 23 ms at 44100 Hz: short enough for the spectrum to follow the beat.
constexpr Uint16 BufferFrames = 1024;

}  // namespace

std::unique_ptr<SdlOutput> SdlOutput::Open(int rate, MixFunction mix, void* user,
                                           std::string& reason) {
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Veltra");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Veltra");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        reason = SDL_GetError();
        return nullptr;
    }
    callbackSlot = Callback{mix, user};
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = BufferFrames;
    want.callback = AudioCallback;
    want.userdata = &callbackSlot;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device wants.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace bass
