// Magnitudes of a 2048-point FFT (FFTW3, float) of mono samples under a Hann window,
// scaled so that a full-scale sine centred on a bin reads 0.5.
#pragma once

#include <cstddef>

namespace bass {

constexpr size_t FftFrames = 2048;
constexpr size_t FftBins = FftFrames / 2;

// samples: FftFrames values, oldest first; magnitudes: FftBins values, bin k being
// k/FftFrames of the sample rate. Safe to call from any thread.
void Spectrum2048(const float* samples, float* magnitudes);

}  // namespace bass
