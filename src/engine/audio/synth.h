// Sound effects made from a few numbers instead of recordings: an oscillator whose pitch
// sweeps exponentially from `startHz` to `endHz`, mixed with white noise, through a one-pole
// low-pass filter whose cutoff sweeps the same way, under an attack and exponential-decay
// envelope, normalised to `amplitude`. The noise comes from the parameters' own seed (never
// from the engine's random numbers), so the same parameters always give the same samples.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/mixer_device.h"

namespace Engine {

enum class Waveform { Sine, Triangle, Square, Saw };

struct SynthParams {
    double seconds = 0.1;  // length of the clip, in (0, kMaxSeconds]
    int sampleRate = 22050;
    Waveform wave = Waveform::Sine;
    double startHz = 440;  // oscillator pitch at the start and at the end of the clip; > 0
    double endHz = 440;
    float noise = 0;  // share of white noise in the source: 0 pure tone .. 1 pure noise
    // Low-pass cutoff at the start and at the end, Hz; 0 (both) leaves the source unfiltered.
    double cutoffStartHz = 0;
    double cutoffEndHz = 0;
    double attackSeconds = 0.002;  // linear rise from silence
    double decaySeconds = 0.1;     // time constant of the fall after the attack; 0: no fall
    float amplitude = 0.5f;        // peak level of the finished clip, in (0, 1]
    std::uint32_t seed = 1;        // of the noise
};

inline constexpr double kMaxSynthSeconds = 10.0;

// A mono clip named `name`. Every clip ends in a few milliseconds' fade, so it never stops on
// a click. Throws std::invalid_argument for parameters outside the ranges above.
std::shared_ptr<const AudioClip> Synthesize(std::string name, const SynthParams& params);

}  // namespace Engine
