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

struct soxr;

namespace bass {

enum class Transport { Stopped, Playing, Paused };

// Frames of the sound heard that stay in a channel's ring, for the spectrum window and
// the output delay.
constexpr size_t HistoryFrames = 16384;
constexpr size_t SpectrumFrames = 2048;
// Frames decoded at a time.
constexpr size_t ChunkFrames = 4096;
// Sound that starts or ends anywhere but at the music's own start and end fades over
// this long, so a cut never steps: too short to hear as a fade, and long enough that
// even a full-scale 40 Hz tone changes faster than the fade does.
constexpr double RampSeconds = 0.01;
// Output frames a channel renders at a time before it adds them to the block.
constexpr size_t RenderFrames = 2048;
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
    // Playing again after a pause fades the sound in.
    void SetState(Transport transport);
    // The sound is about to be cut (paused, stopped, moved or freed): the next moments
    // of it, fading out, are played before whatever comes next. Nothing when silent.
    void FadeOut();
    // Writes (or adds, accumulate) up to frames of the fade-out still to be played to
    // out and forgets them; the engine calls this for a channel it frees. Returns the
    // frames written.
    size_t TakeFadeOut(float* out, size_t frames, bool accumulate);
    bool ReachedEnd() const { return reachedEnd_; }
    bool FadingOut() const { return fadeOutFrames_ > 0; }
    bool Stalled() const { return transport_ == Transport::Playing && stalled_; }
    // The frame being heard now: the output buffer still holds what came before it.
    // sinceMix: output frames the device has played since the mixer's last block (the
    // position moves on between blocks, as the sound does).
    uint64_t HeardFrame(size_t sinceMix = 0) const;
    // Decoded frames waiting (at the channel's rate).
    size_t Buffered() const { return ringCount_; }
    // Decoded frames that make frames of output, with what the resampler holds back.
    size_t InputFor(size_t outputFrames) const;
    bool FeedEnded() const { return feed_ == Feed::Ended; }
    // Mixes frames of stereo output at the output rate into out: added to what is
    // there (accumulate) or written over it. False, out untouched, unless playing or
    // fading out.
    bool Mix(float* out, size_t frames, bool accumulate);
    // The last SpectrumFrames mono samples heard, oldest first.
    void HeardWindow(float* samples, size_t sinceMix = 0) const;

private:
    enum class Feed { Flowing, Ended, Failing };

    struct ResamplerDeleter {
        void operator()(soxr* resampler) const;
    };

    // All three write frames of output at the output rate into out and return the
    // frames they could make before the ring ran dry.
    size_t Render(float* out, size_t frames);
    size_t RenderSameRate(float* out, size_t frames);
    size_t RenderResampled(float* out, size_t frames);
    // Writes (or adds) the channel's own sound for the frames of out, with the fade-in.
    size_t MixSound(float* out, size_t frames, bool accumulate);
    size_t FadeInFrames() const;
    float FadeInGain(size_t done) const;
    void RunDry(size_t outputFrames);
    void Flush(uint64_t frame);
    void PushStereo(const float* decoded, size_t frames);

    const uint32_t handle_;
    const bool isMusic_;
    const int rate_;
    const int channels_;
    const uint64_t length_;
    const int outputRate_;
    const size_t latencyFrames_;  // output frames between the mixer and the ear
    const size_t stallGiveUp_;    // in output frames
    const size_t rampFrames_;     // output frames of a fade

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
    uint64_t consumed_ = 0;  // frames taken from the ring (by the resampler, if any)
    uint64_t base_ = 0;      // frame of the last reposition
    uint64_t played_ = 0;    // output frames of the channel's own sound since then
    // Converts to the output rate when the channel's rate differs; its filter holds a
    // little input back, which is why positions count the output frames made.
    std::unique_ptr<soxr, ResamplerDeleter> resampler_;
    size_t fadeInDone_ = 0;       // output frames of the current fade-in made so far
    std::vector<float> fadeOut_;  // stereo output frames to play before the sound
    size_t fadeOutFrames_ = 0;
    std::vector<float> scratch_;  // RenderFrames stereo frames
};

}  // namespace bass
