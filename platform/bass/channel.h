// One playing stream or module: its decoder, the decoded frames waiting to be heard,
// its transport state and the history of what was heard for the spectrum.
// Two locks guard it. The engine lock (owned by the engine, passed in) guards the
// transport and buffers and is held only briefly, also by the output thread; the
// channel's own decode lock guards the decoder and is never taken by the output
// thread. Lock order: decode lock first, then the engine lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/bass/decoder.h"

namespace bass {

enum class Transport { Stopped, Playing, Paused };

// Frames of the sound heard that stay in a channel's ring, for the spectrum window and
// the output delay.
constexpr size_t HistoryFrames = 8192;
constexpr size_t SpectrumFrames = 2048;
// Frames decoded at a time.
constexpr size_t ChunkFrames = 4096;
// A decoder that keeps failing is given up after this long of stalled output.
constexpr double StallGiveUpSeconds = 2.0;

class Channel {
public:
    // decodeAhead: a feeder keeps the channel decoded well ahead of a sound card
    // (else it is decoded just in time by the "no sound" clock).
    Channel(uint32_t handle, bool isMusic, std::unique_ptr<Decoder> decoder, int outputRate,
            int latencyFrames, bool decodeAhead);

    uint32_t Handle() const { return handle_; }
    bool IsMusic() const { return isMusic_; }
    int Rate() const { return rate_; }
    int Channels() const { return channels_; }
    uint64_t Length() const { return length_; }

    // --- Without any lock held.
    // Decodes one chunk ahead when there is room; false when nothing was added.
    bool FillOnce(std::mutex& engine);
    // Moves the decoder to frame and forgets what was decoded ahead; the next frame
    // heard is that one. False (nothing changed) when the decoder cannot seek.
    bool Reposition(uint64_t frame, std::mutex& engine);

    // --- With the engine lock held.
    Transport State() const { return transport_; }
    void SetState(Transport transport) { transport_ = transport; }
    bool ReachedEnd() const { return reachedEnd_; }
    bool Stalled() const { return transport_ == Transport::Playing && stalled_; }
    // The frame being heard now: the output buffer still holds what came before it.
    uint64_t HeardFrame() const;
    // Decoded frames waiting (at the channel's rate).
    size_t Buffered() const { return ringCount_; }
    bool FeedEnded() const { return feed_ == Feed::Ended; }
    // Mixes frames of stereo output at the output rate into out: added to what is
    // there (accumulate) or written over it. False, out untouched, unless playing.
    bool Mix(float* out, size_t frames, bool accumulate);
    // The last SpectrumFrames mono samples heard, oldest first.
    void HeardWindow(float* samples) const;

private:
    enum class Feed { Flowing, Ended, Failing };

    bool Pop(float& left, float& right);
    // Both return the output frames they could make before the ring ran dry.
    size_t MixSameRate(float* out, size_t frames, bool accumulate);
    size_t MixResampled(float* out, size_t frames, bool accumulate);
    void RunDry(size_t outputFrames);
    void Flush(uint64_t frame);
    void PushStereo(const float* decoded, size_t frames);

    const uint32_t handle_;
    const bool isMusic_;
    const int rate_;
    const int channels_;
    const uint64_t length_;
    const double step_;           // channel frames per output frame
    const size_t latencyFrames_;  // output frames between the mixer and the ear
    const size_t stallGiveUp_;    // in output frames

    // Decode lock.
    std::mutex decodeLock_;
    std::unique_ptr<Decoder> decoder_;
    std::vector<float> decoded_;  // for layouts other than stereo
    uint64_t decodedFrame_ = 0;
    bool exact_;

    // Engine lock.
    Transport transport_ = Transport::Stopped;
    bool reachedEnd_ = false;
    bool stalled_ = false;
    Feed feed_ = Feed::Flowing;
    size_t stalledFrames_ = 0;  // output frames stalled while the decoder fails
    size_t drainedFrames_ = 0;  // output frames played since the last decoded frame
    std::vector<float> ring_;   // stereo frames: HistoryFrames heard, then those to come
    size_t ringFrames_;
    size_t ringRead_ = 0;
    size_t ringCount_ = 0;
    uint64_t consumed_ = 0;  // frames taken by the mixer
    uint64_t base_ = 0;      // frame of the last reposition
    double frac_ = 0.0;      // resampler phase between current_ and next_
    bool primed_ = false;
    float current_[2] = {0, 0};
    float next_[2] = {0, 0};
};

}  // namespace bass
