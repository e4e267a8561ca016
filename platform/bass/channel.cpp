#include "platform/bass/channel.h"

#include <soxr.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace bass {
namespace {

// Input frames the resampler may hold back: more than its filter spans at any ratio.
constexpr size_t ResamplerReserve = 2048;

// Decoded frames kept behind the read position: the spectrum window of the frame heard,
// which lies as far back as the output holds sound.
size_t HistoryFramesFor(int rate, bool decodeAhead) {
    if (!decodeAhead) return HistoryFrames;
    const auto queued = static_cast<size_t>(rate * MaxQueueSeconds);
    return std::max(HistoryFrames, queued + SpectrumFrames + ResamplerReserve);
}

// Decoding ahead of a sound card: room for about half a second at any rate. Decoding
// just in time (the "no sound" clock): a few chunks, small enough to stay in cache.
size_t RingFramesFor(int rate, bool decodeAhead) {
    const size_t history = HistoryFramesFor(rate, decodeAhead);
    if (!decodeAhead) return 4 * ChunkFrames + history;
    return std::max<size_t>(8 * ChunkFrames, static_cast<size_t>(rate) / 2) + history;
}

// libsoxr at its high quality (20-bit, flat to 91 % of the band), one thread, floats in
// and out: nothing audible is lost and nothing above the output's half rate folds back.
soxr* NewResampler(int from, int to) {
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_t resampler = soxr_create(from, to, 2, &error, &io, &quality, &runtime);
    return error == nullptr ? resampler : nullptr;
}

// A raised cosine from 0 to 1 over length frames: its slope is gentlest where the
// sound is loudest, so the fade never steps more than the music itself.
float RampGain(size_t done, size_t length) {
    if (done >= length) return 1.0f;
    return static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(done) /
                                                   static_cast<double>(length)));
}

}  // namespace

size_t MoveFade(std::vector<float>& fade, size_t frames, int64_t start, int64_t at) {
    const size_t room = fade.size() / 2;
    const int64_t end = start + static_cast<int64_t>(frames);
    size_t left = 0;
    if (end > at && frames > 0) {
        if (start <= at) {
            const auto from = static_cast<size_t>(at - start);
            left = frames - from;
            std::copy(fade.begin() + 2 * from, fade.begin() + 2 * frames, fade.begin());
        } else {
            // It starts later than at: it moves back in the buffer by the difference.
            const auto shift = static_cast<size_t>(start - at);
            left = std::min(room, shift + frames);
            if (left > shift) {
                std::copy_backward(fade.begin(), fade.begin() + 2 * (left - shift),
                                   fade.begin() + 2 * left);
            }
            std::fill(fade.begin(), fade.begin() + 2 * std::min(shift, room), 0.0f);
        }
    }
    std::fill(fade.begin() + 2 * left, fade.end(), 0.0f);
    return left;
}

void Channel::ResamplerDeleter::operator()(soxr* resampler) const { soxr_delete(resampler); }

Channel::Channel(uint32_t handle, bool isMusic, std::unique_ptr<Decoder> decoder, int outputRate,
                 bool decodeAhead)
    : handle_(handle),
      isMusic_(isMusic),
      rate_(decoder->Rate()),
      channels_(decoder->Channels()),
      length_(decoder->Length()),
      outputRate_(outputRate),
      stallGiveUp_(static_cast<size_t>(StallGiveUpSeconds * outputRate)),
      rampFrames_(std::max<size_t>(64, static_cast<size_t>(RampSeconds * outputRate))),
      historyFrames_(HistoryFramesFor(rate_, decodeAhead)),
      decoder_(std::move(decoder)),
      decoded_(channels_ == 2 ? 0 : ChunkFrames * static_cast<size_t>(channels_)),
      exact_(decoder_->LengthIsExact()),
      ring_(2 * RingFramesFor(rate_, decodeAhead)),
      ringFrames_(RingFramesFor(rate_, decodeAhead)),
      fadeInDone_(FadeInFrames()),
      // Room for a fade-out begun before an earlier one has ended.
      fadeOut_(4 * rampFrames_),
      kept_(decodeAhead ? 2 * static_cast<size_t>(outputRate * MaxQueueSeconds) : 0),
      keptFrames_(kept_.size() / 2),
      scratch_(2 * RenderFrames) {
    if (rate_ != outputRate_) resampler_.reset(NewResampler(rate_, outputRate_));
}

