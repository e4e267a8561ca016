// One playing stream or module: its decoder, the decoded frames waiting to be heard,
// its transport state and the history of what was heard for the spectrum.
// Two locks guard it. The engine lock (owned by the engine, passed in) guards the
// transport and buffers and is held only briefly, also by the output thread; the
// channel's own decode lock guards the decoder and is never taken by the output
// thread. Lock order: decode lock first, then the engine lock.
//
// Output frames are counted from the start of the output, the same count for every
// channel: the engine tells each call which output frame it is about. The channel's
// own sound runs from startOut_ on (played_ frames of it made so far); a cut at an
// earlier output frame (the output replacing what it still holds) makes the channel
// play those frames again from its replay ring, exactly as they were.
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

// Frames of the sound heard that stay in a channel's ring at the least, for the
// spectrum window.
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
// The most sound an output holds between the mixer and the ear: the channel keeps
// that much of what it made, to make it again after a cut, and of what it decoded,
// for the spectrum of the frame heard.
constexpr double MaxQueueSeconds = 0.75;

// A fade is a buffer of stereo frames played from an output frame on. Moves what is
// left of one (frames long from output frame start) to begin at output frame at, as
// far as the buffer holds, and clears the rest of the buffer; returns the frames it
// spans now.
size_t MoveFade(std::vector<float>& fade, size_t frames, int64_t start, int64_t at);

class Channel {
public:
    // decodeAhead: a feeder keeps the channel decoded well ahead of a sound card
    // (else it is decoded just in time by the "no sound" clock).
    Channel(uint32_t handle, bool isMusic, std::unique_ptr<Decoder> decoder, int outputRate,
            bool decodeAhead);

    uint32_t Handle() const { return handle_; }
    bool IsMusic() const { return isMusic_; }
    int Rate() const { return rate_; }
    int Channels() const { return channels_; }
    uint64_t Length() const { return length_; }

    // --- Without any lock held.
    // Decodes one chunk ahead when there is room; false when nothing was added.
    bool FillOnce(std::mutex& engine);
    // Moves the decoder to frame; what it decodes from there waits until TakeSeek
    // (the channel plays on what it holds meanwhile). False, nothing changed, when
    // the decoder cannot seek.
    bool SeekDecoder(uint64_t frame, std::mutex& engine);

    // --- With the engine lock held. at: the output frame the engine mixes next.
    // The sound moves to the frame the decoder was moved to; the next frame heard is
    // that one. False when no seek waits.
    bool TakeSeek(int64_t at);
    Transport State() const { return transport_; }
    // Playing again after a pause fades the sound in.
    void SetState(Transport transport);
    // The sound is about to be cut (paused, stopped, moved or freed): the next moments
    // of it, fading out from output frame at on, are played before whatever comes
    // next. Nothing when silent.
    void FadeOut(int64_t at);
    // Adds the fade-out still to be played from output frame at on to out (frames
    // long, starting at that frame) and forgets it; the engine calls this for a
    // channel it frees. Returns the frames written.
    size_t TakeFadeOut(float* out, size_t frames, int64_t at);
    // The output replaces what it holds from output frame at on: the channel makes
    // its sound from there again, as it was.
    void RewindTo(int64_t at);
    // The output is hearing frame heard: a channel whose last sound has been heard
    // stops at its end. True when it stopped so just now.
    bool Settle(int64_t heard);
    bool ReachedEnd() const { return reachedEnd_; }
    bool FadingOut() const {
        return fadeOutStart_ + static_cast<int64_t>(fadeOutFrames_) > mixedTo_;
    }
    bool Stalled() const { return transport_ == Transport::Playing && stalled_; }
    // The frame being heard while the output plays output frame heard.
    uint64_t HeardFrame(int64_t heard) const;
    // Decoded frames waiting (at the channel's rate).
    size_t Buffered() const { return ringCount_; }
    // True when the decoded frames waiting ran low: the feeder should decode.
    bool NeedsFill() const;
    // Decoded frames that make frames of output, with what the resampler holds back.
    size_t InputFor(size_t outputFrames) const;
    bool FeedEnded() const { return feed_ == Feed::Ended; }
    // Mixes frames of stereo output, the first of them output frame first, into out:
    // added to what is there (accumulate) or written over it. False, out untouched,
    // unless playing or fading out.
    bool Mix(float* out, size_t frames, bool accumulate, int64_t first);
    // The last SpectrumFrames mono samples heard at output frame heard, oldest first.
    void HeardWindow(float* samples, int64_t heard) const;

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
    // The channel's own sound as heard: frames to be made again after a cut first, then
    // new ones with the fade-in, kept for a later cut.
    size_t RenderHeard(float* out, size_t frames);
    size_t Replay(float* out, size_t frames);
    void Keep(const float* frames, size_t count);
    // Adds the part of the fade-out that falls on the block; false when none does.
    bool MixFadeOut(float* out, size_t frames, int64_t first) const;
    // Writes (or adds) the channel's own sound for the frames of out.
    size_t MixSound(float* out, size_t frames, bool accumulate);
    size_t FadeInFrames() const;
    float FadeInGain(size_t done) const;
    void RunDry(size_t made, size_t frames, int64_t first);
    void Flush(uint64_t frame);
    void PushStereo(const float* decoded, size_t frames);

    const uint32_t handle_;
    const bool isMusic_;
    const int rate_;
    const int channels_;
    const uint64_t length_;
    const int outputRate_;
    const size_t stallGiveUp_;    // in output frames
    const size_t rampFrames_;     // output frames of a fade
    const size_t historyFrames_;  // decoded frames kept behind the read position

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
    bool seekWaiting_ = false;  // the decoder moved; its frames are not the ring's
    uint64_t seekFrame_ = 0;
    std::vector<float> ring_;  // stereo frames: historyFrames_ heard, then those to come
    size_t ringFrames_;
    size_t ringRead_ = 0;
    size_t ringCount_ = 0;
    uint64_t consumed_ = 0;  // frames taken from the ring (by the resampler, if any)
    uint64_t base_ = 0;      // frame of the last reposition
    uint64_t floor_ = 0;     // the position shown never goes back before this frame
    uint64_t played_ = 0;    // output frames of the channel's own sound since then
    int64_t startOut_ = 0;   // the output frame of the sound's played_ = 0
    bool dry_ = false;       // the music ended; its last frame is output frame dryOut_ - 1
    int64_t dryOut_ = 0;
    int64_t mixedTo_ = 0;  // the output frame after the last one mixed
    // Converts to the output rate when the channel's rate differs; its filter holds a
    // little input back, which is why positions count the output frames made.
    std::unique_ptr<soxr, ResamplerDeleter> resampler_;
    size_t fadeInDone_ = 0;       // output frames of the current fade-in made so far
    std::vector<float> fadeOut_;  // stereo output frames played from fadeOutStart_ on
    size_t fadeOutFrames_ = 0;
    int64_t fadeOutStart_ = 0;
    std::vector<float> kept_;  // the last output frames of the sound as heard, a ring
    size_t keptFrames_;
    uint64_t keptEnd_ = 0;        // frames ever kept
    size_t replayWaiting_ = 0;    // kept frames to be played again before new ones
    std::vector<float> scratch_;  // RenderFrames stereo frames
};

}  // namespace bass
