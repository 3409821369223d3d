// Mixing of the window's audio device: overlapping plays, loops, mixer levels in dB, and the
// SDL device on SDL's dummy output (no sound card needed).
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>

#include "window/sdl_audio_device.h"
#include "window/voice_mixer.h"

using Engine::AudioClip;
using Engine::AudioMixer;
using Engine::AudioPlayRequest;
using Window::VoiceMixer;

namespace {

constexpr int kRate = 48000;

std::shared_ptr<const AudioClip> Constant(float value, std::size_t samples, int rate = kRate) {
    auto c = std::make_shared<AudioClip>();
    c->name = "constant";
    c->sampleRate = rate;
    c->samples.assign(samples, value);
    c->lengthSeconds = static_cast<double>(samples) / rate;
    return c;
}

class VoiceMixerTest : public ::testing::Test {
protected:
    AudioMixer levels;
    VoiceMixer mixer{kRate, 2};
    std::vector<float> out;
    // Mixes `frames` frames and returns the left channel of frame `at`.
    float MixAt(std::size_t frames, std::size_t at) {
        out.assign(frames * 2, 99.0f);
        mixer.Mix(out.data(), frames);
        EXPECT_EQ(out[at * 2], out[at * 2 + 1]) << "a mono clip sounds the same on both channels";
        return out[at * 2];
    }
};

TEST_F(VoiceMixerTest, OneShotsOverlapAndEndWithTheirClip) {
    auto clip = Constant(0.25f, 100);
    auto a = mixer.Play({clip, 1.0f, nullptr, false, true});
    auto b = mixer.Play({clip, 1.0f, nullptr, false, true});
    ASSERT_NE(a, b);
    EXPECT_FLOAT_EQ(MixAt(150, 10), 0.5f);
    EXPECT_FLOAT_EQ(out[120 * 2], 0.0f) << "silence after the clip ends";
    EXPECT_FALSE(mixer.IsPlaying(a));
    EXPECT_FALSE(mixer.IsPlaying(b));
    EXPECT_FLOAT_EQ(MixAt(10, 0), 0.0f);
}

TEST_F(VoiceMixerTest, LoopsRepeatUntilStopped) {
    auto id = mixer.Play({Constant(0.25f, 100), 1.0f, nullptr, true, false});
    EXPECT_FLOAT_EQ(MixAt(1000, 999), 0.25f);
    EXPECT_TRUE(mixer.IsPlaying(id));
    mixer.Stop(id);
    EXPECT_FALSE(mixer.IsPlaying(id));
    EXPECT_FLOAT_EQ(MixAt(10, 5), 0.0f);
}

TEST_F(VoiceMixerTest, LevelsFollowTheMixerGroupsInDecibels) {
    auto sfx = levels.FindGroup("SFX");
    ASSERT_TRUE(sfx);
    ASSERT_TRUE(levels.SetFloat("SFX", -6.0206f));  // half
    mixer.Play({Constant(0.5f, 10000), 0.5f, sfx, false, false});
    EXPECT_NEAR(MixAt(10, 0), 0.125f, 1e-4f);
    // A change of "Master" reaches a sound that is already playing at the next update.
    ASSERT_TRUE(levels.SetFloat("Master", -6.0206f));
    EXPECT_NEAR(MixAt(10, 0), 0.125f, 1e-4f);
    mixer.Update(0.01);
    EXPECT_NEAR(MixAt(10, 0), 0.0625f, 1e-4f);
    ASSERT_TRUE(levels.SetFloat("SFX", -80.0f));
    mixer.Update(0.01);
    EXPECT_NEAR(MixAt(10, 0), 0.0f, 1e-4f);
}

TEST_F(VoiceMixerTest, ResamplesClipsToTheOutputRate) {
    auto id = mixer.Play({Constant(0.25f, 100, kRate / 2), 1.0f, nullptr, false, false});
    EXPECT_FLOAT_EQ(MixAt(300, 180), 0.25f) << "a half-rate clip lasts twice as many frames";
    EXPECT_FLOAT_EQ(out[250 * 2], 0.0f);
    EXPECT_FALSE(mixer.IsPlaying(id));
    // Between two samples of a slower clip the output lies on the line between them.
    auto ramp = std::make_shared<AudioClip>();
    ramp->sampleRate = kRate / 2;
    for (int i = 0; i < 8; ++i) ramp->samples.push_back(0.1f * static_cast<float>(i));
    mixer.Play({ramp, 1.0f, nullptr, false, false});
    MixAt(16, 0);
    for (int f = 0; f < 14; ++f) EXPECT_NEAR(out[f * 2], 0.05f * static_cast<float>(f), 1e-6f) << f;
}

// As many loud sounds as can sound together, each near full scale on its own: the sum is
// limited, never clipped, and stays loud.
TEST_F(VoiceMixerTest, ManyLoudSoundsAtOnceNeverReachFullScale) {
    for (std::size_t i = 0; i < VoiceMixer::kMaxVoices; ++i) {
        const double hz = 60.0 + 37.0 * static_cast<double>(i);
        mixer.Play({AudioClip::Tone("loud", 0.5, hz, 0.95f, kRate), 1.0f, nullptr, false, true});
    }
    float loudest = 0;
    for (int buffer = 0; buffer < 30; ++buffer) {
        MixAt(1024, 0);
        for (float x : out) {
            ASSERT_LT(std::abs(x), 1.0f) << "buffer " << buffer;
            loudest = std::max(loudest, std::abs(x));
        }
    }
    EXPECT_GT(loudest, 0.9f) << "limited to just below full scale, not muted";
}

// Eight copies of one loud tone sum to four times full scale: the limiter turns it down to a
// clean tone at its ceiling (a clipper would flatten its tops). Once it is over, a quiet
// sound is back at its own level (one alone is never touched: see the cases above).
TEST_F(VoiceMixerTest, TheLimitKeepsTheWaveAndLetsGoAfterwards) {
    constexpr double kHz = 440;
    auto tone = AudioClip::Tone("loud", 0.25, kHz, 0.5f, kRate);
    for (int i = 0; i < 8; ++i) mixer.Play({tone, 1.0f, nullptr, false, true});
    MixAt(4800, 0);
    float worst = 0;
    for (int f = 480; f < 4800; ++f) {  // from the tenth of the first second on
        const float clean = VoiceMixer::kCeiling *
                            static_cast<float>(std::sin(2 * std::numbers::pi * kHz * f / kRate));
        worst = std::max(worst, std::abs(out[f * 2] - clean));
    }
    EXPECT_LT(worst, 0.03f) << "the limited sum follows the tone";
    MixAt(kRate, 0);  // the rest of the tones, then silence
    mixer.Play({Constant(0.25f, kRate), 1.0f, nullptr, false, true});
    EXPECT_NEAR(MixAt(kRate / 2, kRate / 2 - 1), 0.25f, 0.0025f);
}

TEST_F(VoiceMixerTest, ClipsWithoutSamplesPlayForTheirLength) {
    auto id = mixer.Play({AudioClip::Silent("named only", 0.5), 1.0f, nullptr, false, false});
    mixer.Update(0.3);
    EXPECT_TRUE(mixer.IsPlaying(id));
    mixer.Update(0.3);
    EXPECT_FALSE(mixer.IsPlaying(id));
    EXPECT_EQ(mixer.Play({nullptr, 1.0f, nullptr, false, false}), 0u);
}

TEST_F(VoiceMixerTest, TooManyVoicesEndTheOldestOneShot) {
    auto loop = mixer.Play({Constant(0.01f, 100), 1.0f, nullptr, true, false});
    auto first = mixer.Play({Constant(0.01f, 100), 1.0f, nullptr, false, true});
    for (std::size_t i = 0; i < VoiceMixer::kMaxVoices; ++i)
        mixer.Play({Constant(0.01f, 100), 1.0f, nullptr, false, true});
    EXPECT_EQ(mixer.ActiveCount(), VoiceMixer::kMaxVoices);
    EXPECT_TRUE(mixer.IsPlaying(loop));
    EXPECT_FALSE(mixer.IsPlaying(first));
}

TEST(SdlAudioDevice, PlaysOnTheDummyOutputUntilTheClipEnds) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string error;
    auto device = Window::SdlAudioDevice::Open(error);
    ASSERT_TRUE(device) << error;
    EXPECT_GT(device->sampleRate(), 0);
    auto tone = AudioClip::Tone("beep", 0.05, 440);
    auto once = device->Play({tone, 1.0f, nullptr, false, true});
    auto loop = device->Play({tone, 1.0f, nullptr, true, false});
    EXPECT_TRUE(device->IsPlaying(once));
    // The output thread consumes the clip; allow a generous bound on a busy machine.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (device->IsPlaying(once) && std::chrono::steady_clock::now() < deadline) {
        device->Update(0.01);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(device->IsPlaying(once));
    EXPECT_TRUE(device->IsPlaying(loop));
    device->Stop(loop);
    EXPECT_FALSE(device->IsPlaying(loop));
    device.reset();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the device gives SDL's audio back";
    unsetenv("SDL_AUDIODRIVER");
}