bool Channel::FillOnce(std::mutex& engine) {
    std::lock_guard<std::mutex> decodeGuard(decodeLock_);
    size_t room = 0;
    size_t write = 0;
    {
        std::lock_guard<std::mutex> guard(engine);
        // Frames from a new position wait until the sound moves there.
        if (feed_ == Feed::Ended || seekWaiting_) return false;
        // The frames last heard stay in the ring behind the read position: they are
        // the history the spectrum looks back into.
        room = ringFrames_ - historyFrames_ - ringCount_;
        write = (ringRead_ + ringCount_) % ringFrames_;
    }
    if (room < ChunkFrames / 2) return false;
    // Decoding may read the file, so it runs with only the decode lock held. Stereo
    // goes straight into the free part of the ring, which the mixer does not touch
    // and which only grows meanwhile; other layouts are converted on the way in.
    const bool direct = channels_ == 2;
    size_t wanted = std::min(room, ChunkFrames);
    if (direct) wanted = std::min(wanted, ringFrames_ - write);
    float* target = direct ? ring_.data() + 2 * write : decoded_.data();
    ReadResult read = decoder_->Read(target, wanted);
    decodedFrame_ += read.frames;
    // A decoder that stops well short of an exact length has lost data under us
    // (the file was cut): keep trying for a while, as for a read error.
    const uint64_t shortBy = length_ > decodedFrame_ ? length_ - decodedFrame_ : 0;
    const bool cutShort = exact_ && shortBy > static_cast<uint64_t>(rate_ / 10);
    std::lock_guard<std::mutex> guard(engine);
    if (direct) {
        ringCount_ += read.frames;
    } else {
        PushStereo(decoded_.data(), read.frames);
    }
    if (read.frames > 0) {
        feed_ = Feed::Flowing;
    } else if (read.status == ReadStatus::End && !cutShort) {
        feed_ = Feed::Ended;
    } else if (read.status != ReadStatus::Ok) {
        feed_ = Feed::Failing;
    }
    return read.frames > 0;
}

void Channel::PushStereo(const float* decoded, size_t frames) {
    size_t write = (ringRead_ + ringCount_) % ringFrames_;
    for (size_t i = 0; i < frames;) {
        // Up to the end of the ring in one run, then on from its start.
        const size_t run = std::min(frames - i, ringFrames_ - write);
        float* target = ring_.data() + 2 * write;
        const float* source = decoded + i * static_cast<size_t>(channels_);
        if (channels_ == 2) {
            std::copy(source, source + 2 * run, target);
        } else if (channels_ == 1) {
            for (size_t j = 0; j < run; ++j) target[2 * j] = target[2 * j + 1] = source[j];
        } else {
            // More than two channels: even ones to the left, odd ones to the right.
            const float leftShare = 1.0f / static_cast<float>((channels_ + 1) / 2);
            const float rightShare = 1.0f / static_cast<float>(channels_ / 2);
            for (size_t j = 0; j < run; ++j) {
                float sums[2] = {0, 0};
                for (int c = 0; c < channels_; ++c) sums[c % 2] += source[j * channels_ + c];
                target[2 * j] = sums[0] * leftShare;
                target[2 * j + 1] = sums[1] * rightShare;
            }
        }
        i += run;
        write = (write + run) % ringFrames_;
    }
    ringCount_ += frames;
    assert(ringCount_ <= ringFrames_ && "the ring was filled beyond the room it reported");
}

bool Channel::SeekDecoder(uint64_t frame, std::mutex& engine) {
    std::lock_guard<std::mutex> decodeGuard(decodeLock_);
    if (!decoder_->Seek(frame)) return false;
    decodedFrame_ = frame;
    std::lock_guard<std::mutex> guard(engine);
    seekWaiting_ = true;
    seekFrame_ = frame;
    return true;
}

bool Channel::TakeSeek(int64_t at) {
    if (!seekWaiting_) return false;
    FadeOut(at);
    Flush(seekFrame_);
    seekWaiting_ = false;
    return true;
}

