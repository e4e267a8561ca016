#include "platform/bass/spectrum.h"

#include <fftw3.h>

#include <cmath>
#include <mutex>
#include <numbers>

namespace bass {
namespace {

// FFTW's planner is not thread safe: every plan in this process is made under this.
std::mutex plannerLock;

// One plan for the life of the process, on buffers of its own; the buffers are shared,
// so running it takes a lock too.
class Fft2048 {
public:
    Fft2048() {
        in_ = fftwf_alloc_real(FftFrames);
        out_ = fftwf_alloc_complex(FftFrames / 2 + 1);
        std::lock_guard<std::mutex> guard(plannerLock);
        plan_ = fftwf_plan_dft_r2c_1d(static_cast<int>(FftFrames), in_, out_, FFTW_ESTIMATE);
        for (size_t n = 0; n < FftFrames; ++n) {
            window_[n] = static_cast<float>(
                0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(n) / FftFrames));
        }
    }
    ~Fft2048() {
        fftwf_destroy_plan(plan_);
        fftwf_free(out_);
        fftwf_free(in_);
    }
    Fft2048(const Fft2048&) = delete;
    Fft2048& operator=(const Fft2048&) = delete;

    void Run(const float* samples, float* magnitudes) {
        std::lock_guard<std::mutex> guard(lock_);
        for (size_t n = 0; n < FftFrames; ++n) in_[n] = samples[n] * window_[n];
        fftwf_execute(plan_);
        const float scale = 2.0f / static_cast<float>(FftFrames);
        for (size_t k = 0; k < FftBins; ++k) {
            magnitudes[k] = std::hypot(out_[k][0], out_[k][1]) * scale;
        }
    }

private:
    std::mutex lock_;
    float* in_ = nullptr;
    fftwf_complex* out_ = nullptr;
    fftwf_plan plan_ = nullptr;
    float window_[FftFrames];
};

}  // namespace

void Spectrum2048(const float* samples, float* magnitudes) {
    // Built once, on the first call, even when two threads make it at the same time.
    static Fft2048 fft;
    fft.Run(samples, magnitudes);
}

}  // namespace bass
