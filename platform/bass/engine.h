// The library's state behind the BASS_* calls: the channel table, the output (an SDL
// device with a feeder thread decoding ahead, or the "no sound" clock), the mixer
// and the master gain.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/bass/channel.h"
#include "platform/bass/output_sdl.h"

namespace bass {

class Engine {
public:
    ~Engine();

    // Opens the output: device 0 is "no sound", anything else the default device.
    // Returns a BASS_ERROR_* code (BASS_OK on success); report: say on standard error
    // why no output could be opened.
    int Start(int device, int rate, bool report = true);
    // Closes the output and frees every channel; false when it was not started.
    bool Shut();
    // Without the lock: when the device was lost (the sound server ended), closes it and
    // opens the default output again, so that playing after the server is back is heard.
    // Stays silent, to try again at the next call, while no output can be opened.
    void ReopenLostOutput();

    // Without the lock, after a channel was set playing: the resting device opens again
    // (here, so that its first buffer holds the sound), and the feeder decodes for it.
    void WakeOutput();
    void PokeFeeder();

    // The engine lock: guards everything below and every channel's transport.
    std::mutex& Lock() { return lock_; }

    // --- With the engine lock held.
    bool Started() const { return started_; }
    bool NoSound() const { return noSound_; }
    int Rate() const { return rate_; }
    int LatencyFrames() const { return latencyFrames_; }
    float Volume() const { return volume_; }
    // Output frames the device has played since the last block was mixed (0 for "no
    // sound" and while the device rests), at most one block.
    size_t FramesSinceMix() const;
    void SetVolume(float volume) { volume_ = volume; }
    bool OutputRunning() const { return outputRunning_; }
    // Stops or restarts the whole output; stopping pauses every playing channel.
    void SetOutputRunning(bool running);
    uint32_t NewHandle();
    void Add(std::shared_ptr<Channel> channel);
    std::shared_ptr<Channel> Find(uint32_t handle) const;
    // Takes the channel out of the table, its sound fading out; the caller drops it
    // after unlocking.
    std::shared_ptr<Channel> Remove(uint32_t handle);

    // --- Without the lock. "No sound" only: plays frames of output on the calling
    // thread, decoding as needed, and writes them to out (stereo) when given.
    size_t RenderNoSound(float* out, size_t frames);
    // Plays seconds of output; fractions of a frame are carried to the next call, so
    // many small steps add up to the same time as one big one.
    void AdvanceNoSound(double seconds);

private:
    // Takes a newly opened output as the one mixed for; called with lock_ held.
    void AdoptOutput(std::unique_ptr<SdlOutput> output);
    static void MixOutput(void* user, float* out, size_t frames);
    void MixAll(float* out, size_t frames);
    void FeedLoop();
    // With the lock held: whether anything is heard (a channel playing or fading out).
    bool Sounding() const;
    // Without the lock: closes the device while all is quiet.
    void RestOutput();
    void FillForBlock(const std::shared_ptr<Channel>& channel, size_t outputFrames);

    std::mutex lock_;
    // Held while a device is opened or closed (never by the output thread), so that
    // only one thread at a time works SDL's audio; taken before lock_.
    std::mutex deviceLock_;
    bool started_ = false;
    bool noSound_ = false;
    int rate_ = 44100;
    int latencyFrames_ = 0;
    float volume_ = 1.0f;
    bool outputRunning_ = true;
    uint32_t lastHandle_ = 0;
    double carriedFrames_ = 0.0;
    std::chrono::steady_clock::time_point lastMix_{};
    size_t lastMixFrames_ = 0;
    std::vector<std::shared_ptr<Channel>> channels_;
    std::vector<float> fadeOut_;  // fading sound of freed channels, stereo
    size_t fadeOutFrames_ = 0;

    std::unique_ptr<SdlOutput> output_;
    std::thread feeder_;
    std::condition_variable feederWake_;
    bool feederStop_ = false;
    bool feederPoked_ = false;
    bool resting_ = false;  // the device was closed because nothing sounded
};

// The one engine of the process.
Engine& TheEngine();

}  // namespace bass
