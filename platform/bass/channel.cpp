#include "platform/bass/channel.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace bass {
namespace {

// Decoding ahead of a sound card: room for about half a second at any rate. Decoding
// just in time (the "no sound" clock): a few chunks, small enough to stay in cache.
size_t RingFramesFor(int rate, bool decodeAhead) {
    if (!decodeAhead) return 4 * ChunkFrames + HistoryFrames;
    return std::max<size_t>(8 * ChunkFrames, static_cast<size_t>(rate) / 2) + HistoryFrames;
}

}  // namespace

Channel::Channel(uint32_t handle, bool isMusic, std::unique_ptr<Decoder> decoder, int outputRate,
                 int latencyFrames, bool decodeAhead)
    : handle_(handle),
      isMusic_(isMusic),
      rate_(decoder->Rate()),
      channels_(decoder->Channels()),
      length_(decoder->Length()),
      step_(static_cast<double>(decoder->Rate()) / outputRate),
      latencyFrames_(static_cast<size_t>(std::max(0, latencyFrames))),
      stallGiveUp_(static_cast<size_t>(StallGiveUpSeconds * outputRate)),
      decoder_(std::move(decoder)),
      decoded_(channels_ == 2 ? 0 : ChunkFrames * static_cast<size_t>(channels_)),
      exact_(decoder_->LengthIsExact()),
      ring_(2 * RingFramesFor(rate_, decodeAhead)),
      ringFrames_(RingFramesFor(rate_, decodeAhead)) {}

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
    frac_ = 0.0;
    primed_ = false;
}

uint64_t Channel::HeardFrame() const {
    size_t lagOut = latencyFrames_;
    if (feed_ == Feed::Ended && ringCount_ == 0) {
        lagOut = drainedFrames_ >= lagOut ? 0 : lagOut - drainedFrames_;
    }
    uint64_t lag = static_cast<uint64_t>(std::llround(static_cast<double>(lagOut) * step_));
    lag = std::min<uint64_t>(lag, HistoryFrames - SpectrumFrames);
    uint64_t heard = consumed_ > base_ + lag ? consumed_ - lag : base_;
    return std::min(heard, std::max(length_, base_));
}

bool Channel::Pop(float& left, float& right) {
    if (ringCount_ == 0) return false;
    const float* frame = ring_.data() + 2 * ringRead_;
    left = frame[0];
    right = frame[1];
    ++consumed_;
    ringRead_ = ringRead_ + 1 == ringFrames_ ? 0 : ringRead_ + 1;
    --ringCount_;
    return true;
}

bool Channel::Mix(float* out, size_t frames, bool accumulate) {
    if (transport_ != Transport::Playing) return false;
    const size_t mixed =
        step_ == 1.0 ? MixSameRate(out, frames, accumulate) : MixResampled(out, frames, accumulate);
    if (mixed < frames) {
        if (!accumulate) std::fill(out + 2 * mixed, out + 2 * frames, 0.0f);
        RunDry(frames - mixed);
    } else {
        stalled_ = false;
        stalledFrames_ = 0;
    }
    return true;
}

size_t Channel::MixSameRate(float* out, size_t frames, bool accumulate) {
    size_t done = 0;
    while (done < frames && ringCount_ > 0) {
        // One contiguous run of the ring at a time, so the loops stay simple and fast.
        const size_t run = std::min({frames - done, ringCount_, ringFrames_ - ringRead_});
        const float* source = ring_.data() + 2 * ringRead_;
        float* target = out + 2 * done;
        if (accumulate) {
            for (size_t j = 0; j < 2 * run; ++j) target[j] += source[j];
        } else {
            std::copy(source, source + 2 * run, target);
        }
        consumed_ += run;
        ringRead_ = (ringRead_ + run) % ringFrames_;
        ringCount_ -= run;
        done += run;
    }
    return done;
}

// Linear interpolation between the two channel frames around each output instant.
size_t Channel::MixResampled(float* out, size_t frames, bool accumulate) {
    if (!primed_) {
        if (ringCount_ < 2) return 0;
        Pop(current_[0], current_[1]);
        Pop(next_[0], next_[1]);
        primed_ = true;
    }
    for (size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(frac_);
        const float left = current_[0] + (next_[0] - current_[0]) * t;
        const float right = current_[1] + (next_[1] - current_[1]) * t;
        out[2 * i] = accumulate ? out[2 * i] + left : left;
        out[2 * i + 1] = accumulate ? out[2 * i + 1] + right : right;
        frac_ += step_;
        while (frac_ >= 1.0) {
            current_[0] = next_[0];
            current_[1] = next_[1];
            if (!Pop(next_[0], next_[1])) {
                frac_ = 0.0;
                primed_ = false;
                return i + 1;
            }
            frac_ -= 1.0;
        }
    }
    return frames;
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

void Channel::HeardWindow(float* samples) const {
    const uint64_t heard = HeardFrame();
    for (size_t i = 0; i < SpectrumFrames; ++i) {
        // Frame heard - SpectrumFrames + i; nothing was heard before the last reposition.
        const uint64_t back = SpectrumFrames - i;
        if (heard < back || heard - back < base_) {
            samples[i] = 0.0f;
            continue;
        }
        // consumed_ sits at ringRead_; older frames lie behind it.
        const size_t behind = static_cast<size_t>(consumed_ - (heard - back));
        const size_t at = (ringRead_ + ringFrames_ - behind) % ringFrames_;
        samples[i] = 0.5f * (ring_[2 * at] + ring_[2 * at + 1]);
    }
}

}  // namespace bass