// On SDL's disk output the device writes what it mixes to a file: the clip comes out as
// 32-bit float stereo at the device's rate, sample for sample.
TEST(SdlAudioDevice, WritesTheMixedClipToTheOutput) {
    const std::string file = std::string(KV_ARTIFACTS_DIR) + "/disk_audio.raw";
    std::filesystem::create_directories(KV_ARTIFACTS_DIR);
    std::filesystem::remove(file);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0) << SDL_GetError();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    std::string error;
    auto device = Window::SdlAudioDevice::Open(error);
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    ASSERT_TRUE(device) << error;
    ASSERT_EQ(device->sampleRate(), kRate);
    constexpr std::size_t kFrames = 4800;
    auto id = device->Play({Constant(0.25f, kFrames), 1.0f, nullptr, false, true});
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (device->IsPlaying(id) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(device->IsPlaying(id));
    device.reset();  // closes the file
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_NE(SDL_WasInit(SDL_INIT_TIMER), 0u) << "closing the device leaves the rest of SDL";
    SDL_QuitSubSystem(SDL_INIT_TIMER);
    std::ifstream in(file, std::ios::binary);
    std::vector<float> samples;
    for (float x; in.read(reinterpret_cast<char*>(&x), sizeof x);) samples.push_back(x);
    std::size_t clip = 0, other = 0;
    for (float x : samples) {
        if (x == 0.25f)
            ++clip;
        else if (x != 0.0f)
            ++other;
    }
    EXPECT_EQ(clip, kFrames * 2) << "every frame of the clip, on both channels";
    EXPECT_EQ(other, 0u) << "silence around it";
}

// Without a usable output the device says why and gives SDL's audio back, leaving the rest of
// SDL (here its timer) running: the game plays on, silent.
TEST(SdlAudioDevice, NoOutputReportsAndLeavesTheRestOfSdlAlone) {
    struct Case {
        const char* driver;
        const char* file;
        const char* why;  // part of the error: SDL's own reason
    };
    for (const Case& c : {Case{"no-such-driver", "", "no-such-driver"},
                          Case{"disk", "/nonexistent/dir/out.raw", "/nonexistent/dir/out.raw"}}) {
        SCOPED_TRACE(c.driver);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_TIMER), 0) << SDL_GetError();
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        setenv("SDL_DISKAUDIOFILE", c.file, 1);
        std::string error;
        auto device = Window::SdlAudioDevice::Open(error);
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        EXPECT_FALSE(device);
        EXPECT_EQ(error.rfind("no audio output: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
        EXPECT_NE(SDL_WasInit(SDL_INIT_TIMER), 0u);
        SDL_QuitSubSystem(SDL_INIT_TIMER);
    }
}

}  // namespace