void Channel::Flush(uint64_t frame) {
    ringRead_ = 0;
    ringCount_ = 0;
    consumed_ = frame;
    base_ = frame;
    floor_ = frame;
    reachedEnd_ = false;
    stalled_ = false;
    feed_ = Feed::Flowing;
    stalledFrames_ = 0;
    played_ = 0;
    dry_ = false;
    replayWaiting_ = 0;
    // A sound that starts inside the music fades in; the music's own start is kept.
    // So does one that replaces a sound just cut.
    fadeInDone_ = frame > 0 || FadingOut() ? 0 : FadeInFrames();
    if (resampler_) soxr_clear(resampler_.get());
}

uint64_t Channel::HeardFrame(int64_t heard) const {
    // At the end everything taken from the ring was heard.
    if (reachedEnd_) return std::min(std::max(consumed_, base_), std::max(length_, base_));
    // Playing: as far into the sound made as the output has played; else the sound
    // stopped where it was made up to.
    uint64_t heardOut = played_;
    if (transport_ == Transport::Playing) {
        const int64_t since = heard - startOut_;
        heardOut = since <= 0 ? 0 : std::min(static_cast<uint64_t>(since), played_);
    }
    // The resampler's own delay does not count, since its first output frame is the
    // reposition's frame.
    uint64_t frame = base_ + heardOut * static_cast<uint64_t>(rate_) / outputRate_;
    frame = std::max(frame, floor_);
    // Never further back than the ring remembers, never beyond what was taken from it.
    const uint64_t reach = historyFrames_ - SpectrumFrames;
    if (consumed_ > base_ + reach) frame = std::max(frame, consumed_ - reach);
    frame = std::min(frame, consumed_);
    return std::min(frame, std::max(length_, base_));
}

bool Channel::NeedsFill() const {
    if (feed_ == Feed::Ended || seekWaiting_) return false;
    return ringCount_ < (ringFrames_ - historyFrames_) / 2;
}

size_t Channel::InputFor(size_t outputFrames) const {
    // Two frames more than the block needs, or the resampler's whole filter.
    const size_t extra = resampler_ ? ResamplerReserve : 2;
    const double frames = std::ceil(static_cast<double>(outputFrames) * rate_ / outputRate_);
    return static_cast<size_t>(frames) + extra;
}

void Channel::SetState(Transport transport) {
    if (transport == Transport::Playing && transport_ != Transport::Playing) {
        if (transport_ == Transport::Paused) fadeInDone_ = 0;
        // The sound goes on from where it stopped: the position shown holds there until
        // the output plays what follows.
        floor_ = HeardFrame(0);
    }
    transport_ = transport;
}

// A fade-in waits half a fade before it rises: where it overlaps a fade-out, the two
// together stay well under full gain while both change, so even two sines crossing
// over never step more than either alone.
size_t Channel::FadeInFrames() const { return rampFrames_ + rampFrames_ / 2; }

float Channel::FadeInGain(size_t done) const {
    const size_t wait = rampFrames_ / 2;
    return done < wait ? 0.0f : RampGain(done - wait, rampFrames_);
}

bool Channel::Mix(float* out, size_t frames, bool accumulate, int64_t first) {
    const int64_t end = first + static_cast<int64_t>(frames);
    // A fade-out still playing and the sound that replaced it (fading in) overlap: the
    // position runs on as if the cut took no time.
    const bool fading =
        fadeOutStart_ < end && fadeOutStart_ + static_cast<int64_t>(fadeOutFrames_) > first;
    const bool playing = transport_ == Transport::Playing;
    mixedTo_ = end;
    if (!fading && !playing) return false;
    if (fading) {
        if (!accumulate) std::fill(out, out + 2 * frames, 0.0f);
        accumulate = true;
        MixFadeOut(out, frames, first);
    }
    if (!playing) return true;
    // The sound made from here on is heard from this block on (a stall delays it).
    if (!dry_) startOut_ = first - static_cast<int64_t>(played_);
    const size_t mixed = MixSound(out, frames, accumulate);
    if (mixed < frames) {
        if (!accumulate) std::fill(out + 2 * mixed, out + 2 * frames, 0.0f);
        RunDry(mixed, frames, first);
    } else {
        stalled_ = false;
        stalledFrames_ = 0;
    }
    return true;
}

bool Channel::MixFadeOut(float* out, size_t frames, int64_t first) const {
    const int64_t from = std::max(first, fadeOutStart_);
    const int64_t to = std::min(first + static_cast<int64_t>(frames),
                                fadeOutStart_ + static_cast<int64_t>(fadeOutFrames_));
    if (from >= to) return false;
    float* target = out + 2 * (from - first);
    const float* source = fadeOut_.data() + 2 * (from - fadeOutStart_);
    for (int64_t j = 0; j < 2 * (to - from); ++j) target[j] += source[j];
    return true;
}

