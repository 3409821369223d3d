/*
 * Renders a clip in one pass over its samples, once Check has rejected unusable parameters. Each
 * sample goes from the oscillator and noise mix through the optional low-pass filter to the
 * envelope, while the loop carries phase, filter state and the highest level seen. Only after the
 * loop is that peak known, so the scaling to the requested amplitude is a second pass.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace Engine {

namespace {

// SplitMix64: a small generator whose output is the same on every platform and library.
class NoiseSource {
public:
    explicit NoiseSource(std::uint32_t seed) : state_(seed) {}
    // Uniform in [-1, 1).
    float Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The top 24 bits give 0 to 16777215; dividing by 2^23 and subtracting 1 lands on steps
        // that a float holds exactly, so rounding cannot produce 1.
        return static_cast<float>(static_cast<double>(z >> 40) / 8388608.0 - 1.0);
    }

private:
    std::uint64_t state_;
};

double Oscillator(Waveform wave, double phase) {  // phase in [0, 1)
    switch (wave) {
        case Waveform::Sine:
            return std::sin(2.0 * std::numbers::pi * phase);
        case Waveform::Triangle:
            // Starts at its crest: phase 0 gives 1, 0.25 gives 0, 0.5 gives -1.
            return 4.0 * std::abs(phase - 0.5) - 1.0;
        case Waveform::Square:
            return phase < 0.5 ? 1.0 : -1.0;
        case Waveform::Saw:
            return 2.0 * phase - 1.0;
    }
    return 0.0;
}

// start * (end/start)^(t/length): a sweep that moves by equal musical steps per second.
double Sweep(double start, double end, double fraction) {
    // Halfway from 400 to 100 this gives 200. Both ends must be positive, which Check ensures.
    return start * std::pow(end / start, fraction);
}

bool Positive(double v) {
    return std::isfinite(v) && v > 0;
}

void Check(const SynthParams& p) {
    auto fail = [](const char* what) {
        throw std::invalid_argument(std::string("Synthesize: ") + what);
    };
    if (!Positive(p.seconds) || p.seconds > kMaxSynthSeconds) fail("length out of range");
    if (p.sampleRate < 1000 || p.sampleRate > 192000) fail("sample rate out of range");
    if (!Positive(p.startHz) || !Positive(p.endHz)) fail("pitch must be positive");
    // Written as a negated range test so that NaN fails too.
    if (!(p.noise >= 0 && p.noise <= 1)) fail("noise share must lie in [0, 1]");
    const bool filtered = p.cutoffStartHz != 0 || p.cutoffEndHz != 0;
    if (filtered && (!Positive(p.cutoffStartHz) || !Positive(p.cutoffEndHz)))
        fail("cutoffs must both be positive, or both 0");
    if (!(p.attackSeconds >= 0 && std::isfinite(p.attackSeconds))) fail("bad attack");
    if (!(p.decaySeconds >= 0 && std::isfinite(p.decaySeconds))) fail("bad decay");
    if (!(p.amplitude > 0 && p.amplitude <= 1)) fail("amplitude must lie in (0, 1]");
}

}  // namespace

std::shared_ptr<const AudioClip> Synthesize(std::string name, const SynthParams& p) {
    Check(p);
    const double rate = p.sampleRate;
    const auto count = std::max<std::size_t>(1, static_cast<std::size_t>(p.seconds * rate));
    const bool filtered = p.cutoffStartHz > 0;
    // The fade lasts 5 ms, but at most a quarter of the clip: 110.25 samples at 22050 Hz.
    const double fadeSamples = std::min(0.005 * rate, static_cast<double>(count) / 4.0);

    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->sampleRate = p.sampleRate;
    clip->samples.resize(count);

    NoiseSource noise(p.seed);
    double phase = 0;
    double lowPass = 0;
    float peak = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double fraction = static_cast<double>(i) / static_cast<double>(count);

        double x = (1.0 - p.noise) * Oscillator(p.wave, phase) + p.noise * noise.Next();
        // Adding up increments keeps the wave continuous while the pitch moves.
        phase += Sweep(p.startHz, p.endHz, fraction) / rate;
        phase -= std::floor(phase);

        if (filtered) {
            const double cutoff = Sweep(p.cutoffStartHz, p.cutoffEndHz, fraction);
            // The factor lies between 0 and 1, so the filter state moves towards x without
            // overshooting.
            lowPass += (1.0 - std::exp(-2.0 * std::numbers::pi * cutoff / rate)) * (x - lowPass);
            x = lowPass;
        }

        double envelope = 1.0;
        if (t < p.attackSeconds)
            envelope = t / p.attackSeconds;
        else if (p.decaySeconds > 0)
            envelope = std::exp(-(t - p.attackSeconds) / p.decaySeconds);
        const double left = static_cast<double>(count - i);
        if (left < fadeSamples) envelope *= left / fadeSamples;

        const auto s = static_cast<float>(x * envelope);
        clip->samples[i] = s;
        peak = std::max(peak, std::abs(s));
    }
    // A silent clip, such as a single sample at the start of an attack, is left alone to avoid
    // dividing by zero.
    if (peak > 0)
        for (float& s : clip->samples) s = std::clamp(s * (p.amplitude / peak), -1.0f, 1.0f);
    clip->lengthSeconds = static_cast<double>(count) / rate;
    return clip;
}

}  // namespace Engine
