/*
 * Builds short clips with Synthesize and measures their samples. Pitch is read from the count of
 * sign changes, loudness from RMS over parts of the clip, and noise from exact comparison of whole
 * sample vectors. Tone supplies a held half-second clip that the pitch and envelope tests vary, so
 * a case differs from it in few parameters. The last test takes default parameters, breaks one
 * field at a time and expects std::invalid_argument.
 */
#include "engine/audio/synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Engine::Synthesize;
using Engine::SynthParams;
using Engine::Waveform;

namespace {

using Samples = std::vector<float>;

// Sign changes in [from, to) of the clip, given as fractions of its length.
int Crossings(const Samples& s, double from, double to) {
    const auto a = static_cast<std::size_t>(from * static_cast<double>(s.size()));
    const auto b = static_cast<std::size_t>(to * static_cast<double>(s.size()));
    int n = 0;
    // Starts at a + 1 so that s[i - 1] stays inside the range. Zero counts as positive, so a step
    // from 0 to 0.3 is no crossing.
    for (std::size_t i = a + 1; i < b; ++i)
        if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
    return n;
}

// Root mean square over a range given in fractions, as for Crossings. The range must hold at least
// one sample, since an empty one divides zero by zero.
double Rms(const Samples& s, double from, double to) {
    const auto a = static_cast<std::size_t>(from * static_cast<double>(s.size()));
    const auto b = static_cast<std::size_t>(to * static_cast<double>(s.size()));
    double sum = 0;
    for (std::size_t i = a; i < b; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(b - a));
}

SynthParams Tone(double startHz, double endHz) {
    SynthParams p;
    p.seconds = 0.5;
    p.sampleRate = 22050;
    p.startHz = startHz;
    p.endHz = endHz;
    p.decaySeconds = 0;  // held: only the pitch changes
    return p;
}

TEST(SynthTest, PitchStartsAndEndsWhereTheSweepSays) {
    // Two sign changes per cycle: a fifth of 0.5 s (0.1 s) at f Hz holds about 0.2 f of them.
    // An exponential sweep spends its first fifth near startHz and its last near endHz.
    struct Case {
        const char* name;
        double startHz, endHz;
        // In the falling case the middle of the first fifth lies a tenth of the way along, where
        // the pitch is 2000 * 0.1^0.1, about 1589 Hz; the middle of the last fifth gives about 252
        // Hz.
        double firstHz, lastHz;  // mean pitch over the first and the last fifth
    } cases[] = {
        {"steady", 440, 440, 440, 440},
        {"falling shot", 2000, 200, 2000 * std::pow(0.1, 0.1), 200 * std::pow(10.0, 0.1)},
        {"rising chime", 200, 2000, 200 * std::pow(10.0, 0.1), 2000 * std::pow(0.1, 0.1)},
    };
    for (const Case& c : cases) {
        const auto clip = Synthesize(c.name, Tone(c.startHz, c.endHz));
        // 1589 Hz gives about 318 expected crossings with a tolerance of about 34. The fixed 2
        // allows for cycles cut at the edges, which weighs most when few crossings are expected.
        EXPECT_NEAR(Crossings(clip->samples, 0.0, 0.2), 0.2 * c.firstHz, 0.2 * c.firstHz * 0.1 + 2)
            << c.name;
        EXPECT_NEAR(Crossings(clip->samples, 0.8, 1.0), 0.2 * c.lastHz, 0.2 * c.lastHz * 0.1 + 2)
            << c.name;
    }
}

TEST(SynthTest, EnvelopeRisesFallsAndEndsSilentAtTheAmplitudeAsked) {
    struct Case {
        const char* name;
        double attack, decay;
        // A linear 0.1 s rise inside the first 0.125 s would give a ratio of about 1.46, between
        // the bounds of the slow attack case.
        double tailOverHead;  // RMS of the last quarter over the first quarter, at most
        double tailAtLeast;
    } cases[] = {
        {"held", 0.0, 0.0, 1.05, 0.95},
        {"falling burst", 0.001, 0.05, 0.01, 0.0},
        {"slow attack", 0.1, 0.0, 1.6, 1.2},  // the first quarter is still rising
    };
    for (const Case& c : cases) {
        SynthParams p = Tone(300, 300);
        p.attackSeconds = c.attack;
        p.decaySeconds = c.decay;
        p.amplitude = 0.8f;
        const auto clip = Synthesize(c.name, p);
        const Samples& s = clip->samples;
        // 0.5 s at 22050 Hz is 11025 samples. A wrong size ends the test here, before front() and
        // back() are used.
        ASSERT_EQ(s.size(), 11025u) << c.name;
        EXPECT_EQ(clip->sampleRate, 22050);
        EXPECT_DOUBLE_EQ(clip->lengthSeconds, 0.5);
        EXPECT_EQ(clip->name, c.name);

        float peak = 0;
        for (float v : s) {
            ASSERT_TRUE(std::isfinite(v)) << c.name;
            peak = std::max(peak, std::abs(v));
        }
        EXPECT_NEAR(peak, 0.8f, 1e-6) << c.name << ": normalised to the amplitude";
        const double ratio = Rms(s, 0.75, 1.0) / Rms(s, 0.0, 0.25);
        EXPECT_LE(ratio, c.tailOverHead) << c.name;
        EXPECT_GE(ratio, c.tailAtLeast) << c.name;
        EXPECT_LT(std::abs(s.back()), 0.01f) << c.name << ": ends on a fade, not a click";
        if (c.attack > 0) {
            EXPECT_LT(std::abs(s.front()), 0.01f) << c.name << ": starts silent";
        }
    }
}

TEST(SynthTest, NoiseIsSeededAndTheLowPassDarkensIt) {
    SynthParams hiss;
    hiss.seconds = 0.3;
    hiss.noise = 1;
    hiss.decaySeconds = 0;
    const auto a = Synthesize("a", hiss);
    // The two clips have different names, so this also shows that the name does not feed the
    // noise.
    EXPECT_EQ(a->samples, Synthesize("again", hiss)->samples) << "same parameters, same sound";
    SynthParams other = hiss;
    other.seed = hiss.seed + 1;
    EXPECT_NE(a->samples, Synthesize("b", other)->samples) << "the seed picks the noise";

    SynthParams tone = Tone(440, 440);
    SynthParams toneOtherSeed = tone;
    toneOtherSeed.seed = 99;
    EXPECT_EQ(Synthesize("t", tone)->samples, Synthesize("t", toneOtherSeed)->samples)
        << "without noise the seed changes nothing";

    // White noise changes sign about every other sample; a 300 Hz low-pass (one pole, so a
    // gentle slope) takes well over half of those changes away.
    SynthParams dark = hiss;
    dark.cutoffStartHz = dark.cutoffEndHz = 300;
    const int bright = Crossings(a->samples, 0, 1);
    const int dull = Crossings(Synthesize("dark", dark)->samples, 0, 1);
    EXPECT_GT(bright, static_cast<int>(a->samples.size()) / 3);
    EXPECT_LT(dull, bright / 2);
}

TEST(SynthTest, ParametersOutsideTheirRangesAreRefused) {
    struct Case {
        const char* name;
        // A captureless lambda converts to this plain function pointer. NaN has its own case
        // because every ordered comparison with it is false, so a check such as value < 0 would
        // let it pass.
        void (*spoil)(SynthParams&);
    } cases[] = {
        {"zero length", [](SynthParams& p) { p.seconds = 0; }},
        {"negative length", [](SynthParams& p) { p.seconds = -1; }},
        {"endless length", [](SynthParams& p) { p.seconds = Engine::kMaxSynthSeconds * 2; }},
        {"no sample rate", [](SynthParams& p) { p.sampleRate = 0; }},
        {"zero pitch", [](SynthParams& p) { p.startHz = 0; }},
        {"negative end pitch", [](SynthParams& p) { p.endHz = -5; }},
        {"noise above one", [](SynthParams& p) { p.noise = 1.5f; }},
        {"one cutoff only", [](SynthParams& p) { p.cutoffStartHz = 1000; }},
        {"negative attack", [](SynthParams& p) { p.attackSeconds = -0.1; }},
        {"decay not a number", [](SynthParams& p) { p.decaySeconds = std::nan(""); }},
        {"silent amplitude", [](SynthParams& p) { p.amplitude = 0; }},
        {"clipping amplitude", [](SynthParams& p) { p.amplitude = 1.5f; }},
    };
    for (const Case& c : cases) {
        SynthParams p;
        c.spoil(p);
        EXPECT_THROW(Synthesize("bad", p), std::invalid_argument) << c.name;
    }
    // Shows that the defaults are valid, so each throw above comes from the one field that was
    // changed.
    EXPECT_NO_THROW(Synthesize("good", SynthParams{}));
}

}  // namespace
