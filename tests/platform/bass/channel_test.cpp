// One channel on its own, mixed at made-up output frames: what a cut makes again, where the
// position heard lies, and when the channel ends.
#include "platform/bass/channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

namespace {

using bass::Channel;
using bass::Transport;

constexpr int OutputRate = 44100;
constexpr size_t Block = 1024;

// A sine at 441 Hz, each channel a little apart, for a length in frames.
class SineDecoder final : public bass::Decoder {
public:
    // The length is given in frames at the decoder's own rate, not at OutputRate.
    SineDecoder(int rate, int channels, uint64_t length)
        : rate_(rate), channels_(channels), length_(length) {}
    int Rate() const override { return rate_; }
    int Channels() const override { return channels_; }
    uint64_t Length() const override { return length_; }
    bool LengthIsExact() const override { return true; }
    bass::ReadResult Read(float* out, size_t maxFrames) override {
        bass::ReadResult read;
        read.frames = static_cast<size_t>(std::min<uint64_t>(maxFrames, length_ - at_));
        for (size_t i = 0; i < read.frames; ++i, ++at_) {
            for (int c = 0; c < channels_; ++c) {
                // The phase comes from the absolute frame, not from a running sum, so a frame has
                // the same value whether it is reached by reading on or by a seek. The added c
                // shifts each channel by one radian, so swapped channels would not compare equal.
                const double t = static_cast<double>(at_) / rate_;
                out[i * channels_ + c] =
                    static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 441 * t + c));
            }
        }
        if (read.frames == 0) read.status = bass::ReadStatus::End;
        return read;
    }
    bool Seek(uint64_t frame) override {
        // Held to the length, because Read subtracts at_ from length_ unsigned and would wrap if
        // at_ were larger.
        at_ = std::min(frame, length_);
        return true;
    }

private:
    int rate_, channels_;
    uint64_t length_;
    uint64_t at_ = 0;
};

// Keeps the channel together with the mutex its FillOnce takes. A mutex cannot be moved, so
// Playing hands the pair out by pointer.
struct Made {
    std::unique_ptr<Channel> channel;
    std::mutex engine;
};

// A channel that plays from its first frame. The length is seconds times the decoder's rate, so
// 0.05 s at 44100 is 2205 frames.
std::unique_ptr<Made> Playing(int rate, int channels, double seconds) {
    auto made = std::make_unique<Made>();
    made->channel = std::make_unique<Channel>(
        1, false,
        std::make_unique<SineDecoder>(rate, channels, static_cast<uint64_t>(seconds * rate)),
        OutputRate, true);
    // Filling is done here until FillOnce has no more to do, so a later Mix finds sound waiting
    // without a thread to supply it.
    while (made->channel->FillOnce(made->engine)) {
    }
    made->channel->SetState(Transport::Playing);
    return made;
}

// Mixes blocks from output frame first on; the stereo frames made.
std::vector<float> MixFrom(Channel& channel, int64_t first, size_t blocks) {
    // Two floats a frame whatever the channel's own layout, as the mix is stereo even for a mono
    // decoder.
    std::vector<float> out(2 * Block * blocks);
    for (size_t b = 0; b < blocks; ++b)
        channel.Mix(out.data() + 2 * Block * b, Block, false,
                    first + static_cast<int64_t>(Block * b));
    return out;
}

struct Layout {
    const char* what;
    int rate;
    int channels;
};

class Cuts : public ::testing::TestWithParam<Layout> {};

TEST_P(Cuts, WhatIsMadeAgainFromAnEarlierFrameIsTheSameFrameForFrame) {
    auto made = Playing(GetParam().rate, GetParam().channels, 2.0);
    const std::vector<float> first = MixFrom(*made->channel, 0, 8);
    // 6144 is a block boundary and 3000 is not. Each pass mixes up to frame 8192 again, so the
    // next rewind starts from the same place.
    for (int64_t at : {6 * static_cast<int64_t>(Block), int64_t{3000}}) {
        SCOPED_TRACE(at);
        made->channel->RewindTo(at);
        std::vector<float> again(2 * (8 * Block - at));
        // One call makes 5192 frames for 3000, where the first run took blocks of 1024; the
        // samples must be equal, not merely close.
        made->channel->Mix(again.data(), again.size() / 2, false, at);
        EXPECT_TRUE(std::equal(again.begin(), again.end(), first.begin() + 2 * at));
    }
    // And it goes on from there as it would have.
    const std::vector<float> next = MixFrom(*made->channel, 8 * Block, 1);
    // A channel that was never rewound gives the reference for the ninth block.
    auto fresh = Playing(GetParam().rate, GetParam().channels, 2.0);
    const std::vector<float> straight = MixFrom(*fresh->channel, 0, 9);
    EXPECT_TRUE(std::equal(next.begin(), next.end(), straight.begin() + 2 * 8 * Block));
}

