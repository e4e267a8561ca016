// Channels whose rate differs from the output's: converted cleanly, with positions,
// lengths and the spectrum at the channel's own rate.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

#include "tests/platform/bass/bass_test_support.h"

namespace {

using Signal = std::function<double(double)>;

// A mono 32-bit float WAVE file of signal(t): float, so the file itself adds no noise.
bool WriteFloatWave(const std::string& path, int rate, double seconds, const Signal& signal) {
    // Rounded and not truncated, so a product that falls a hair below a whole number does not lose
    // a frame.
    const uint32_t frames = static_cast<uint32_t>(std::llround(seconds * rate));
    std::vector<float> samples(frames);
    for (uint32_t i = 0; i < frames; ++i) {
        // Time is worked out from the index and not added up, so no rounding error builds up over
        // a long signal.
        samples[i] = static_cast<float>(signal(static_cast<double>(i) / rate));
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    // These helpers write the machine's own byte order. WAVE fields are little-endian, so the file
    // is right on a little-endian machine.
    auto put32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, file); };
    auto put16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, file); };
    const uint32_t dataBytes = frames * 4;
    std::fwrite("RIFF", 1, 4, file);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk with
    // its header and 8 for the data header make 36, and the samples come on top.
    put32(36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    put32(16);
    put16(3);  // IEEE float
    put16(1);
    put32(static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per frame and bits per sample: one channel of 32-bit floats
    // makes 4 bytes a frame. These must agree with the samples written below.
    put32(static_cast<uint32_t>(rate) * 4);
    put16(4);
    put16(32);
    std::fwrite("data", 1, 4, file);
    put32(dataBytes);
    std::fwrite(samples.data(), 4, frames, file);
    // Closing flushes what is still buffered, so a write that fails that late is reported here.
    return std::fclose(file) == 0;
}

// Magnitudes of an n-point DFT (n a power of two) under a 7-term Blackman-Harris
// window, whose side lobes lie below -180 dB: whatever shows far from the tone is in
// the sound, not in the analysis.
std::vector<double> Magnitudes(const float* stereo, size_t n) {
    constexpr double Terms[] = {0.27105140069342, 0.43329793923448, 0.21812299954311,
                                0.06592544638803, 0.01081174209837, 0.00077658482522,
                                0.00001388721735};
    std::vector<std::complex<double>> x(n);
    double windowSum = 0;
    for (size_t i = 0; i < n; ++i) {
        double w = 0;
        for (size_t k = 0; k < 7; ++k) {
            const double sign = k % 2 ? -1.0 : 1.0;
            // The cosine terms are added with alternating signs, which brings the window close to
            // zero at its edges and to its peak in the middle.
            w += sign * Terms[k] * std::cos(2 * std::numbers::pi * k * i / n);
        }
        windowSum += w;
        // Takes the left channel of the interleaved pairs. The input files are mono, so it stands
        // for the whole sound.
        x[i] = w * stereo[2 * i];
    }
    // Iterative radix-2 FFT.
    for (size_t i = 1, j = 0; i < n; ++i) {
        // Puts the input in bit-reversed order, which the in-place passes below need. j counts
        // upward with its bits mirrored: for n = 8, i = 1, 2, 3 gives j = 4, 2, 6.
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        // The condition swaps each pair once; without it the second visit would undo the swap.
        if (i < j) std::swap(x[i], x[j]);
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> turn = std::polar(1.0, -2 * std::numbers::pi / len);
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < len / 2; ++k, w *= turn) {
                // Both inputs are copied before either slot is written, because the results go
                // back into the same two places.
                const std::complex<double> a = x[i + k];
                const std::complex<double> b = x[i + k + len / 2] * w;
                x[i + k] = a + b;
                x[i + k + len / 2] = a - b;
            }
        }
    }
    // Scaled so that a full-scale sine reads 1.
    std::vector<double> magnitudes(n / 2);
    // A sine of amplitude A on a bin centre has a raw magnitude of A * windowSum / 2, so this
    // factor gives back A. Between two bins the peak reads lower.
    for (size_t k = 0; k < n / 2; ++k) magnitudes[k] = 2 * std::abs(x[k]) / windowSum;
    return magnitudes;
}

