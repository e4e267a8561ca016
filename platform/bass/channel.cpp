#include "platform/bass/channel.h"

#include <soxr.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace bass {
namespace {

// Decoding ahead of a sound card: room for about half a second at any rate. Decoding
// just in time (the "no sound" clock): a few chunks, small enough to stay in cache.
size_t RingFramesFor(int rate, bool decodeAhead) {
    if (!decodeAhead) return 4 * ChunkFrames + HistoryFrames;
    return std::max<size_t>(8 * ChunkFrames, static_cast<size_t>(rate) / 2) + HistoryFrames;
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

// Input frames the resampler may hold back: more than its filter spans at any ratio.
constexpr size_t ResamplerReserve = 2048;

}  // namespace

void Channel::ResamplerDeleter::operator()(soxr* resampler) const { soxr_delete(resampler); }

Channel::Channel(uint32_t handle, bool isMusic, std::unique_ptr<Decoder> decoder, int outputRate,
                 int latencyFrames, bool decodeAhead)
    : handle_(handle),
      isMusic_(isMusic),
      rate_(decoder->Rate()),
      channels_(decoder->Channels()),
      length_(decoder->Length()),
      outputRate_(outputRate),
      latencyFrames_(static_cast<size_t>(std::max(0, latencyFrames))),
      stallGiveUp_(static_cast<size_t>(StallGiveUpSeconds * outputRate)),
      rampFrames_(std::max<size_t>(64, static_cast<size_t>(RampSeconds * outputRate))),
      decoder_(std::move(decoder)),
      decoded_(channels_ == 2 ? 0 : ChunkFrames * static_cast<size_t>(channels_)),
      exact_(decoder_->LengthIsExact()),
      ring_(2 * RingFramesFor(rate_, decodeAhead)),
      ringFrames_(RingFramesFor(rate_, decodeAhead)),
      fadeInDone_(FadeInFrames()),
      fadeOut_(2 * rampFrames_),
      scratch_(2 * RenderFrames) {
    if (rate_ != outputRate_) resampler_.reset(NewResampler(rate_, outputRate_));
}

bool Channel::FillOnce(std::mutex& engine) {
    std::lock_guard<std::mutex> decodeGuard(decodeLock_);
    size_t room = 0;
    size_t write = 0;
    {
        std::lock_guard<std::mutex> guard(engine);
        if (feed_ == Feed::Ended) return false;
        // The frames last heard stay in the ring behind the read position: they are
        // the history the spectrum and the output delay look back into.
        room = ringFrames_ - HistoryFrames - ringCount_;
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

bool Channel::Reposition(uint64_t frame, std::mutex& engine) {
    std::lock_guard<std::mutex> decodeGuard(decodeLock_);
    if (!decoder_->Seek(frame)) return false;
    decodedFrame_ = frame;
    std::lock_guard<std::mutex> guard(engine);
    FadeOut();
    Flush(frame);
    return true;
}

void Channel::Flush(uint64_t frame) {
    ringRead_ = 0;
    ringCount_ = 0;
    consumed_ = frame;
    base_ = frame;
    reachedEnd_ = false;
    stalled_ = false;
    feed_ = Feed::Flowing;
    stalledFrames_ = 0;
    drainedFrames_ = 0;
    played_ = 0;
    // A sound that starts inside the music fades in; the music's own start is kept.
    // So does one that replaces a sound just cut.
    fadeInDone_ = frame > 0 || fadeOutFrames_ > 0 ? 0 : FadeInFrames();
    if (resampler_) soxr_clear(resampler_.get());
}

uint64_t Channel::HeardFrame(size_t sinceMix) const {
    // At the end everything taken from the ring was heard.
    if (reachedEnd_) return std::min(std::max(consumed_, base_), std::max(length_, base_));
    size_t lagOut = latencyFrames_;
    if (feed_ == Feed::Ended && ringCount_ == 0) {
        lagOut = drainedFrames_ >= lagOut ? 0 : lagOut - drainedFrames_;
    }
    // The output frames made since the reposition, less those still on their way to
    // the ear, at the channel's rate; the resampler's own delay does not count, since
    // its first output frame is the reposition's frame.
    const uint64_t ahead = transport_ == Transport::Playing ? std::min(sinceMix, lagOut) : 0;
    const uint64_t heardOut = played_ + ahead > lagOut ? played_ + ahead - lagOut : 0;
    uint64_t heard = base_ + heardOut * static_cast<uint64_t>(rate_) / outputRate_;
    // Never further back than the ring remembers, never beyond what was taken from it.
    const uint64_t reach = HistoryFrames - SpectrumFrames;
    if (consumed_ > base_ + reach) heard = std::max(heard, consumed_ - reach);
    heard = std::min(heard, consumed_);
    return std::min(heard, std::max(length_, base_));
}

size_t Channel::InputFor(size_t outputFrames) const {
    // Two frames more than the block needs, or the resampler's whole filter.
    const size_t extra = resampler_ ? ResamplerReserve : 2;
    const double frames = std::ceil(static_cast<double>(outputFrames) * rate_ / outputRate_);
    return static_cast<size_t>(frames) + extra;
}

void Channel::SetState(Transport transport) {
    if (transport == Transport::Playing && transport_ == Transport::Paused) fadeInDone_ = 0;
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

bool Channel::Mix(float* out, size_t frames, bool accumulate) {
    // A fade-out still playing and the sound that replaced it (fading in) overlap: the
    // position runs on as if the cut took no time.
    const size_t fading = TakeFadeOut(out, frames, accumulate);
    if (fading > 0 && !accumulate) {
        std::fill(out + 2 * fading, out + 2 * frames, 0.0f);
        accumulate = true;
    }
    if (transport_ != Transport::Playing) return fading > 0;
    const size_t mixed = MixSound(out, frames, accumulate);
    if (mixed < frames) {
        if (!accumulate) std::fill(out + 2 * mixed, out + 2 * frames, 0.0f);
        RunDry(frames - mixed);
    } else {
        stalled_ = false;
        stalledFrames_ = 0;
    }
    return true;
}

size_t Channel::TakeFadeOut(float* out, size_t frames, bool accumulate) {
    const size_t count = std::min(frames, fadeOutFrames_);
    if (count == 0) return 0;
    const float* source = fadeOut_.data();
    if (accumulate) {
        for (size_t j = 0; j < 2 * count; ++j) out[j] += source[j];
    } else {
        std::copy(source, source + 2 * count, out);
    }
    std::copy(fadeOut_.begin() + 2 * count, fadeOut_.begin() + 2 * fadeOutFrames_,
              fadeOut_.begin());
    fadeOutFrames_ -= count;
    return count;
}

void Channel::FadeOut() {
    if (transport_ != Transport::Playing) return;
    // The sound about to be cut, fading out on top of any fade-out still playing.
    float* fading = scratch_.data();
    const size_t made = Render(fading, std::min(rampFrames_, RenderFrames));
    for (size_t i = 0; i < made; ++i) {
        const float gain = FadeInGain(fadeInDone_ + i) * RampGain(rampFrames_ - i, rampFrames_);
        if (i >= fadeOutFrames_) fadeOut_[2 * i] = fadeOut_[2 * i + 1] = 0.0f;
        fadeOut_[2 * i] += fading[2 * i] * gain;
        fadeOut_[2 * i + 1] += fading[2 * i + 1] * gain;
    }
    fadeOutFrames_ = std::max(fadeOutFrames_, made);
}

size_t Channel::MixSound(float* out, size_t frames, bool accumulate) {
    size_t done = 0;
    while (done < frames) {
        const size_t wanted = std::min(frames - done, RenderFrames);
        float* target = out + 2 * done;
        // The first channel of a block, its fade-in over, renders straight into the block.
        const bool direct = !accumulate && fadeInDone_ >= FadeInFrames();
        float* block = direct ? target : scratch_.data();
        const size_t made = Render(block, wanted);
        for (size_t i = 0; i < made && fadeInDone_ < FadeInFrames(); ++i, ++fadeInDone_) {
            const float gain = FadeInGain(fadeInDone_);
            block[2 * i] *= gain;
            block[2 * i + 1] *= gain;
        }
        if (!direct && accumulate) {
            for (size_t j = 0; j < 2 * made; ++j) target[j] += block[j];
        } else if (!direct) {
            std::copy(block, block + 2 * made, target);
        }
        played_ += made;
        done += made;
        if (made < wanted) break;
    }
    return done;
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

void Channel::RunDry(size_t outputFrames) {
    if (feed_ == Feed::Ended) {
        // The last frames are still on their way to the ear; the channel ends when
        // they have been heard.
        drainedFrames_ += outputFrames;
        if (drainedFrames_ >= latencyFrames_) {
            transport_ = Transport::Stopped;
            reachedEnd_ = true;
        }
        return;
    }
    stalled_ = true;
    if (feed_ == Feed::Failing) {
        stalledFrames_ += outputFrames;
        if (stalledFrames_ >= stallGiveUp_) feed_ = Feed::Ended;
    }
}

void Channel::HeardWindow(float* samples, size_t sinceMix) const {
    const uint64_t heard = HeardFrame(sinceMix);
    // samples[i] is frame heard - SpectrumFrames + i. Nothing was heard before the last
    // reposition, so the window opens with that many frames of silence.
    const uint64_t end = base_ + SpectrumFrames;
    const size_t silent =
        heard >= end ? 0 : static_cast<size_t>(std::min<uint64_t>(end - heard, SpectrumFrames));
    std::fill(samples, samples + silent, 0.0f);
    if (silent == SpectrumFrames) return;
    // consumed_ sits at ringRead_; older frames lie behind it.
    const size_t behind = static_cast<size_t>(consumed_ - (heard - SpectrumFrames + silent));
    size_t at = (ringRead_ + ringFrames_ - behind) % ringFrames_;
    for (size_t i = silent; i < SpectrumFrames; ++i) {
        samples[i] = 0.5f * (ring_[2 * at] + ring_[2 * at + 1]);
        if (++at == ringFrames_) at = 0;
    }
}

}  // namespace bass
