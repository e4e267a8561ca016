// Checks the committed demo tune: libopenmpt plays it, it is short and small, it never
// clips, it loops, and its low end beats clearly enough for the figure to follow it.
#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <libopenmpt/libopenmpt.hpp>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int Rate = 44100;
constexpr size_t FftFrames = 2048;
constexpr size_t LowBins = 101;    // the figure's bins 0..100, 0 to about 2.2 kHz
constexpr size_t BassBins = 10;    // bins 0..9, up to about 200 Hz
constexpr size_t FrameStep = 735;  // one 60 fps frame at 44.1 kHz
constexpr float PeakDecay = 0.03f;

std::filesystem::path DemoPath() {
    return std::filesystem::path(VELTRA_SOURCE_DIR) / "resources/demo/veltra-demo.xm";
}

std::vector<char> DemoBytes() {
    std::ifstream file(DemoPath(), std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), {});
}

std::unique_ptr<openmpt::module> OpenDemo() {
    std::vector<char> bytes = DemoBytes();
    auto module = std::make_unique<openmpt::module>(bytes);
    // The player resamples linearly; the checks hear what it plays.
    module->set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, 2);
    return module;
}

// Interleaved stereo frames of the first seconds (or of the whole tune when shorter).
std::vector<float> Render(openmpt::module& module, double seconds) {
    std::vector<float> frames(2 * static_cast<size_t>(seconds * Rate));
    size_t done = 0;
    while (done < frames.size() / 2) {
        size_t got = module.read_interleaved_stereo(Rate, frames.size() / 2 - done,
                                                    frames.data() + 2 * done);
        if (got == 0) break;
        done += got;
    }
    frames.resize(2 * done);
    return frames;
}

// The spectrum the player hands the figure: mono mix, Hann window, |X| * 2 / N.
class Spectrum {
public:
    Spectrum()
        : in_(fftwf_alloc_real(FftFrames)),
          out_(fftwf_alloc_complex(FftFrames / 2 + 1)),
          plan_(fftwf_plan_dft_r2c_1d(FftFrames, in_, out_, FFTW_ESTIMATE)) {}
    ~Spectrum() {
        fftwf_destroy_plan(plan_);
        fftwf_free(out_);
        fftwf_free(in_);
    }
    Spectrum(const Spectrum&) = delete;
    Spectrum& operator=(const Spectrum&) = delete;

    // Magnitudes of the 2048 frames that end at frame end (zeros before the start).
    std::vector<float> At(const std::vector<float>& stereo, size_t end) {
        for (size_t n = 0; n < FftFrames; ++n) {
            long frame =
                static_cast<long>(end) - static_cast<long>(FftFrames) + static_cast<long>(n);
            float mono = frame < 0 ? 0.0f : 0.5f * (stereo[2 * frame] + stereo[2 * frame + 1]);
            double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / FftFrames);
            in_[n] = mono * static_cast<float>(hann);
        }
        fftwf_execute(plan_);
        std::vector<float> magnitudes(LowBins);
        for (size_t k = 0; k < LowBins; ++k) {
            magnitudes[k] = std::hypot(out_[k][0], out_[k][1]) * 2.0f / FftFrames;
        }
        return magnitudes;
    }

private:
    float* in_;
    fftwf_complex* out_;
    fftwf_plan plan_;
};

constexpr float ClearRise = 0.05f;  // how far a level must beat the decayed peak to count

struct Beats {
    int frames = 0;       // frames whose level beat the decaying peak at all
    int clear = 0;        // onsets of clear rises: the level beats the peak by ClearRise
    int fromTheBass = 0;  // of those, onsets whose loudest low bin is below about 200 Hz
};

