// The sound card side: an SDL2 audio device playing 32-bit float stereo, filled by a
// mix function on SDL's own audio thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace bass {

// Fills frames of interleaved stereo floats; runs on the audio thread.
using MixFunction = void (*)(void* user, float* out, size_t frames);

class SdlOutput {
public:
    // SDL's audio part, around every Open: started and ended on one thread, never while
    // another thread opens or closes a device. A server that went away leaves it dead:
    // ending and starting it again connects anew.
    static bool StartAudio(std::string& reason);
    static void EndAudio();
    // With the audio started: the rate the sound server itself runs at (SDL 2.24 and
    // later tell it), else wanted; whether any output is listed at all (none: no
    // server and no card); the frames between the mixer and the ear at a rate.
    static int ServerRate(int wanted);
    static bool OutputListed();
    static int LatencyFramesFor(int rate);
    // Opens the default output at rate (0: the sound server's own rate) and starts it
    // (silence until mix adds sound).
    // On failure returns nothing and puts the reason in reason.
    static std::unique_ptr<SdlOutput> Open(int rate, MixFunction mix, void* user,
                                           std::string& reason);
    ~SdlOutput();
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    int Rate() const { return rate_; }
    // True once the device went away (its sound server ended); it never comes back.
    bool Lost() const;
    // Frames of one device buffer: the delay between the mixer and the ear.
    int LatencyFrames() const { return latencyFrames_; }

private:
    SdlOutput() = default;

    unsigned device_ = 0;
    int rate_ = 0;
    int latencyFrames_ = 0;
};

}  // namespace bass
