// render-module: plays a tracker module through libopenmpt into a 44.1 kHz stereo WAV
// and prints, per second, the RMS level and the peak, so a mix can be checked by eye.
// Usage: render-module <module> <output.wav>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <libopenmpt/libopenmpt.hpp>
#include <memory>
#include <vector>

namespace {

constexpr int Rate = 44100;

// A SndfilePtr that holds null never calls this. For an open file, sf_close also completes the WAV
// header, so the output is whole only once the pointer is gone.
struct SndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using SndfilePtr = std::unique_ptr<SNDFILE, SndfileCloser>;

// The result is empty when sf_open fails; the caller must test it before writing.
SndfilePtr CreateWav(const char* path) {
    SF_INFO info{};
    info.samplerate = Rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    return SndfilePtr(sf_open(path, SFM_WRITE, &info));
}

// Prints one line per second of interleaved stereo audio.
void PrintSecond(int second, const std::vector<float>& frames) {
    double sum = 0.0, peak = 0.0;
    for (float s : frames) {
        sum += static_cast<double>(s) * s;
        peak = std::max(peak, static_cast<double>(std::fabs(s)));
    }
    // The divisor counts samples of both channels, not frames, so the RMS covers left and right
    // together. A constant 0.5 gives 0.500, printed as -6.0 dBFS.
    double rms = frames.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(frames.size()));
    // The floor of 1e-9 keeps log10 from reaching minus infinity: silence prints -180.0 dBFS.
    std::printf("%3d s  rms %.3f (%6.1f dBFS)  peak %.3f\n", second, rms,
                20.0 * std::log10(std::max(rms, 1e-9)), peak);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <module> <output.wav>\n", argv[0]);
        return 2;
    }
    try {
        std::ifstream input(argv[1], std::ios::binary);
        // Throws on input it cannot load. Loading before CreateWav means a bad module leaves an
        // existing output file untouched.
        openmpt::module module(input);
        SndfilePtr wav = CreateWav(argv[2]);
        if (!wav) {
            std::fprintf(stderr, "render-module: cannot write %s: %s\n", argv[2],
                         sf_strerror(nullptr));
            return 1;
        }
        std::printf("%s: %s, %d channels, %.2f s\n", argv[1], module.get_metadata("type").c_str(),
                    module.get_num_channels(), module.get_duration_seconds());
        std::vector<float> second(2 * Rate);
        double overallPeak = 0.0;
        for (int index = 0;; ++index) {
            // Returns the frames rendered, fewer than Rate in a short last block and 0 at the
            // song's end.
            size_t frames = module.read_interleaved_stereo(Rate, Rate, second.data());
            if (frames == 0) break;
            // Drops what the previous second left behind a short block, which would otherwise
            // count in the levels: 22050 frames keep 44100 floats.
            second.resize(2 * frames);
            for (float s : second)
                overallPeak = std::max(overallPeak, static_cast<double>(std::fabs(s)));
            PrintSecond(index, second);
            sf_writef_float(wav.get(), second.data(), static_cast<sf_count_t>(frames));
            // The next read may fill Rate frames through the bare pointer, so the full size must
            // be back first.
            second.resize(2 * Rate);
        }
        std::printf("peak %.3f\n", overallPeak);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "render-module: %s: %s\n", argv[1], error.what());
        return 1;
    }
    return 0;
}