// The library opened on the "no sound" device at the output rate of the test.
class Resampled : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { ASSERT_TRUE(BASS_Init(0, GetParam(), 0, 0, nullptr)); }
    void TearDown() override { BASS_Free(); }
    int OutputRate() const { return GetParam(); }

    // Writes the signal to a file and opens it. EXPECT is used because ASSERT cannot return from a
    // function with a value, so callers must check the handle themselves. The file holds floats,
    // yet the tests find the channel counting 2 bytes per mono frame.
    DWORD Stream(const std::string& name, int rate, double seconds, const Signal& signal) {
        const std::string path = dir.File(name);
        EXPECT_TRUE(WriteFloatWave(path, rate, seconds, signal));
        return BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_PRESCAN);
    }
    // Pulls the next frames of the mix as interleaved stereo, so frame i starts at index 2 * i.
    // Successive calls continue where the last one stopped.
    std::vector<float> Render(size_t frames) {
        std::vector<float> out(2 * frames);
        EXPECT_EQ(BassNoSoundRender(out.data(), frames), frames);
        return out;
    }
    TempDir dir;
};

TEST_P(Resampled, ASweepToTwentyKilohertzShowsNoAliasAboveMinusNinetyDecibels) {
    struct Case {
        int rate;
        double top;
    };
    // Each top frequency lies below half of both its own rate and the output rate, so the whole
    // sweep can be represented and anything elsewhere is an artefact.
    for (Case c : {Case{48000, 20000}, Case{22050, 10000}, Case{96000, 20000}}) {
        // With equal rates there is nothing to convert, so at 48000 Hz output the first case drops
        // out.
        if (c.rate == OutputRate()) continue;
        SCOPED_TRACE(c.rate);
        // A linear sweep at half scale from 100 Hz to the top in four seconds.
        const double seconds = 4.0;
        const double rise = (c.top - 100.0) / seconds;
        // The phase is the integral of the frequency 100 + rise * t, hence the half before the
        // square. For a top of 20000 Hz, rise is 4975 Hz per second.
        DWORD handle = Stream("sweep.wav", c.rate, seconds, [=](double t) {
            return 0.5 * std::sin(2 * std::numbers::pi * (100.0 * t + 0.5 * rise * t * t));
        });
        ASSERT_NE(handle, 0u);
        ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
        const size_t n = 4096;
        // Stops one window short of the end, so the analysis does not meet the edge where the
        // sweep breaks off.
        const size_t total = static_cast<size_t>(seconds * OutputRate()) - n;
        std::vector<float> out = Render(total);
        double worst = 0;
        double worstAt = 0;
        // The first window is left out, since the sound's onset would spread energy over the
        // spectrum and count as an alias.
        for (size_t start = n; start + n < total; start += n) {
            std::vector<double> bins = Magnitudes(out.data() + 2 * start, n);
            // The sweep covers these frequencies in this window; the window's main lobe
            // spreads each by 8 bins.
            const double binHz = static_cast<double>(OutputRate()) / n;
            // At 44100 Hz with a 20 kHz top, the window at 4096 runs from about 562 to 1024 Hz.
            // With 8 bins of 10.8 Hz on either side, roughly 476 to 1110 Hz counts as the sweep.
            const double from = 100 + rise * static_cast<double>(start) / OutputRate();
            const double to = 100 + rise * static_cast<double>(start + n) / OutputRate();
            double peak = 0;
            for (size_t k = 1; k < n / 2; ++k) {
                const double hz = k * binHz;
                if (hz > from - 8 * binHz && hz < to + 8 * binHz) {
                    peak = std::max(peak, bins[k]);
                } else if (bins[k] > worst) {
                    worst = bins[k];
                    worstAt = hz;
                }
            }
            // Guards the check below: silence would have no aliases either and would pass it.
            ASSERT_GT(peak, 0.1) << "the sweep itself comes through at " << from << " Hz";
        }
        // The level is taken relative to the sweep's own amplitude of 0.5, so -90 dB allows about
        // 0.000016 in any bin away from the sweep.
        EXPECT_LT(20 * std::log10(worst / 0.5), -90.0) << "worst at " << worstAt << " Hz";
        BASS_StreamFree(handle);
    }
}

