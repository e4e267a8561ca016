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
#include <cstring>
#include <string>

#include "platform/bass/bass.h"
#include "platform/bass/output_pulse.h"
#include "platform/bass/output_sdl.h"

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

// The mixer wakes the feeder when a channel runs low; besides, while sound is heard,
// the feeder looks this often whether the output went away. After a second of quiet
// it closes the device, so that neither the player nor the sound server wakes for
// silence.
constexpr auto WatchInterval = std::chrono::milliseconds(500);
constexpr auto RestAfter = std::chrono::seconds(1);
constexpr auto RestingInterval = std::chrono::seconds(10);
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

// Our own stream on the sound server comes first, unless SDL is asked for another output.
bool ServerStreamFirst() {
    const char* chosen = std::getenv("SDL_AUDIODRIVER");
    return !chosen || !*chosen || std::strcmp(chosen, "pulseaudio") == 0 ||
           std::strcmp(chosen, "pulse") == 0;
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
    carriedFrames_ = 0.0;
    mixedOut_ = 0;
    lastSoundEnd_ = 0;
    heard_ = HeardClock{};
    fadeOutFrames_ = 0;
    fadeOutStart_ = 0;
    // Room for the fade-outs of freed channels at the highest rate.
    fadeOut_.assign(2 * static_cast<size_t>(4 * RampSeconds * 192000 + 64), 0.0f);
    if (noSound_) {
        started_ = true;
        return BASS_OK;
    }
    guard.unlock();
    // The output's thread mixes under the lock, so the output is opened without it.
    std::lock_guard<std::mutex> opening(deviceLock_);
    std::string reason;
    std::unique_ptr<Output> output;
    if (ServerStreamFirst()) output = PulseOutput::Connect(*this, reason);
    if (!output) output = SdlOutput::Start(*this, rate, reason);
    if (!output) {
        if (report) ReportNoOutput(reason);
        return BASS_ERROR_DRIVER;
    }
    guard.lock();
    // The output's own rate: nothing converts the sound a second time.
    rate_ = output->Rate();
    outputOpen_ = output->IsOpen();
    output_ = std::move(output);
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
    guard.unlock();
    feederWake_.notify_all();
    // Joining waits for the last decode and for a device the feeder is opening.
    if (feeder_.joinable()) feeder_.join();
    {
        std::lock_guard<std::mutex> deviceGuard(deviceLock_);
        guard.lock();
        std::unique_ptr<Output> output = std::move(output_);
        outputOpen_ = false;
        guard.unlock();
        // Closing the output waits for its thread, which mixes under the lock.
        output.reset();
    }
    channels.clear();
    return true;
}

void Engine::ReopenLostOutput() {
    std::lock_guard<std::mutex> device(deviceLock_);
    Output* output = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!started_ || noSound_ || !outputOpen_) return;
        output = output_.get();
    }
    if (!output->Lost()) return;
    std::string reason;
    if (!output->Reconnect(reason)) return;
    // What the old device still held went with it: it is made again.
    std::lock_guard<std::mutex> guard(lock_);
    RewindTo(HeardOut());
}

void Engine::SetOutputRunning(bool running) {
    // A stopped output mixes silence; the device itself keeps running, since pausing
    // it here would wait for its callback, which may be waiting for this lock.
    outputRunning_ = running;
    if (!running) {
        for (auto& channel : channels_) {
            if (channel->State() != Transport::Playing) continue;
            channel->FadeOut(mixedOut_);
            channel->SetState(Transport::Paused);
        }
    }
}

int Engine::LatencyFrames() const { return output_ ? output_->LatencyFrames() : 0; }

int64_t Engine::HeardOut() const {
    if (noSound_) return mixedOut_;
    int64_t frame = heard_.frame;
    if (heard_.running) {
        const std::chrono::duration<double> since = OutputClock::now() - heard_.at;
        if (since.count() > 0) frame += static_cast<int64_t>(since.count() * rate_);
    }
    return std::min(frame, mixedOut_);
}

void Engine::Settle() {
    const int64_t heard = HeardOut();
    for (auto& channel : channels_) channel->Settle(heard);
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
    const int64_t at = mixedOut_;
    channel->FadeOut(at);
    // Added to the engine's own fade-out, which moves to start at the same frame.
    const size_t left = MoveFade(fadeOut_, fadeOutFrames_, fadeOutStart_, at);
    const size_t frames = channel->TakeFadeOut(fadeOut_.data(), fadeOut_.size() / 2, at);
    fadeOutFrames_ = std::max(left, frames);
    fadeOutStart_ = at;
    return channel;
}

// Runs on the output thread. It only copies decoded frames out of the channels'
// rings under the engine lock (no allocation, no file access): decoding happens on
// the feeder thread, so a slow or vanished file can never hold up the sound card.
int64_t Engine::MixFrames(float* out, size_t frames) {
    int64_t first = 0;
    bool ended = false;
    bool poke = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        first = mixedOut_;
        MixAll(out, frames);
        const int64_t heard = HeardOut();
        for (auto& channel : channels_) {
            ended = channel->Settle(heard) || ended;
            poke = poke || channel->NeedsFill();
        }
        if (poke) feederPoked_ = true;
    }
    AfterMix(ended, poke);
    return first;
}

void Engine::AfterMix(bool ended, bool poke) {
    if (poke) feederWake_.notify_all();
    void (*handler)() = endHandler_.load();
    if (ended && handler) handler();
}

void Engine::HeardAt(int64_t frame, OutputClock::time_point at, bool running) {
    std::lock_guard<std::mutex> guard(lock_);
    heard_ = HeardClock{frame, at, running};
}

void Engine::RestartFromHeard() {
    std::lock_guard<std::mutex> guard(lock_);
    RewindTo(HeardOut());
}

