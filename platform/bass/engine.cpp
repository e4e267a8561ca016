#include "platform/bass/engine.h"

#include <pthread.h>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/bass/bass.h"

namespace bass {
namespace {

// The master gain, then the clamp to -1..1. Four samples at a time with the processor's
// own max and min, which the compiler does not use for the plain form since they treat
// a NaN their own way; the rest one at a time the same way: a NaN leaves as -1.
void ApplyMasterGain(float* out, size_t count, float volume) {
    size_t i = 0;
#if defined(__SSE__)
    const __m128 gain = _mm_set1_ps(volume);
    const __m128 low = _mm_set1_ps(-1.0f);
    const __m128 high = _mm_set1_ps(1.0f);
    for (; i + 4 <= count; i += 4) {
        const __m128 louder = _mm_mul_ps(_mm_loadu_ps(out + i), gain);
        _mm_storeu_ps(out + i, _mm_min_ps(_mm_max_ps(louder, low), high));
    }
#endif
    for (; i < count; ++i) {
        const float louder = out[i] * volume;
        const float above = louder > -1.0f ? louder : -1.0f;
        out[i] = above < 1.0f ? above : 1.0f;
    }
}

// The feeder looks at every channel this often; a ring holds far more than that.
constexpr auto FeedInterval = std::chrono::milliseconds(20);
// While nothing sounds it looks less often, and after this long of quiet it closes the
// device, so that neither the player nor the sound server wakes for silence.
constexpr auto QuietInterval = std::chrono::milliseconds(100);
constexpr auto RestAfter = std::chrono::seconds(1);
// Chunks one channel may decode in one round, so one channel cannot starve another.
constexpr int ChunksPerRound = 4;
// The "no sound" clock mixes in blocks of this many output frames.
constexpr size_t NoSoundBlockFrames = 1024;

// Names what is missing: a user meets this when no sound server runs and no sound card
// can be opened directly, or when SDL_AUDIODRIVER names an output that is not there.
void ReportNoOutput(const std::string& reason) {
    const char* chosen = std::getenv("SDL_AUDIODRIVER");
    if (chosen && *chosen) {
        std::fprintf(stderr,
                     "veltra: the sound output SDL_AUDIODRIVER=%s could not be opened (%s)\n",
                     chosen, reason.c_str());
    } else {
        std::fprintf(stderr,
                     "veltra: no sound output could be opened: no sound server "
                     "(PulseAudio or PipeWire) answered and no sound card could be used "
                     "directly (%s)\n",
                     reason.c_str());
    }
    std::fflush(stderr);
}

}  // namespace

Engine& TheEngine() {
    static Engine engine;
    return engine;
}

Engine::~Engine() { Shut(); }

int Engine::Start(int device, int rate, bool report) {
    std::unique_lock<std::mutex> guard(lock_);
    if (started_) return BASS_ERROR_ALREADY;
    noSound_ = device == 0;
    rate_ = rate;
    volume_ = 1.0f;
    outputRunning_ = true;
    latencyFrames_ = 0;
    carriedFrames_ = 0.0;
    fadeOutFrames_ = 0;
    // Room for the fade-out of freed channels at the highest rate.
    fadeOut_.assign(2 * static_cast<size_t>(RampSeconds * 192000 + 64), 0.0f);
    if (noSound_) {
        started_ = true;
        return BASS_OK;
    }
    guard.unlock();
    // The callback takes the lock, so the device is opened without it.
    std::lock_guard<std::mutex> opening(deviceLock_);
    std::string reason;
    if (!SdlOutput::StartAudio(reason)) {
        if (report) ReportNoOutput(reason);
        return BASS_ERROR_DRIVER;
    }
    // The device itself opens when something plays, so that its first buffer holds the
    // first sound rather than silence queued ahead of it (closing a device waits for
    // the server, some 100-200 ms). Only when no output is listed at all is it tried
    // here, for the reason it cannot open.
    std::unique_ptr<SdlOutput> output;
    if (!SdlOutput::OutputListed()) {
        output = SdlOutput::Open(0, MixOutput, this, reason);
        if (!output) {
            SdlOutput::EndAudio();
            if (report) ReportNoOutput(reason);
            return BASS_ERROR_DRIVER;
        }
    }
    // The sound server's own rate: nothing converts the sound a second time.
    const int serverRate = output ? output->Rate() : SdlOutput::ServerRate(rate);
    guard.lock();
    rate_ = serverRate;
    latencyFrames_ = SdlOutput::LatencyFramesFor(serverRate);
    resting_ = output == nullptr;
    output_ = std::move(output);
    lastMixFrames_ = 0;  // until its first block
    feederStop_ = false;
    feederPoked_ = false;
    feeder_ = std::thread([this] { FeedLoop(); });
    started_ = true;
    return BASS_OK;
}

bool Engine::Shut() {
    std::unique_lock<std::mutex> guard(lock_);
    if (!started_) return false;
    started_ = false;
    std::vector<std::shared_ptr<Channel>> channels;
    channels.swap(channels_);
    feederStop_ = true;
    const bool device = !noSound_;
    guard.unlock();
    feederWake_.notify_all();
    // Joining waits for the last decode and for a device the feeder is opening.
    if (feeder_.joinable()) feeder_.join();
    if (device) {
        std::lock_guard<std::mutex> deviceGuard(deviceLock_);
        guard.lock();
        std::unique_ptr<SdlOutput> output = std::move(output_);
        guard.unlock();
        // Closing the device waits for its callback, which takes the lock.
        output.reset();
        SdlOutput::EndAudio();
    }
    channels.clear();
    return true;
}

void Engine::ReopenLostOutput() {
    std::lock_guard<std::mutex> device(deviceLock_);
    std::unique_lock<std::mutex> guard(lock_);
    // No output at all means an earlier attempt found no server: try again (unless it
    // rests while quiet: the feeder opens it again).
    if (!started_ || noSound_ || resting_ || (output_ && !output_->Lost())) return;
    std::unique_ptr<SdlOutput> lost = std::move(output_);
    const int rate = rate_;
    guard.unlock();
    // Closing and opening wait for the audio thread, whose callback takes the lock.
    // Starting SDL's audio again drops its dead connection to the old server.
    lost.reset();
    SdlOutput::EndAudio();
    std::string reason;
    if (!SdlOutput::StartAudio(reason)) return;
    std::unique_ptr<SdlOutput> output = SdlOutput::Open(rate, MixOutput, this, reason);
    if (!output) return;
    guard.lock();
    AdoptOutput(std::move(output));
}

void Engine::SetOutputRunning(bool running) {
    // A stopped output mixes silence; the device itself keeps running, since pausing
    // it here would wait for its callback, which may be waiting for this lock.
    outputRunning_ = running;
    if (!running) {
        for (auto& channel : channels_) {
            if (channel->State() != Transport::Playing) continue;
            channel->FadeOut();
            channel->SetState(Transport::Paused);
        }
    }
}

size_t Engine::FramesSinceMix() const {
    if (noSound_ || !output_ || lastMixFrames_ == 0) return 0;
    const std::chrono::duration<double> since = std::chrono::steady_clock::now() - lastMix_;
    const double frames = since.count() * rate_;
    return frames >= static_cast<double>(lastMixFrames_) ? lastMixFrames_
                                                         : static_cast<size_t>(frames);
}

uint32_t Engine::NewHandle() {
    // Handles are never reused, so a freed one stays invalid; 0 means "none".
    if (++lastHandle_ == 0) ++lastHandle_;
    return lastHandle_;
}

void Engine::Add(std::shared_ptr<Channel> channel) { channels_.push_back(std::move(channel)); }

std::shared_ptr<Channel> Engine::Find(uint32_t handle) const {
    for (const auto& channel : channels_) {
        if (channel->Handle() == handle) return channel;
    }
    return nullptr;
}

std::shared_ptr<Channel> Engine::Remove(uint32_t handle) {
    auto found = std::find_if(channels_.begin(), channels_.end(), [handle](const auto& channel) {
        return channel->Handle() == handle;
    });
    if (found == channels_.end()) return nullptr;
    std::shared_ptr<Channel> channel = std::move(*found);
    channels_.erase(found);
    // Its sound fades out on the engine's own account: the channel itself is dropped
    // by the caller, never on the output thread.
    channel->FadeOut();
    // Added to the engine's own fade-out, past whose end the samples start from silence.
    std::fill(fadeOut_.begin() + 2 * fadeOutFrames_, fadeOut_.end(), 0.0f);
    const size_t frames = channel->TakeFadeOut(fadeOut_.data(), fadeOut_.size() / 2, true);
    fadeOutFrames_ = std::max(fadeOutFrames_, frames);
    return channel;
}

// Runs on the output thread. It only copies decoded frames out of the channels'
// rings under the engine lock (no allocation, no file access): decoding happens on
// the feeder thread, so a slow or vanished file can never hold up the sound card.
void Engine::MixOutput(void* user, float* out, size_t frames) {
    auto* engine = static_cast<Engine*>(user);
    std::lock_guard<std::mutex> guard(engine->lock_);
    engine->MixAll(out, frames);
    engine->lastMix_ = std::chrono::steady_clock::now();
    engine->lastMixFrames_ = frames;
}

void Engine::MixAll(float* out, size_t frames) {
    // The first playing channel writes the block, the others add to it: no separate
    // clearing pass over the block.
    // A stopped output has no channel playing; fade-outs still end their sound.
    bool written = false;
    for (auto& channel : channels_) written = channel->Mix(out, frames, written) || written;
    if (fadeOutFrames_ > 0) {
        const size_t count = std::min(frames, fadeOutFrames_);
        if (!written) std::fill(out, out + 2 * frames, 0.0f);
        for (size_t i = 0; i < 2 * count; ++i) out[i] += fadeOut_[i];
        std::copy(fadeOut_.begin() + 2 * count, fadeOut_.begin() + 2 * fadeOutFrames_,
                  fadeOut_.begin());
        fadeOutFrames_ -= count;
        written = true;
    }
    if (!written) {
        std::fill(out, out + 2 * frames, 0.0f);
        return;
    }
    // The master gain comes after the channels' spectrum tap.
    ApplyMasterGain(out, 2 * frames, volume_);
}

void Engine::FeedLoop() {
    pthread_setname_np(pthread_self(), "veltra-feeder");
    std::vector<std::shared_ptr<Channel>> snapshot;
    std::unique_lock<std::mutex> guard(lock_);
    auto quietSince = std::chrono::steady_clock::now();
    while (!feederStop_) {
        snapshot = channels_;
        guard.unlock();
        for (auto& channel : snapshot) {
            for (int n = 0; n < ChunksPerRound && channel->FillOnce(lock_); ++n) {
            }
        }
        // A channel freed meanwhile is destroyed here, outside the lock.
        snapshot.clear();
        guard.lock();
        const bool sounding = Sounding();
        const auto now = std::chrono::steady_clock::now();
        if (sounding) quietSince = now;
        if (!sounding && output_ && !output_->Lost() && now - quietSince >= RestAfter) {
            guard.unlock();
            RestOutput();
            guard.lock();
        }
        if (feederStop_) break;
        feederWake_.wait_for(guard, sounding ? FeedInterval : QuietInterval,
                             [this] { return feederStop_ || feederPoked_; });
        feederPoked_ = false;
    }
}

bool Engine::Sounding() const {
    if (fadeOutFrames_ > 0) return true;
    for (const auto& channel : channels_) {
        if (channel->State() == Transport::Playing || channel->FadingOut()) return true;
    }
    return false;
}

void Engine::RestOutput() {
    std::lock_guard<std::mutex> device(deviceLock_);
    std::unique_lock<std::mutex> guard(lock_);
    // Something may have started while the device lock was awaited.
    if (Sounding() || !output_) return;
    std::unique_ptr<SdlOutput> resting = std::move(output_);
    resting_ = true;
    // Closing waits for the callback, which takes the lock.
    guard.unlock();
    resting.reset();
}

void Engine::AdoptOutput(std::unique_ptr<SdlOutput> output) {
    latencyFrames_ = output->LatencyFrames();
    output_ = std::move(output);
    lastMixFrames_ = 0;  // until its first block
}

void Engine::WakeOutput() {
    std::lock_guard<std::mutex> device(deviceLock_);
    std::unique_lock<std::mutex> guard(lock_);
    if (!resting_ || !Sounding()) return;
    resting_ = false;
    const int rate = rate_;
    guard.unlock();
    std::string reason;
    // The same rate as before: the channels were made for it (SDL converts, should the
    // server have changed its rate meanwhile). No server now: playing again tries
    // anew, as after a lost device.
    std::unique_ptr<SdlOutput> output = SdlOutput::Open(rate, MixOutput, this, reason);
    if (!output) return;
    guard.lock();
    AdoptOutput(std::move(output));
}

void Engine::PokeFeeder() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        feederPoked_ = true;
    }
    feederWake_.notify_all();
}

