/*
 * Renders drum and tone sounds as float buffers and converts them to PCM. The drums shape filtered
 * noise and sines with exponential envelopes, then fade the tail and normalise. The pitched tones
 * add up sine harmonics, normalise, and loop either their last period or the whole buffer.
 * Functions that use random numbers draw from one shared generator and reseed it first, so their
 * output does not depend on the order of calls.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "utils/random.h"

namespace synth {
namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;

// A second-order (RBJ cookbook) filter section.
class Biquad {
public:
    // The frequency must stay below half the rate; above it sin(w) turns negative, and so does
    // alpha, which makes the feedback unstable.
    static Biquad HighPass(double rate, double frequency, double q) {
        return Make(rate, frequency, q, true);
    }
    static Biquad BandPass(double rate, double frequency, double q) {
        Biquad f;
        double w = TwoPi * frequency / rate, alpha = std::sin(w) / (2.0 * q);
        double a0 = 1.0 + alpha;
        // Dividing by a0 lets Run skip that factor. With b0 = -b2 and b1 = 0 the gain is zero at 0
        // Hz and at half the rate, and 1 at the centre frequency.
        f.b0_ = alpha / a0;
        f.b1_ = 0.0;
        f.b2_ = -alpha / a0;
        f.a1_ = -2.0 * std::cos(w) / a0;
        f.a2_ = (1.0 - alpha) / a0;
        return f;
    }
    // Keeps the last two inputs and outputs, so a filter serves one signal and must see its frames
    // in order, one call per frame.
    double Run(double x) {
        double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    static Biquad Make(double rate, double frequency, double q, bool high) {
        Biquad f;
        double w = TwoPi * frequency / rate, alpha = std::sin(w) / (2.0 * q), c = std::cos(w);
        double a0 = 1.0 + alpha;
        // For the high-pass the b terms are edge, -2 edge and edge; they sum to zero, which
        // removes any constant offset.
        double edge = high ? (1.0 + c) / 2.0 : (1.0 - c) / 2.0;
        f.b0_ = edge / a0;
        f.b1_ = (high ? -2.0 * edge : 2.0 * edge) / a0;
        f.b2_ = edge / a0;
        f.a1_ = -2.0 * c / a0;
        f.a2_ = (1.0 - alpha) / a0;
        return f;
    }
    // The defaults pass the input through unchanged until the coefficients are set, and the zero
    // history starts the filter from silence.
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

double Noise() { return 2.0 * RandomReal() - 1.0; }

// Rounds down: 0.42 s at 16744.05 frames per second is 7032.5, giving 7032 frames.
size_t Frames(double rate, double seconds) { return static_cast<size_t>(rate * seconds); }

// Brings the last few milliseconds down to zero so a one-shot ends without a click.
void FadeOutTail(std::vector<float>& samples, double rate) {
    // The minimum keeps the index below inside a sound shorter than the fade.
    size_t fade = std::min(samples.size(), Frames(rate, 0.004));
    for (size_t i = 0; i < fade; ++i) {
        // Counts back from the end: the last frame is multiplied by 0, the one before by 1/fade,
        // and so on up to nearly 1.
        samples[samples.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    }
}

// Scales the sound so its largest magnitude is 1.
void Normalise(std::vector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    // A silent or empty sound is left as it is, which avoids dividing by zero.
    if (peak > 0.0f) {
        for (float& s : samples) s /= peak;
    }
}

// A fourth-order low-pass response at harmonic k for the cutoff harmonic kc.
double LowPass(double k, double kc) { return 1.0 / std::sqrt(1.0 + std::pow(k / kc, 4.0)); }

// One frame of a band-limited periodic tone: harmonic k of a period-sample cycle with
// amplitude amplitude(k); starting phases are zero, so frame n and n + period are equal.
template <typename Amplitude>
double Harmonics(size_t n, int period, int maxHarmonic, Amplitude amplitude) {
    double sum = 0.0;
    for (int k = 1; k <= maxHarmonic; ++k) {
        // Taking n modulo period before the multiplication gives frames one period apart exactly
        // the same phase, with no rounding drift. Harmonics should stay below period / 2, or they
        // fold back as false lower tones.
        double phase = TwoPi * static_cast<double>(k) * static_cast<double>(n % period) / period;
        sum += amplitude(k) * std::sin(phase);
    }
    return sum;
}

// Ends a tone on a whole number of periods and loops its last one.
Sound LoopLastPeriod(std::vector<float> samples, int period) {
    // Integer division drops the unfinished period: 3412 frames at period 64 become 53 * 64 =
    // 3392, with the loop starting at 3328. The input needs at least one full period, or whole -
    // period wraps around; callers ensure this by adding period to their length.
    size_t whole = samples.size() / period * period;
    samples.resize(whole);
    Sound sound;
    sound.samples = std::move(samples);
    sound.loop = true;
    sound.loopStart = whole - period;
    sound.loopLength = period;
    return sound;
}

}  // namespace

Sound Kick(double rate) {
    Randomize(0x6b69636b);
    Sound sound;
    sound.samples.resize(Frames(rate, 0.42));
    double phase = 0.0;
    Biquad clickTone = Biquad::BandPass(rate, 3000.0, 0.8);
    for (size_t n = 0; n < sound.samples.size(); ++n) {
        double t = static_cast<double>(n) / rate;
        double frequency = 45.0 + 125.0 * std::exp(-t / 0.035);
        // The phase is summed frame by frame because the frequency changes; sin(TwoPi * frequency
        // * t) would bend the pitch wrongly.
        phase += TwoPi * frequency / rate;
        // The first envelope starts the body at zero for a clean onset, the second lets it die
        // away.
        double body = std::sin(phase) * (1.0 - std::exp(-t / 0.0015)) * std::exp(-t / 0.07);
        double click = clickTone.Run(Noise()) * std::exp(-t / 0.004) * 0.5;
        // A soft saturation fattens the body the way an analogue drum machine does.
        sound.samples[n] = static_cast<float>(std::tanh(2.5 * body) / std::tanh(2.5) + click);
    }
    FadeOutTail(sound.samples, rate);
    // Body and click together can exceed 1, so the scaling comes last.
    Normalise(sound.samples);
    return sound;
}

Sound Clap(double rate) {
    Randomize(0x636c6170);
    Sound sound;
    sound.samples.resize(Frames(rate, 0.30));
    Biquad band = Biquad::BandPass(rate, 1300.0, 0.9);
    Biquad air = Biquad::HighPass(rate, 5000.0, 0.7);
    for (size_t n = 0; n < sound.samples.size(); ++n) {
        double t = static_cast<double>(n) / rate;
        // Three hands a few milliseconds apart, then the room.
        double bursts = 0.0;
        // The 10 ms windows do not overlap, so assigning is enough. At t = 0.012 the second one
        // applies and gives exp(-0.002 / 0.003), about 0.51.
        for (double start : {0.0, 0.010, 0.020}) {
            if (t >= start && t < start + 0.010) bursts = std::exp(-(t - start) / 0.003);
        }
        double tail = t >= 0.030 ? std::exp(-(t - 0.030) / 0.075) : 0.0;
        double noise = Noise();
        // The filters run on every frame and the envelopes are applied afterwards, so the filter
        // history stays continuous between bursts.
        double hands = band.Run(noise) * (bursts + 0.8 * tail);
        double sizzle = air.Run(noise) * 0.25 * std::exp(-t / 0.06);
        double body = 0.35 * std::sin(TwoPi * 190.0 * t) * std::exp(-t / 0.04);
        sound.samples[n] = static_cast<float>(hands * 2.5 + sizzle + body);
    }
    FadeOutTail(sound.samples, rate);
    Normalise(sound.samples);
    return sound;
}

Sound HiHat(double rate, double decaySeconds) {
    // Adding the decay in whole milliseconds gives hats of 25 and 60 ms different noise; decays
    // within the same millisecond share a seed.
    Randomize(0x68617400 + static_cast<uint64_t>(decaySeconds * 1000.0));
    Sound sound;
    // After five time constants the envelope is down to exp(-5), about 0.7 %, so little is cut
    // off.
    sound.samples.resize(Frames(rate, decaySeconds * 5.0));
    // Two sections in series double the slope below the cutoff. Each needs its own history, hence
    // two objects.
    Biquad first = Biquad::HighPass(rate, 7000.0, 0.7);
    Biquad second = Biquad::HighPass(rate, 7000.0, 0.7);
    for (size_t n = 0; n < sound.samples.size(); ++n) {
        double t = static_cast<double>(n) / rate;
        double envelope = (1.0 - std::exp(-t / 0.0005)) * std::exp(-t / decaySeconds);
        sound.samples[n] = static_cast<float>(second.Run(first.Run(Noise())) * envelope);
    }
    FadeOutTail(sound.samples, rate);
    Normalise(sound.samples);
    return sound;
}

Sound PluckedSaw(double rate, int period, int maxHarmonic, double attackSeconds) {
    // Three time constants let the cutoff fall from 17.5 to about 4.2 harmonics, so the tone has
    // nearly settled where the loop begins.
    std::vector<float> samples(Frames(rate, attackSeconds * 3.0) + period);
    for (size_t n = 0; n < samples.size(); ++n) {
        double t = static_cast<double>(n) / rate;
        double cutoff = 3.5 + 14.0 * std::exp(-t / attackSeconds);
        // A sub sine under the saw keeps the fundamental strong once the filter closes.
        auto amplitude = [&](int k) { return (k == 1 ? 1.6 : 1.0 / k) * LowPass(k, cutoff); };
        samples[n] = static_cast<float>(Harmonics(n, period, maxHarmonic, amplitude));
    }
    Normalise(samples);
    return LoopLastPeriod(std::move(samples), period);
}

Sound Lead(double rate, int period, int maxHarmonic) {
    std::vector<float> samples(Frames(rate, 0.10) + period);
    for (size_t n = 0; n < samples.size(); ++n) {
        double t = static_cast<double>(n) / rate;
        double cutoff = 5.0 + 5.0 * std::exp(-t / 0.08);
        auto amplitude = [&](int k) {
            // Odd harmonics get 0.6 / k + 0.4 / k, even ones just 0.4 / k: 1.0, 0.2 and 0.33 for
            // the first three, before the filter.
            double square = k % 2 == 1 ? 1.0 / k : 0.0;
            return (0.6 * square + 0.4 / k) * LowPass(k, cutoff);
        };
        samples[n] = static_cast<float>(Harmonics(n, period, maxHarmonic, amplitude));
    }
    Normalise(samples);
    return LoopLastPeriod(std::move(samples), period);
}

Sound ChorusPad(int period, int cycles, int maxHarmonic) {
    Randomize(0x70616400);
    size_t length = static_cast<size_t>(period) * cycles;
    // Each voice runs a whole number of cycles over the loop, so it repeats seamlessly;
    // random harmonic phases keep the three saws from lining up into one sharp edge.
    const int voiceCycles[3] = {cycles - 1, cycles, cycles + 1};
    // Each voice owns maxHarmonic + 1 slots so that k indexes directly and slot 0 goes unused.
    // With 18 harmonics, voice 1 finds harmonic 3 at 19 + 3 = 22.
    std::vector<double> phases(3 * (maxHarmonic + 1));
    for (double& phase : phases) phase = TwoPi * RandomReal();
    std::vector<float> samples(length);
    for (size_t n = 0; n < length; ++n) {
        double sum = 0.0;
        for (int v = 0; v < 3; ++v) {
            for (int k = 1; k <= maxHarmonic; ++k) {
                // At n = length this would be a whole number of turns for every harmonic, which is
                // what joins the end to the start. The cast to double comes first, so the product
                // cannot overflow an int.
                double turns = static_cast<double>(k) * voiceCycles[v] * static_cast<double>(n) /
                               static_cast<double>(length);
                sum += LowPass(k, 7.0) / k *
                       std::sin(TwoPi * turns + phases[v * (maxHarmonic + 1) + k]);
            }
        }
        samples[n] = static_cast<float>(sum);
    }
    Normalise(samples);
    Sound sound;
    sound.samples = std::move(samples);
    sound.loop = true;
    sound.loopStart = 0;
    sound.loopLength = length;
    return sound;
}

std::vector<short> ToPcm(const std::vector<float>& samples, double gain, bool eightBit) {
    std::vector<short> pcm(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        double value = std::clamp(static_cast<double>(samples[i]) * gain, -1.0, 1.0);
        // Eight-bit values are rounded to -127..127 and kept in the high byte: 0.5 gives 63.5,
        // rounded to 64 and stored as 16384. The XM writer later takes that high byte back out.
        pcm[i] = eightBit ? static_cast<short>(std::lround(value * 127.0) * 256)
                          : static_cast<short>(std::lround(value * 32767.0));
    }
    return pcm;
}

}  // namespace synth