// The figure's rule, frame by frame: a level above the peak is a beat and becomes the
// peak; a peak of 0.03 or more then falls by 0.03. A clear rise that follows another
// clear rise in the frame before is the same beat.
Beats CountBeats(const std::vector<float>& stereo) {
    Spectrum spectrum;
    Beats beats;
    float peak = 0.0f;
    bool rising = false;
    for (size_t end = FrameStep; end <= stereo.size() / 2; end += FrameStep) {
        std::vector<float> bins = spectrum.At(stereo, end);
        auto loudest = std::max_element(bins.begin(), bins.end());
        bool clear = *loudest > peak + ClearRise;
        if (clear && !rising) {
            ++beats.clear;
            if (loudest - bins.begin() < static_cast<long>(BassBins)) ++beats.fromTheBass;
        }
        rising = clear;
        if (*loudest > peak) {
            ++beats.frames;
            peak = *loudest;
        }
        if (peak >= PeakDecay) peak -= PeakDecay;
    }
    return beats;
}

TEST(Demo, LoadsWithLibopenmptAsAnXmModule) {
    std::unique_ptr<openmpt::module> module = OpenDemo();
    EXPECT_EQ(module->get_metadata("type"), "xm");
    EXPECT_EQ(module->get_metadata("warnings"), "");
    EXPECT_EQ(module->get_num_instruments(), 8);
    EXPECT_EQ(module->get_num_channels(), 12);
}

TEST(Demo, LastsBetweenOneAndTwoMinutes) {
    double seconds = OpenDemo()->get_duration_seconds();
    EXPECT_GE(seconds, 60.0);
    EXPECT_LE(seconds, 120.0);
}

TEST(Demo, FileIsUnderOneMegabyteAndAimsForAHundredKilobytes) {
    uintmax_t size = std::filesystem::file_size(DemoPath());
    EXPECT_LT(size, 1024u * 1024u);
    EXPECT_LT(size, 100u * 1024u);
}

TEST(Demo, NeverClipsAndIsNeverSilentForASecond) {
    std::unique_ptr<openmpt::module> module = OpenDemo();
    std::vector<float> stereo = Render(*module, 200.0);
    ASSERT_GE(stereo.size() / 2, static_cast<size_t>(60 * Rate));
    float peak = 0.0f;
    for (float s : stereo) peak = std::max(peak, std::fabs(s));
    EXPECT_LT(peak, 0.99f);
    EXPECT_GT(peak, 0.3f);
    for (size_t second = 0; second + 1 <= stereo.size() / 2 / Rate; ++second) {
        double sum = 0.0;
        for (size_t i = 2 * second * Rate; i < 2 * (second + 1) * Rate; ++i)
            sum += stereo[i] * stereo[i];
        double rms = std::sqrt(sum / (2.0 * Rate));
        EXPECT_GT(rms, 0.03) << "second " << second;
    }
}

TEST(Demo, LoopsBackToItsStartWhenRepeated) {
    std::unique_ptr<openmpt::module> module = OpenDemo();
    double once = module->get_duration_seconds();
    module->set_repeat_count(1);
    std::vector<float> stereo = Render(*module, 2.5 * once);
    double played = static_cast<double>(stereo.size() / 2) / Rate;
    EXPECT_NEAR(played, 2.0 * once, 0.1);
}

TEST(Demo, FirstTwentySecondsBeatClearlyAtLeastOneAndAHalfTimesASecond) {
    std::unique_ptr<openmpt::module> module = OpenDemo();
    std::vector<float> stereo = Render(*module, 20.0);
    ASSERT_EQ(stereo.size() / 2, static_cast<size_t>(20 * Rate));
    Beats beats = CountBeats(stereo);
    EXPECT_GE(beats.clear, 30) << beats.frames << " frames beat the peak";
}

TEST(Demo, ClearBeatsComeFromBelowTwoHundredHertz) {
    // The kick and the bass make the beats, not the pad, the arpeggio or the hats.
    std::unique_ptr<openmpt::module> module = OpenDemo();
    Beats beats = CountBeats(Render(*module, 20.0));
    ASSERT_GT(beats.clear, 0);
    EXPECT_GE(beats.fromTheBass * 4, beats.clear * 3)
        << beats.fromTheBass << " of " << beats.clear << " from the bass";
}

}  // namespace
