// The sound card side through SDL2 audio: 32-bit float stereo, filled on SDL's own audio
// thread. The fallback for systems whose sound server is not PulseAudio-compatible, and
// for an SDL_AUDIODRIVER chosen by name.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/bass/output.h"

namespace bass {

class SdlOutput final : public Output {
public:
    // Starts SDL's audio part (opening nothing until Open, unless no output is listed at
    // all, when opening is tried at once for the reason it fails). wanted: the rate
    // asked for where the sound server does not tell its own. Nothing, with the reason,
    // when no output can be had.
    static std::unique_ptr<SdlOutput> Start(OutputClient& client, int wanted, std::string& reason);
    ~SdlOutput() override;
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    int Rate() const override { return rate_; }
    // Frames of one device buffer: the delay between the mixer and the ear.
    int LatencyFrames() const override { return latencyFrames_; }
    bool Open(std::string& reason) override;
    void Close() override;
    bool IsOpen() const override { return device_ != 0; }
    // SDL stops a device whose server or card disappeared and leaves it stopped.
    bool Lost() const override;
    // Starting SDL's audio again drops its dead connection to the old server.
    bool Reconnect(std::string& reason) override;

private:
    explicit SdlOutput(OutputClient& client) : client_(client) {}
    static void Callback(void* user, unsigned char* stream, int length);

    OutputClient& client_;
    bool audioStarted_ = true;
    unsigned device_ = 0;
    int rate_ = 0;
    int latencyFrames_ = 0;
};

}  // namespace bass