void Engine::MixAll(float* out, size_t frames) {
    const int64_t first = mixedOut_;
    // The first playing channel writes the block, the others add to it: no separate
    // clearing pass over the block.
    // A stopped output has no channel playing; fade-outs still end their sound.
    bool written = false;
    for (auto& channel : channels_) written = channel->Mix(out, frames, written, first) || written;
    MixFadeOut(out, frames, written);
    mixedOut_ = first + static_cast<int64_t>(frames);
    if (!written) {
        std::fill(out, out + 2 * frames, 0.0f);
        return;
    }
    lastSoundEnd_ = mixedOut_;
    // The master gain comes after the channels' spectrum tap.
    ApplyMasterGain(out, 2 * frames, volume_);
}

void Engine::MixFadeOut(float* out, size_t frames, bool& written) const {
    const int64_t first = mixedOut_;
    const int64_t from = std::max(first, fadeOutStart_);
    const int64_t to = std::min(first + static_cast<int64_t>(frames),
                                fadeOutStart_ + static_cast<int64_t>(fadeOutFrames_));
    if (from >= to) return;
    if (!written) std::fill(out, out + 2 * frames, 0.0f);
    written = true;
    float* target = out + 2 * (from - first);
    const float* source = fadeOut_.data() + 2 * (from - fadeOutStart_);
    for (int64_t i = 0; i < 2 * (to - from); ++i) target[i] += source[i];
}

bool Engine::Sounding() const {
    if (fadeOutStart_ + static_cast<int64_t>(fadeOutFrames_) > mixedOut_) return true;
    for (const auto& channel : channels_) {
        if (channel->State() == Transport::Playing || channel->FadingOut()) return true;
    }
    return false;
}

bool Engine::Audible() const { return Sounding() || HeardOut() < lastSoundEnd_; }

void Engine::RewindTo(int64_t at) {
    at = std::min(at, mixedOut_);
    mixedOut_ = at;
    lastSoundEnd_ = std::min(lastSoundEnd_, at);
    for (auto& channel : channels_) channel->RewindTo(at);
}

Engine::Cut::Cut(Engine& engine, bool needed) : engine_(engine) {
    engine_.deviceLock_.lock();
    if (!needed) return;
    Output* output = nullptr;
    {
        std::lock_guard<std::mutex> guard(engine_.lock_);
        if (!engine_.started_ || engine_.noSound_ || !engine_.outputOpen_) return;
        output = engine_.output_.get();
    }
    int64_t from = 0;
    if (!output->BeginReplace(from)) return;
    replacing_ = true;
    std::lock_guard<std::mutex> guard(engine_.lock_);
    until_ = engine_.mixedOut_;
    engine_.RewindTo(from);
    from_ = engine_.mixedOut_;
}

Engine::Cut::~Cut() {
    if (replacing_) {
        // The part made again is decoded first, so that it does not run dry.
        engine_.FillAhead(static_cast<size_t>(until_ - from_));
        engine_.output_->EndReplace(until_);
    }
    engine_.deviceLock_.unlock();
}

void Engine::FillAhead(size_t frames) {
    std::vector<std::shared_ptr<Channel>> snapshot;
    {
        std::lock_guard<std::mutex> guard(lock_);
        snapshot = channels_;
    }
    for (auto& channel : snapshot) FillForBlock(channel, frames);
}

void Engine::FeedLoop() {
    pthread_setname_np(pthread_self(), "veltra-feeder");
    std::vector<std::shared_ptr<Channel>> snapshot;
    std::unique_lock<std::mutex> guard(lock_);
    auto quietSince = OutputClock::now();
    auto watched = quietSince;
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
        bool more = false;
        for (const auto& channel : channels_) more = more || channel->NeedsFill();
        const bool audible = Audible();
        const auto now = OutputClock::now();
        if (audible) quietSince = now;
        guard.unlock();
        // A device gone while sound plays is opened again; a second of quiet closes it.
        if (audible && now - watched >= WatchInterval) {
            ReopenLostOutput();
            watched = now;
        }
        if (!audible && now - quietSince >= RestAfter) RestOutput();
        guard.lock();
        if (feederStop_) break;
        if (more) continue;
        std::chrono::milliseconds wait = std::chrono::duration_cast<std::chrono::milliseconds>(
            audible ? WatchInterval : RestAfter - (now - quietSince));
        if (!audible && !outputOpen_) wait = RestingInterval;
        wait = std::max(wait, std::chrono::milliseconds(10));
        feederWake_.wait_for(guard, wait, [this] { return feederStop_ || feederPoked_; });
        feederPoked_ = false;
    }
}

void Engine::RestOutput() {
    std::lock_guard<std::mutex> device(deviceLock_);
    Output* output = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Something may have started while the device lock was awaited.
        if (Audible() || !outputOpen_ || !output_) return;
        outputOpen_ = false;
        output = output_.get();
    }
    // Closing waits for the output's thread, which mixes under the lock.
    output->Close();
}

void Engine::SetRelaxed(bool relaxed) {
    std::lock_guard<std::mutex> device(deviceLock_);
    if (output_) output_->SetRelaxed(relaxed);
}

void Engine::SetEndHandler(void (*handler)()) { endHandler_ = handler; }

void Engine::WakeOutput() {
    std::lock_guard<std::mutex> device(deviceLock_);
    Output* output = nullptr;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!started_ || noSound_ || outputOpen_ || !Sounding()) return;
        output = output_.get();
    }
    std::string reason;
    // No server now: playing again tries anew, as after a lost device.
    if (!output->Open(reason)) return;
    std::lock_guard<std::mutex> guard(lock_);
    outputOpen_ = true;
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
            // What is mixed is heard at once.
            Settle();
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