void Engine::FillForBlock(const std::shared_ptr<Channel>& channel, size_t outputFrames) {
    const size_t needed = channel->InputFor(outputFrames);
    while (true) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (channel->State() != Transport::Playing) return;
            if (channel->Buffered() >= needed) return;
        }
        if (!channel->FillOnce(lock_)) return;
    }
}

size_t Engine::RenderNoSound(float* out, size_t frames) {
    std::vector<std::shared_ptr<Channel>> snapshot;
    std::vector<float> block(2 * NoSoundBlockFrames);
    size_t done = 0;
    while (done < frames) {
        const size_t count = std::min(NoSoundBlockFrames, frames - done);
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (!started_ || !noSound_) return done;
            snapshot = channels_;
        }
        for (auto& channel : snapshot) FillForBlock(channel, count);
        {
            std::lock_guard<std::mutex> guard(lock_);
            MixAll(block.data(), count);
        }
        if (out != nullptr) std::copy(block.begin(), block.begin() + 2 * count, out + 2 * done);
        done += count;
    }
    return done;
}

void Engine::AdvanceNoSound(double seconds) {
    if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
    size_t frames = 0;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!started_ || !noSound_) return;
        const double exact = seconds * rate_ + carriedFrames_;
        const double whole = std::floor(exact);
        carriedFrames_ = exact - whole;
        frames = static_cast<size_t>(whole);
    }
    RenderNoSound(nullptr, frames);
}

}  // namespace bass