TEST_P(Cuts, AFadeOutFromAnEarlierFrameStartsWithThatFrameAndDiesAway) {
    auto made = Playing(GetParam().rate, GetParam().channels, 2.0);
    const std::vector<float> first = MixFrom(*made->channel, 0, 8);
    const int64_t at = 5 * Block + 17;
    made->channel->RewindTo(at);
    // The fade is set at the frame rewound to, 5137, and before the pause, so Mix still has sound
    // to give although the state is Paused.
    made->channel->FadeOut(at);
    made->channel->SetState(Transport::Paused);
    std::vector<float> cut(2 * Block);
    ASSERT_TRUE(made->channel->Mix(cut.data(), Block, false, at));
    EXPECT_FLOAT_EQ(cut[0], first[2 * at]);
    EXPECT_FLOAT_EQ(cut[1], first[2 * at + 1]);
    float largest = 0, ownLargest = 0;
    // Compares steps between neighbouring left samples: a jump in the fade would exceed the sine's
    // own largest step.
    for (size_t i = 1; i < Block; ++i) {
        largest = std::max(largest, std::fabs(cut[2 * i] - cut[2 * i - 2]));
        ownLargest = std::max(ownLargest, std::fabs(first[2 * (at + i)] - first[2 * (at + i) - 2]));
    }
    EXPECT_LE(largest, ownLargest * 1.01f);
    EXPECT_EQ(cut[2 * (Block - 1)], 0.0f) << "silent once the fade is over";
}

INSTANTIATE_TEST_SUITE_P(Layouts, Cuts,
                         ::testing::Values(Layout{"stereo at the output rate", 44100, 2},
                                           Layout{"stereo converted from 48 kHz", 48000, 2},
                                           Layout{"mono converted from 22.05 kHz", 22050, 1}),
                         [](const auto& info) {
                             // Test names take no spaces or punctuation, so the name is built from
                             // the numbers, such as 48000Hz2.
                             return std::to_string(info.param.rate) + "Hz" +
                                    std::to_string(info.param.channels);
                         });

TEST(ChannelHeard, ThePositionIsTheOutputFrameHeardAndHoldsWhilePaused) {
    auto made = Playing(OutputRate, 2, 2.0);
    Channel& channel = *made->channel;
    // Four blocks cover output frames 1000 to 5095, which are the channel's frames 0 to 4095.
    MixFrom(channel, 1000, 4);  // the sound starts at output frame 1000
    EXPECT_EQ(channel.HeardFrame(500), 0u) << "not heard yet";
    EXPECT_EQ(channel.HeardFrame(1000 + 2500), 2500u);
    EXPECT_EQ(channel.HeardFrame(1000 + 9000), 4 * Block) << "never beyond what was made";
    channel.SetState(Transport::Paused);
    EXPECT_EQ(channel.HeardFrame(1000 + 9000), 4 * Block);
    EXPECT_EQ(channel.HeardFrame(99999), 4 * Block) << "paused means still";
    // Resumed later on, the position stays until the sound that follows is heard.
    channel.SetState(Transport::Playing);
    // Output frame 20000 now carries channel frame 4096, so 20100 is heard as 4196, while 19000
    // still falls in the gap.
    MixFrom(channel, 20000, 1);
    EXPECT_EQ(channel.HeardFrame(19000), 4 * Block);
    EXPECT_EQ(channel.HeardFrame(20000 + 100), 4 * Block + 100);
}

TEST(ChannelHeard, AChannelEndsOnlyOnceItsLastFrameIsHeard) {
    auto made = Playing(OutputRate, 2, 0.05);  // 2205 frames
    Channel& channel = *made->channel;
    // Mixes 4096 frames, past the end at 2205, yet the state changes only when Settle is told that
    // frame 2205 is reached.
    MixFrom(channel, 0, 4);
    EXPECT_EQ(channel.State(), Transport::Playing);
    EXPECT_FALSE(channel.Settle(2204)) << "its last frame is not heard yet";
    EXPECT_EQ(channel.State(), Transport::Playing);
    EXPECT_TRUE(channel.Settle(2205));
    EXPECT_EQ(channel.State(), Transport::Stopped);
    EXPECT_TRUE(channel.ReachedEnd());
    EXPECT_EQ(channel.HeardFrame(99999), 2205u);
}

}  // namespace
