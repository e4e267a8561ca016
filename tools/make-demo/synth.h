// The demo tune's instruments, synthesised from sines and noise with envelopes: each
// function returns samples in -1..1 at the given rate, loop points where they loop.
#pragma once

#include <cstddef>
#include <vector>

namespace synth {

struct Sound {
    std::vector<float> samples;
    bool loop = false;
    size_t loopStart = 0;
    size_t loopLength = 0;
};

// A sine whose pitch falls from about 170 Hz to 45 Hz, with a short click on top.
Sound Kick(double rate);
// Three quick noise bursts and a band-passed noise tail over a short 190 Hz body.
Sound Clap(double rate);
// High-passed noise decaying with the time constant decaySeconds.
Sound HiHat(double rate, double decaySeconds);
// A saw-like tone of period samples whose low-pass cutoff falls after the attack;
// loops its last period. Band-limited to maxHarmonic.
Sound PluckedSaw(double rate, int period, int maxHarmonic, double attackSeconds);
// A square-and-saw mix of period samples with a softly closing filter; loops its last period.
Sound Lead(double rate, int period, int maxHarmonic);
// Three detuned saws (cycles - 1, cycles and cycles + 1 periods of period samples over
// one loop), so the whole sample is one seamless loop that beats gently.
Sound ChorusPad(int period, int cycles, int maxHarmonic);

// 16-bit sample values of a sound, scaled by gain and clamped; rounded to 8-bit
// steps when eightBit is set.
std::vector<short> ToPcm(const std::vector<float>& samples, double gain, bool eightBit);

}  // namespace synth
