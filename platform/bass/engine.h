// The library's state behind the BASS_* calls: the channel table, the output (the sound
// server's stream, an SDL device, or the "no sound" clock) with a feeder thread
// decoding ahead, the mixer and the master gain.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/bass/channel.h"
#include "platform/bass/output.h"

namespace bass {

class Engine final : private OutputClient {
public:
    ~Engine();

    // Opens the output: device 0 is "no sound", anything else the default device.
    // Returns a BASS_ERROR_* code (BASS_OK on success); report: say on standard error
    // why no output could be opened.
    int Start(int device, int rate, bool report = true);
    // Closes the output and frees every channel; false when it was not started.
    bool Shut();
    // Without the lock: when the device was lost (the sound server ended), opens the
    // default output again, the sound going on from the frame last heard. Stays
    // silent, to try again at the next call, while no output can be opened. (The
    // sound server's stream does this by itself.)
    void ReopenLostOutput();

    // Without the lock, after a channel was set playing: the resting device opens again
    // (here, so that its first buffer holds the sound), and the feeder decodes for it.
    void WakeOutput();
    void PokeFeeder();
    // Without the lock: a larger output buffer while nothing needs a quick answer.
    void SetRelaxed(bool relaxed);
    // Called on an output thread, with no lock held, when a channel has been heard to
    // its end.
    void SetEndHandler(void (*handler)());

    // A change to be heard at once (pause, stop, a seek, a channel freed, the volume):
    // constructed before the change, without the lock, it makes the output give back
    // what it still holds from the first frame it can; destroyed after the change, it
    // mixes that part again, changed. Nothing happens for an output that cannot.
    class Cut {
    public:
        explicit Cut(Engine& engine, bool needed = true);
        ~Cut();
        Cut(const Cut&) = delete;
        Cut& operator=(const Cut&) = delete;

    private:
        Engine& engine_;
        bool replacing_ = false;
        int64_t from_ = 0;
        int64_t until_ = 0;
    };

    // The engine lock: guards everything below and every channel's transport.
    std::mutex& Lock() { return lock_; }

    // --- With the engine lock held.
    bool Started() const { return started_; }
    bool NoSound() const { return noSound_; }
    int Rate() const { return rate_; }
    // The most output frames the output asks for at once.
    int LatencyFrames() const;
    float Volume() const { return volume_; }
    void SetVolume(float volume) { volume_ = volume; }
    bool OutputRunning() const { return outputRunning_; }
    // Stops or restarts the whole output; stopping pauses every playing channel.
    void SetOutputRunning(bool running);
    // The output frame the next change lands on (the next one mixed).
    int64_t MixFrame() const { return mixedOut_; }
    // The output frame being heard now.
    int64_t HeardOut() const;
    // Ends each channel whose last sound has been heard.
    void Settle();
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
    // OutputClient, on the output's thread.
    int64_t MixFrames(float* out, size_t frames) override;
    void HeardAt(int64_t frame, OutputClock::time_point at, bool running) override;
    void RestartFromHeard() override;

    // With the lock held.
    void MixAll(float* out, size_t frames);
    void MixFadeOut(float* out, size_t frames, bool& written) const;
    // Whether anything is heard (a channel playing or fading out).
    bool Sounding() const;
    // Sounding, or sound made that is not heard yet.
    bool Audible() const;
    // The output makes its sound again from output frame at on.
    void RewindTo(int64_t at);

    // Without the lock.
    void FeedLoop();
    // Decodes every playing channel far enough for frames of output.
    void FillAhead(size_t frames);
    // Closes the device while all is quiet.
    void RestOutput();
    void FillForBlock(const std::shared_ptr<Channel>& channel, size_t outputFrames);
    void AfterMix(bool ended, bool poke);

    struct HeardClock {
        int64_t frame = 0;
        OutputClock::time_point at{};
        bool running = false;
    };

    std::mutex lock_;
    // Held while the output is opened, closed or replaced (never by the output thread),
    // so that only one thread at a time works it; taken before lock_.
    std::mutex deviceLock_;
    bool started_ = false;
    bool noSound_ = false;
    int rate_ = 44100;
    float volume_ = 1.0f;
    bool outputRunning_ = true;
    uint32_t lastHandle_ = 0;
    double carriedFrames_ = 0.0;
    int64_t mixedOut_ = 0;      // the output frame mixed next
    int64_t lastSoundEnd_ = 0;  // the output frame after the last one with sound
    HeardClock heard_;
    std::vector<std::shared_ptr<Channel>> channels_;
    std::vector<float> fadeOut_;  // fading sound of freed channels, stereo, from fadeOutStart_
    size_t fadeOutFrames_ = 0;
    int64_t fadeOutStart_ = 0;
    std::atomic<void (*)()> endHandler_{nullptr};
    bool outputOpen_ = false;  // the output asks for sound (else it rests while quiet)

    std::unique_ptr<Output> output_;
    std::thread feeder_;
    std::condition_variable feederWake_;
    bool feederStop_ = false;
    bool feederPoked_ = false;
};

// The one engine of the process.
Engine& TheEngine();

}  // namespace bass