size_t Channel::TakeFadeOut(float* out, size_t frames, int64_t at) {
    const int64_t end = fadeOutStart_ + static_cast<int64_t>(fadeOutFrames_);
    if (end <= at) return 0;
    const size_t count = std::min(frames, static_cast<size_t>(end - at));
    for (size_t i = 0; i < count; ++i) {
        const int64_t frame = at + static_cast<int64_t>(i);
        if (frame < fadeOutStart_) continue;
        const size_t from = static_cast<size_t>(frame - fadeOutStart_);
        out[2 * i] += fadeOut_[2 * from];
        out[2 * i + 1] += fadeOut_[2 * from + 1];
    }
    fadeOutFrames_ = 0;
    return count;
}

void Channel::FadeOut(int64_t at) {
    if (transport_ != Transport::Playing) return;
    // What is left of a fade-out still playing starts at the same frame as the new one,
    // which fades out on top of it.
    const size_t left = MoveFade(fadeOut_, fadeOutFrames_, fadeOutStart_, at);
    float* cut = scratch_.data();
    const size_t made = RenderHeard(cut, std::min(rampFrames_, RenderFrames));
    for (size_t i = 0; i < made; ++i) {
        const float gain = RampGain(rampFrames_ - i, rampFrames_);
        fadeOut_[2 * i] += cut[2 * i] * gain;
        fadeOut_[2 * i + 1] += cut[2 * i + 1] * gain;
    }
    fadeOutFrames_ = std::max(left, made);
    fadeOutStart_ = at;
}

void Channel::RewindTo(int64_t at) {
    mixedTo_ = std::min(mixedTo_, at);
    if (transport_ != Transport::Playing) return;
    const int64_t end = startOut_ + static_cast<int64_t>(played_);
    if (at >= end) return;
    const size_t kept = static_cast<size_t>(std::min<uint64_t>(keptEnd_, keptFrames_));
    const size_t back = std::min(
        {static_cast<size_t>(end - at), kept - replayWaiting_, static_cast<size_t>(played_)});
    if (back == 0) return;
    played_ -= back;
    replayWaiting_ += back;
    dry_ = false;
}

bool Channel::Settle(int64_t heard) {
    if (transport_ != Transport::Playing || !dry_ || heard < dryOut_) return false;
    transport_ = Transport::Stopped;
    reachedEnd_ = true;
    return true;
}

size_t Channel::MixSound(float* out, size_t frames, bool accumulate) {
    size_t done = 0;
    while (done < frames) {
        const size_t wanted = std::min(frames - done, RenderFrames);
        float* target = out + 2 * done;
        // The first channel of a block renders straight into it.
        float* block = accumulate ? scratch_.data() : target;
        const size_t made = RenderHeard(block, wanted);
        if (accumulate) {
            for (size_t j = 0; j < 2 * made; ++j) target[j] += block[j];
        }
        played_ += made;
        done += made;
        if (made < wanted) break;
    }
    return done;
}

size_t Channel::RenderHeard(float* out, size_t frames) {
    const size_t replayed = Replay(out, frames);
    if (replayed == frames) return replayed;
    float* fresh = out + 2 * replayed;
    const size_t made = Render(fresh, frames - replayed);
    for (size_t i = 0; i < made && fadeInDone_ < FadeInFrames(); ++i, ++fadeInDone_) {
        const float gain = FadeInGain(fadeInDone_);
        fresh[2 * i] *= gain;
        fresh[2 * i + 1] *= gain;
    }
    Keep(fresh, made);
    return replayed + made;
}

size_t Channel::Replay(float* out, size_t frames) {
    const size_t count = std::min(frames, replayWaiting_);
    if (count == 0) return 0;
    size_t at = static_cast<size_t>((keptEnd_ - replayWaiting_) % keptFrames_);
    for (size_t done = 0; done < count;) {
        const size_t run = std::min(count - done, keptFrames_ - at);
        std::copy(kept_.begin() + 2 * at, kept_.begin() + 2 * (at + run), out + 2 * done);
        done += run;
        at = (at + run) % keptFrames_;
    }
    replayWaiting_ -= count;
    return count;
}

