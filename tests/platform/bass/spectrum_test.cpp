// BASS_DATA_FFT2048: the spectrum of the sound being heard.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "tests/platform/bass/bass_test_support.h"

namespace {

using Spectrum = std::array<float, 1024>;

// The bins start at -7, a value no magnitude can have, so a call that reports success without
// writing them cannot pass for silence. The failure value is -1 as a DWORD.
Spectrum Fft(DWORD handle) {
    Spectrum bins;
    bins.fill(-7.0f);
    EXPECT_NE(BASS_ChannelGetData(handle, bins.data(), BASS_DATA_FFT2048), static_cast<DWORD>(-1));
    return bins;
}

// Among equal bins the first wins, so a silent spectrum peaks at 0.
size_t Peak(const Spectrum& bins) {
    return static_cast<size_t>(std::max_element(bins.begin(), bins.end()) - bins.begin());
}

TEST_F(NoSound, AFullScale440HzSinePeaksAtBinTwenty) {
    DWORD handle = Load(Tone("a440.wav", 3.0, 440.0));
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    BassNoSoundAdvance(0.5);
    Spectrum bins = Fft(handle);
    // At 44100 Hz a bin is 44100 / 2048 = 21.53 Hz wide, and 440 / 21.53 = 20.43. The tone lies
    // between two bins, so bin 20 reads less than the 0.5 of a centred tone.
    EXPECT_EQ(Peak(bins), 20u);
    EXPECT_GE(bins[20], 0.35f);
    EXPECT_LE(bins[20], 0.5f);
    EXPECT_LT(bins[100], 0.01f) << "nothing far from the tone";
}

TEST_F(NoSound, ASineCentredOnABinReadsHalfItsAmplitudeThere) {
    struct Case {
        int bin;
        int rate;
        int channels;
    };
    for (Case c :
         {Case{40, 44100, 2}, Case{200, 44100, 1}, Case{8, 22050, 1}, Case{512, 48000, 2}}) {
        // The centre of the bin: 40 * 44100 / 2048 = 861.3 Hz, and bin 512 at 48000 Hz is 12000
        // Hz. Mono and stereo must read the same.
        const double freq = c.bin * static_cast<double>(c.rate) / 2048;
        DWORD handle =
            Load(Tone("bin" + std::to_string(c.bin) + ".wav", 2.0, freq, c.rate, c.channels));
        ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
        BassNoSoundAdvance(0.5);
        Spectrum bins = Fft(handle);
        EXPECT_EQ(Peak(bins), static_cast<size_t>(c.bin)) << c.rate;
        EXPECT_NEAR(bins[c.bin], 0.5f, 0.01f) << c.rate;
        BASS_StreamFree(handle);
    }
}

TEST_F(NoSound, TheSpectrumIsTakenBeforeTheOutputVolume) {
    DWORD handle = Load(Tone("a440.wav", 3.0, 440.0));
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    BassNoSoundAdvance(0.5);
    Spectrum loud = Fft(handle);
    ASSERT_TRUE(BASS_ChannelPause(handle));
    ASSERT_TRUE(BASS_SetVolume(0.1f));
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    BassNoSoundAdvance(0.5);
    Spectrum quiet = Fft(handle);
    // Taken after the volume, the peak of 0.35 or more would fall to about a tenth, far outside
    // this tolerance. The small slack allows for the sine's phase at the two moments.
    EXPECT_NEAR(quiet[20], loud[20], 0.02f);
}

TEST_F(NoSound, APausedChannelKeepsTheSpectrumLastHeard) {
    DWORD handle = Load(Module("beat.xm"));
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    BassNoSoundAdvance(0.53);
    ASSERT_TRUE(BASS_ChannelPause(handle));
    Spectrum before = Fft(handle);
    // Without this, two silent spectra would satisfy the comparison below.
    EXPECT_GT(*std::max_element(before.begin(), before.begin() + 100), 0.0f);
    BassNoSoundAdvance(1.0);
    // Exact equality, though a second has passed: the pause must freeze the bins.
    EXPECT_EQ(Fft(handle), before);
}

TEST_F(NoSound, AStoppedChannelGivesZeros) {
    DWORD handle = Load(Tone("a440.wav", 3.0));
    // Zeros here were written by the call, as the helper filled the buffer with -7.
    EXPECT_EQ(Fft(handle), Spectrum{}) << "never played";
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    BassNoSoundAdvance(0.5);
    ASSERT_TRUE(BASS_ChannelStop(handle));
    EXPECT_EQ(Fft(handle), Spectrum{});
}

TEST_F(NoSound, NoChannelFailsAndLeavesTheBufferAsItWas) {
    DWORD handle = Load(Tone("a440.wav", 1.0));
    ASSERT_TRUE(BASS_StreamFree(handle));
    // Zero and a handle that was just freed must fail alike.
    for (DWORD none : {DWORD{0}, handle}) {
        Spectrum bins;
        bins.fill(3.0f);
        EXPECT_EQ(BASS_ChannelGetData(none, bins.data(), BASS_DATA_FFT2048),
                  static_cast<DWORD>(-1));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
        EXPECT_TRUE(std::all_of(bins.begin(), bins.end(), [](float v) { return v == 3.0f; }));
    }
}

TEST_F(NoSound, TheKickOfAModuleShowsInTheLowBins) {
    // The fixture's kick is a 55 Hz thump on every fourth row (0.48 s apart).
    DWORD handle = Load(Module("beat.mod"));
    ASSERT_TRUE(BASS_ChannelPlay(handle, 0));
    // 0.05 s falls within the first thump. The next step reaches 0.40 s, 0.08 s before the second
    // one, when the first has died away.
    BassNoSoundAdvance(0.05);
    Spectrum onBeat = Fft(handle);
    BassNoSoundAdvance(0.35);
    Spectrum offBeat = Fft(handle);
    const float low = *std::max_element(onBeat.begin(), onBeat.begin() + 10);
    EXPECT_GT(low, 0.05f);
    // Measured against the beat itself, so the check does not hang on the module's loudness.
    EXPECT_LT(*std::max_element(offBeat.begin(), offBeat.begin() + 10), low / 4);
}

}  // namespace