TEST_P(Resampled, LengthAndPositionsCountFramesAtTheChannelsOwnRate) {
    for (int rate : {48000, 22050}) {
        SCOPED_TRACE(rate);
        const double seconds = 3.0;
        DWORD handle = Stream("tone.wav", rate, seconds, [](double t) {
            return 0.5 * std::sin(2 * std::numbers::pi * 440 * t);
        });
        ASSERT_NE(handle, 0u);
        const QWORD frames = static_cast<QWORD>(seconds * rate);
        // Two bytes per frame of a mono channel: three seconds at 48000 Hz are 288000 bytes,
        // whatever the output rate is.
        EXPECT_EQ(BASS_ChannelGetLength(handle, BASS_POS_BYTE), frames * 2);
        EXPECT_EQ(BASS_ChannelSeconds2Bytes(handle, 1.0), static_cast<QWORD>(rate) * 2);
        const QWORD target = 12345;
        ASSERT_TRUE(BASS_ChannelSetPosition(handle, target * 2, BASS_POS_BYTE));
        EXPECT_EQ(BASS_ChannelGetPosition(handle, BASS_POS_BYTE), target * 2);
        ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
        // One second of output is one second of the channel, to the frame.
        BassNoSoundAdvance(1.0);
        // At 22050 Hz this is (12345 + 22050) * 2 = 68790. The equality is exact, so a rounding
        // error in the conversion between the two rates would show.
        EXPECT_EQ(BASS_ChannelGetPosition(handle, BASS_POS_BYTE), (target + rate) * 2);
        // And it plays to its end at exactly its length.
        BassNoSoundAdvance(seconds);
        EXPECT_EQ(BASS_ChannelIsActive(handle), BASS_ACTIVE_STOPPED);
        // More time has passed than the channel had left, so the position must come to rest on the
        // length, neither short of it nor beyond.
        EXPECT_EQ(BASS_ChannelGetPosition(handle, BASS_POS_BYTE), frames * 2);
        BASS_StreamFree(handle);
    }
}

TEST_P(Resampled, TheSoundAfterASeekIsTheChannelsSoundAtThatFrame) {
    for (int rate : {48000, 22050}) {
        SCOPED_TRACE(rate);
        const double freq = 1000;
        DWORD handle = Stream("tone.wav", rate, 3.0, [=](double t) {
            return 0.5 * std::sin(2 * std::numbers::pi * freq * t);
        });
        ASSERT_NE(handle, 0u);
        const QWORD target = 54321;
        ASSERT_TRUE(BASS_ChannelSetPosition(handle, target * 2, BASS_POS_BYTE));
        ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
        // The first 20 ms, 882 frames at 44100 Hz, are left out of the comparison because the
        // sound is still fading in there.
        const size_t fade = static_cast<size_t>(0.02 * OutputRate());
        std::vector<float> out = Render(fade + 256);
        for (size_t i = fade; i < fade + 256; ++i) {
            // Two clocks meet here: the seek target counts frames at the channel's rate, while i
            // counts frames at the output's.
            const double t =
                static_cast<double>(target) / rate + static_cast<double>(i) / OutputRate();
            // The sine moves by up to 0.07 from one output frame to the next, so a tolerance of
            // 0.001 catches a shift of much less than a single frame.
            ASSERT_NEAR(out[2 * i], 0.5 * std::sin(2 * std::numbers::pi * freq * t), 1e-3) << i;
        }
        BASS_StreamFree(handle);
    }
}

TEST_P(Resampled, TheSpectrumOfA440HzSinePeaksAtTheBinOfTheChannelsRate) {
    struct Case {
        int rate;
        size_t bin;
    };
    // The bin is 440 * 2048 / rate, rounded: 20.43 gives 20, 18.77 gives 19 and 40.87 gives 41.
    // Taken at the output's rate, the peak would land in the wrong bin for 22050 Hz.
    for (Case c : {Case{44100, 20}, Case{48000, 19}, Case{22050, 41}}) {
        SCOPED_TRACE(c.rate);
        DWORD handle = Stream("a440.wav", c.rate, 2.0,
                              [](double t) { return std::sin(2 * std::numbers::pi * 440 * t); });
        ASSERT_NE(handle, 0u);
        ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
        // Half a second is 11025 frames even at the lowest rate, more than the 2048 the transform
        // needs.
        BassNoSoundAdvance(0.5);
        std::array<float, 1024> bins{};
        ASSERT_NE(BASS_ChannelGetData(handle, bins.data(), BASS_DATA_FFT2048),
                  static_cast<DWORD>(-1));
        EXPECT_EQ(static_cast<size_t>(std::max_element(bins.begin(), bins.end()) - bins.begin()),
                  c.bin);
        // The tone falls between two bins, so its peak reads below 1. The loose limit just makes
        // sure that the peak is the tone and not noise.
        EXPECT_GT(bins[c.bin], 0.3f);
        BASS_StreamFree(handle);
    }
}