void Channel::Keep(const float* frames, size_t count) {
    if (keptFrames_ == 0) return;
    // Only the last keptFrames_ of a long run stay.
    const size_t skip = count > keptFrames_ ? count - keptFrames_ : 0;
    keptEnd_ += skip;
    size_t at = static_cast<size_t>(keptEnd_ % keptFrames_);
    for (size_t done = skip; done < count;) {
        const size_t run = std::min(count - done, keptFrames_ - at);
        std::copy(frames + 2 * done, frames + 2 * (done + run), kept_.begin() + 2 * at);
        done += run;
        at = (at + run) % keptFrames_;
    }
    keptEnd_ += count - skip;
}

size_t Channel::Render(float* out, size_t frames) {
    return resampler_ ? RenderResampled(out, frames) : RenderSameRate(out, frames);
}

size_t Channel::RenderSameRate(float* out, size_t frames) {
    size_t done = 0;
    while (done < frames && ringCount_ > 0) {
        // One contiguous run of the ring at a time, so the loops stay simple and fast.
        const size_t run = std::min({frames - done, ringCount_, ringFrames_ - ringRead_});
        const float* source = ring_.data() + 2 * ringRead_;
        std::copy(source, source + 2 * run, out + 2 * done);
        consumed_ += run;
        ringRead_ = (ringRead_ + run) % ringFrames_;
        ringCount_ -= run;
        done += run;
    }
    return done;
}

size_t Channel::RenderResampled(float* out, size_t frames) {
    soxr* resampler = resampler_.get();
    const double step = static_cast<double>(rate_) / outputRate_;
    size_t done = 0;
    while (done < frames) {
        size_t made = 0;
        if (ringCount_ == 0) {
            if (feed_ != Feed::Ended) break;
            // The decoder ended: what the filter still holds comes out.
            soxr_process(resampler, nullptr, 0, nullptr, out + 2 * done, frames - done, &made);
            done += made;
            if (made == 0) break;
            continue;
        }
        // No more input than this block needs, so the frames taken stay close to the
        // frames heard (the ring's history covers the difference).
        const size_t run = std::min(ringCount_, ringFrames_ - ringRead_);
        const size_t needed = static_cast<size_t>(std::ceil((frames - done) * step)) + 1;
        const size_t given = std::min(run, std::max<size_t>(needed, 32));
        size_t taken = 0;
        soxr_process(resampler, ring_.data() + 2 * ringRead_, given, &taken, out + 2 * done,
                     frames - done, &made);
        consumed_ += taken;
        ringRead_ = (ringRead_ + taken) % ringFrames_;
        ringCount_ -= taken;
        done += made;
        if (taken == 0 && made == 0) break;
    }
    return done;
}

void Channel::RunDry(size_t made, size_t frames, int64_t first) {
    if (feed_ == Feed::Ended && ringCount_ == 0 && replayWaiting_ == 0) {
        // The last frames are still on their way to the ear; the channel ends when
        // they have been heard (Settle).
        if (!dry_) {
            dry_ = true;
            dryOut_ = first + static_cast<int64_t>(made);
        }
        return;
    }
    stalled_ = true;
    if (feed_ == Feed::Failing) {
        stalledFrames_ += frames - made;
        if (stalledFrames_ >= stallGiveUp_) feed_ = Feed::Ended;
    }
}

void Channel::HeardWindow(float* samples, int64_t heard) const {
    const uint64_t frame = HeardFrame(heard);
    // samples[i] is frame - SpectrumFrames + i. Nothing was heard before the last
    // reposition, so the window opens with that many frames of silence.
    const uint64_t end = base_ + SpectrumFrames;
    const size_t silent =
        frame >= end ? 0 : static_cast<size_t>(std::min<uint64_t>(end - frame, SpectrumFrames));
    std::fill(samples, samples + silent, 0.0f);
    if (silent == SpectrumFrames) return;
    // consumed_ sits at ringRead_; older frames lie behind it.
    const size_t behind = static_cast<size_t>(consumed_ - (frame - SpectrumFrames + silent));
    size_t at = (ringRead_ + ringFrames_ - behind) % ringFrames_;
    for (size_t i = silent; i < SpectrumFrames; ++i) {
        samples[i] = 0.5f * (ring_[2 * at] + ring_[2 * at + 1]);
        if (++at == ringFrames_) at = 0;
    }
}

}  // namespace bass