TEST_P(Resampled, AModuleIsRenderedAtTheOutputRate) {
    const std::string path = dir.File("beat.xm");
    ASSERT_TRUE(fixtures::WriteModule(path));
    DWORD music = BASS_MusicLoad(0, path.c_str(), 0, 0, 0x28400, 0);
    ASSERT_NE(music, 0u);
    // Its bytes are those of the output rate: one second is OutputRate frames.
    EXPECT_EQ(BASS_ChannelSeconds2Bytes(music, 1.0), static_cast<QWORD>(OutputRate()) * 4);
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(music, BASS_ChannelGetLength(music, BASS_POS_BYTE)),
                fixtures::ModuleSeconds(), 0.05);
    ASSERT_TRUE(BASS_ChannelPlay(music, 0));
    BassNoSoundAdvance(1.0);
    // A module at 16-bit stereo moves 4 bytes per frame, so one second is 176400 or 192000 bytes,
    // depending on the output.
    EXPECT_EQ(BASS_ChannelGetPosition(music, BASS_POS_BYTE), static_cast<QWORD>(OutputRate()) * 4);
}

INSTANTIATE_TEST_SUITE_P(OutputRates, Resampled, ::testing::Values(44100, 48000),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace

namespace {

// The largest change between two neighbouring output frames (left channel).
float LargestStep(const std::vector<float>& stereo) {
    float largest = 0;
    // Steps by 2 to stay on the left channel; comparing direct neighbours would set left against
    // right.
    for (size_t i = 2; i < stereo.size(); i += 2) {
        largest = std::max(largest, std::abs(stereo[i] - stereo[i - 2]));
    }
    return largest;
}

TEST_P(Resampled, EveryCutFadesWithoutAStepLargerThanTheMusicsOwn) {
    // A full-scale 440 Hz sine at 44.1 kHz, and one at 48 kHz that goes through the
    // resampler unless the output runs at 48 kHz.
    struct Cut {
        const char* name;
        std::function<void(DWORD)> act;
        // True for actions that end the sound and false for those after which it must be back at
        // full level.
        bool silentAfter;
    };
    const Cut cuts[] = {
        {"stop", [](DWORD h) { BASS_ChannelStop(h); }, true},
        {"pause", [](DWORD h) { BASS_ChannelPause(h); }, true},
        {"free", [](DWORD h) { BASS_StreamFree(h); }, true},
        {"seek",
         [](DWORD h) {
             BASS_ChannelSetPosition(h, BASS_ChannelSeconds2Bytes(h, 1.2345), BASS_POS_BYTE);
         },
         false},
        {"restart", [](DWORD h) { BASS_ChannelPlay(h, 1); }, false},
        {"pause and resume",
         [](DWORD h) {
             BASS_ChannelPause(h);
             BASS_ChannelPlay(h, 0);
         },
         false},
    };
    for (int rate : {44100, 48000}) {
        const double freq = 440;
        // The sine's own largest step at the output rate.
        const float own = static_cast<float>(2 * std::sin(std::numbers::pi * freq / OutputRate()));
        for (const Cut& cut : cuts) {
            SCOPED_TRACE(std::string(cut.name) + " at " + std::to_string(rate));
            DWORD handle = Stream("tone.wav", rate, 3.0, [=](double t) {
                return std::sin(2 * std::numbers::pi * freq * t + 0.3);
            });
            ASSERT_NE(handle, 0u);
            ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
            // After 12345 frames the sine stands near its crest, at about 0.97, for both output
            // rates. A cut without a fade would therefore step many times further than the limit
            // allows.
            std::vector<float> before = Render(12345);
            cut.act(handle);
            std::vector<float> after = Render(4096);
            // The last 64 floats, 32 stereo frames, go in front of the new sound so that the seam
            // itself is measured as well.
            std::vector<float> across(before.end() - 64, before.end());
            across.insert(across.end(), after.begin(), after.end());
            EXPECT_LE(LargestStep(across), own * 1.01f);
            EXPECT_GT(std::abs(after[0]), 0.0f) << "the sound does not stop dead";
            if (cut.silentAfter) {
                // Index 2048 is frame 1024, some 21 to 23 ms after the cut, by which time the fade
                // must be over.
                EXPECT_EQ(*std::max_element(after.begin() + 2048, after.end()), 0.0f);
            } else {
                // The same stretch must be back near full scale, so a seek, a restart or a resume
                // may dip but not stay quiet.
                EXPECT_GT(*std::max_element(after.begin() + 2048, after.end()), 0.9f);
            }
            BASS_StreamFree(handle);
        }
    }
}

}  // namespace
