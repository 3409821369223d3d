/*
 * Checks the path from a volume setting to a sounding clip: decibel conversion, mixer groups whose
 * gains multiply up to the master, a device that only keeps account of plays, and the clips it is
 * given. The device's time moves only when Update is called, so the tests decide to the hundredth
 * of a second which plays have ended. Play ids start at 1, with 0 meaning that nothing was
 * started, while PlayAt counts from 0. The WAV test builds its files byte by byte in a temporary
 * directory and removes it at the end.
 */
#include "engine/audio/mixer_device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/io/atomic_file.h"

using namespace Engine;

namespace {

TEST(AudioLevels, SliderConversions) {
    // The volume slider's conversions: level -> 20*log10(max(level, 0.0001)) and back.
    struct Case {
        float level;
        float dB;
    };
    const Case cases[] = {
        {0.0001f, -80.0f}, {1.0f, 0.0f}, {0.5f, -6.0206f}, {0.1f, -20.0f}, {2.0f, 6.0206f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_NEAR(LinearToDecibels(c.level), c.dB, 1e-3f);
        // The tolerance scales with the level. A fixed 1e-4 would let 0 pass for the smallest
        // level, 0.0001.
        EXPECT_NEAR(DecibelsToLinear(c.dB), c.level, 1e-4f * c.level);
    }
    // The conversion itself applies no floor, so level 0 gives minus infinity. Bounding the value
    // is left to the mixer's SetFloat, as the out-of-range test below shows.
    EXPECT_EQ(LinearToDecibels(0.0f), -std::numeric_limits<float>::infinity());
}

TEST(AudioMixerTest, DefaultGroupsAndExposedParameters) {
    AudioMixer mixer;
    const auto master = mixer.FindGroup("Master");
    const auto bgm = mixer.FindGroup("BGM");
    const auto sfx = mixer.FindGroup("SFX");
    ASSERT_TRUE(master && bgm && sfx);
    EXPECT_EQ(master->Parent(), nullptr);
    EXPECT_EQ(bgm->Parent(), master);
    EXPECT_EQ(sfx->Parent(), master);
    for (const char* name : {"Master", "BGM", "SFX"}) {
        // Starts at a value no group has, so that reading 0 proves GetFloat wrote it. 0 dB is a
        // gain of 1, which leaves the sound unchanged.
        float v = 99.0f;
        EXPECT_TRUE(mixer.GetFloat(name, v)) << name;
        EXPECT_EQ(v, 0.0f);
    }
}

TEST(AudioMixerTest, GainMultipliesAlongTheGroupChain) {
    AudioMixer mixer;
    const auto bgm = mixer.FindGroup("BGM");
    const auto sfx = mixer.FindGroup("SFX");
    ASSERT_TRUE(mixer.SetFloat("Master", LinearToDecibels(0.5f)));
    ASSERT_TRUE(mixer.SetFloat("SFX", LinearToDecibels(0.5f)));
    // A group's gain is its own times that of its parents: 0.5 for SFX times 0.5 for Master. BGM
    // has only Master's 0.5 to inherit.
    EXPECT_NEAR(sfx->LinearGain(), 0.25f, 1e-5f);
    EXPECT_NEAR(bgm->LinearGain(), 0.5f, 1e-5f) << "SFX must not touch BGM";
    EXPECT_NEAR(mixer.FindGroup("Master")->LinearGain(), 0.5f, 1e-5f);

    // A group added below SFX inherits both.
    const auto ui = mixer.AddGroup("UI", sfx, "UIVolume");
    // The parameter is set by its exposed name, UIVolume, which differs from the group's name UI.
    // -20 dB is 0.1, and 0.1 * 0.5 * 0.5 gives 0.025.
    ASSERT_TRUE(mixer.SetFloat("UIVolume", -20.0f));
    EXPECT_NEAR(ui->LinearGain(), 0.025f, 1e-5f);
    // Group names are unique across the whole mixer, not just under one parent. The next line
    // shows the same for exposed parameters: Other is a new group, but SFX is already taken as a
    // parameter name.
    EXPECT_THROW(mixer.AddGroup("UI", nullptr), std::invalid_argument);
    EXPECT_THROW(mixer.AddGroup("Other", nullptr, "SFX"), std::invalid_argument);
}

TEST(AudioMixerTest, MissingParameterAndOutOfRangeValues) {
    AudioMixer mixer;
    float out = 42.0f;
    EXPECT_FALSE(mixer.SetFloat("Music", -3.0f));
    EXPECT_FALSE(mixer.GetFloat("Music", out));
    EXPECT_EQ(out, 42.0f) << "a failed read leaves the output alone";
    EXPECT_FALSE(mixer.GetFloat("master", out)) << "names are case-sensitive";

    struct Case {
        float in;
        float stored;
    };
    // Out-of-range values are accepted and bounded, not refused. NaN has to be handled on purpose,
    // since each ordered comparison with it is false and a plain clamp may let it through. The -80
    // case must stay last, because the check after the loop reads what it left in out.
    const Case cases[] = {{-std::numeric_limits<float>::infinity(), kMinVolumeDb},  // level 0
                          {std::numeric_limits<float>::quiet_NaN(), kMinVolumeDb},  // level below 0
                          {-200.0f, kMinVolumeDb},
                          {100.0f, kMaxVolumeDb},
                          {-80.0f, -80.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        ASSERT_TRUE(mixer.SetFloat("BGM", c.in));
        ASSERT_TRUE(mixer.GetFloat("BGM", out));
        EXPECT_EQ(out, c.stored);
        EXPECT_TRUE(std::isfinite(mixer.FindGroup("BGM")->LinearGain()));
    }
    // -80 dB reads back as the slider's bottom, 0.0001.
    EXPECT_NEAR(DecibelsToLinear(out), 0.0001f, 1e-9f);
}

TEST(NullAudioDeviceTest, OverlappingOneShotsLoopsAndStops) {
    AudioMixer mixer;
    ASSERT_TRUE(mixer.SetFloat("SFX", LinearToDecibels(0.5f)));
    NullAudioDevice device;
    const auto explosion = AudioClip::Silent("Explosion", 1.0);
    const auto music = AudioClip::Silent("Theme", 30.0);

    // The fields are clip, volume, group, loop and one-shot, in that order.
    const AudioPlayId a = device.Play({explosion, 0.8f, mixer.FindGroup("SFX"), false, true});
    // Staggers the two explosions by 0.1 s, so that one later Update can end the first and leave
    // the second sounding.
    device.Update(0.1);
    const AudioPlayId b = device.Play({explosion, 0.8f, mixer.FindGroup("SFX"), false, true});
    const AudioPlayId m = device.Play({music, 1.0f, mixer.FindGroup("BGM"), true, false});
    ASSERT_NE(a, b);
    EXPECT_TRUE(device.IsPlaying(a));
    EXPECT_TRUE(device.IsPlaying(b)) << "the second one-shot overlaps the first";
    EXPECT_EQ(device.ActiveCount(), 3u);
    EXPECT_EQ(device.CountPlays("Explosion"), 2u);

    ASSERT_NE(device.PlayAt(0), nullptr);
    const auto& first = *device.PlayAt(0);
    EXPECT_EQ(first.clipName, "Explosion");
    EXPECT_EQ(first.groupName, "SFX");
    EXPECT_FLOAT_EQ(first.volume, 0.8f);
    // The clip's volume of 0.8 times the 0.5 set on SFX; Master is still at 0 dB and adds nothing.
    EXPECT_NEAR(first.effectiveGain, 0.4f, 1e-5f);
    EXPECT_TRUE(first.oneShot);
    EXPECT_FALSE(first.loop);

    device.Update(0.95);  // the first has run 1.05 s, the second 0.95 s
    EXPECT_FALSE(device.IsPlaying(a));
    EXPECT_TRUE(device.IsPlaying(b));
    device.Update(100.0);
    EXPECT_FALSE(device.IsPlaying(b));
    EXPECT_TRUE(device.IsPlaying(m)) << "a looping play runs until stopped";
    device.Stop(m);
    device.Stop(12345);  // unknown ids are ignored
    EXPECT_FALSE(device.IsPlaying(m));
    EXPECT_EQ(device.ActiveCount(), 0u);
    // With no clip there is nothing to start, and the returned id is 0.
    EXPECT_EQ(device.Play({nullptr, 1.0f, nullptr, false, true}), 0u);
}

// A headless run plays sounds for hours: finished plays are forgotten, while their counts,
// the latest plays and every play still sounding stay readable.
TEST(NullAudioDeviceTest, KeepsWhatSoundsAndTheLatestPlaysOnly) {
    NullAudioDevice device;
    const auto shot = AudioClip::Silent("Shot", 0.12);
    const auto step = AudioClip::Silent("Step", 0.0);
    const AudioPlayId music = device.Play({AudioClip::Silent("Theme", 5.0), 1.0f, nullptr, true});
    // 40 more plays than the device keeps, so the records of the oldest 40 must be dropped. The
    // loop below starts at 1 because the music is already the first play, which makes play i carry
    // id i + 1.
    const std::uint64_t total = NullAudioDevice::kKeptPlays + 40;
    AudioPlayId last = 0;
    for (std::uint64_t i = 1; i < total; ++i) {
        // Each fourth play is the zero-length step, which gives the two names different counts to
        // check.
        last = device.Play({i % 4 ? shot : step, 1.0f, nullptr, false, true});
        device.Update(0.05);
    }
    EXPECT_TRUE(device.IsPlaying(music)) << "a loop sounds on past its clip's length";
    EXPECT_TRUE(device.IsPlaying(last));
    EXPECT_FALSE(device.IsPlaying(last - 2)) << "a shot is over after 0.12 s";
    // With 0.05 s per round the latest shot has run 0.05 s, the one before 0.10 s and the third
    // latest 0.15 s, past its 0.12 s. This count needs both latest plays to be shots, so neither
    // total - 1 nor total - 2 may be a multiple of 4; that holds while kKeptPlays is itself a
    // multiple of 4.
    EXPECT_EQ(device.ActiveCount(), 3u) << "the loop and the two latest shots";
    device.Stop(last - 1);
    EXPECT_FALSE(device.IsPlaying(last - 1));
    EXPECT_TRUE(device.IsPlaying(last)) << "stopping one play leaves the next alone";

    EXPECT_EQ(device.PlaysMade(), total);
    EXPECT_EQ(device.CountPlays("Theme"), 1u);
    // The multiples of 4 from 1 to total - 1. Counts by name include plays whose records are
    // already gone.
    EXPECT_EQ(device.CountPlays("Step"), (total - 1) / 4);
    EXPECT_EQ(device.CountPlays("Shot"), total - 1 - (total - 1) / 4);
    // Positions don't shift when old records are dropped: index 39 is forgotten and gives null,
    // while index 40 is the oldest one kept and has id 41.
    EXPECT_EQ(device.PlayAt(total - NullAudioDevice::kKeptPlays - 1), nullptr);
    ASSERT_NE(device.PlayAt(total - NullAudioDevice::kKeptPlays), nullptr);
    EXPECT_EQ(device.PlayAt(total - NullAudioDevice::kKeptPlays)->id,
              total - NullAudioDevice::kKeptPlays + 1);
    EXPECT_EQ(device.PlayAt(total), nullptr);
    ASSERT_NE(device.LastPlay(), nullptr);
    EXPECT_EQ(device.LastPlay()->id, last);
    EXPECT_EQ(device.LastPlay()->clipName, (total - 1) % 4 ? "Shot" : "Step");

    device.ClearRecords();
    EXPECT_EQ(device.PlaysMade(), 0u);
    EXPECT_EQ(device.LastPlay(), nullptr);
    EXPECT_EQ(device.CountPlays("Shot"), 0u);
    EXPECT_TRUE(device.IsPlaying(music)) << "forgetting the records stops nothing";
    device.Stop(music);
    // The one left is the latest shot: its neighbour was stopped above, and no Update has run
    // since to end it.
    EXPECT_EQ(device.ActiveCount(), 1u);
}

// WAV numbers are stored low byte first, so 0x4000 becomes 00 40. The braces build the string from
// two characters, which keeps a zero byte that a C string would end at.
std::string Le16(unsigned v) {
    return {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
}
std::string Le32(unsigned v) {
    return Le16(v & 0xffff) + Le16(v >> 16);
}

TEST(AudioClipTest, LoadsStereoPcmWavAsMonoAndRefusesBadFiles) {
    // 4 stereo frames of 16-bit PCM at 8 kHz.
    const short frames[4][2] = {{16384, 16384}, {-32768, 0}, {0, 0}, {32767, -32767}};
    std::string data;
    for (const auto& f : frames)
        data += Le16(static_cast<unsigned short>(f[0])) + Le16(static_cast<unsigned short>(f[1]));
    // Integer PCM, two channels, 8000 frames a second, 32000 bytes a second, 4 bytes a frame and
    // 16 bits a sample.
    const std::string fmt =
        "fmt " + Le32(16) + Le16(1) + Le16(2) + Le32(8000) + Le32(8000 * 4) + Le16(4) + Le16(16);
    // RIFF chunks are padded to an even length, but the stored size leaves the pad out. A reader
    // that moved on by 3 instead of 4 bytes would miss the data chunk that follows.
    const std::string list = "LIST" + Le32(3) + "abc" + std::string(1, '\0');  // odd chunk, padded
    const std::string body =
        "WAVE" + fmt + list + "data" + Le32(static_cast<unsigned>(data.size())) + data;
    const std::string wav = "RIFF" + Le32(static_cast<unsigned>(body.size())) + body;

    char templ[] = "/tmp/kv-wav-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so templ has to be a writable array
    // and is read only after the call.
    ASSERT_NE(::mkdtemp(templ), nullptr);
    const std::filesystem::path dir = templ;
    ASSERT_TRUE(SaveFileAtomically(dir / "a.wav", wav));
    std::string error;
    const auto clip = AudioClip::LoadWav("Footstep", dir / "a.wav", &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->name, "Footstep");
    EXPECT_EQ(clip->sampleRate, 8000);
    ASSERT_EQ(clip->samples.size(), 4u);
    // Each mono sample is the average of left and right over full scale: (16384 + 16384) / 2 /
    // 32768 is 0.5, (-32768 + 0) / 2 / 32768 is -0.5, and the opposite values of the last frame
    // cancel to 0.
    EXPECT_NEAR(clip->samples[0], 0.5f, 1e-4f);
    EXPECT_NEAR(clip->samples[1], -0.5f, 1e-4f);
    EXPECT_NEAR(clip->samples[3], 0.0f, 1e-4f);
    EXPECT_DOUBLE_EQ(clip->lengthSeconds, 4.0 / 8000.0);

    // A data chunk that claims more bytes than the file holds.
    const std::string longData = "RIFF" + Le32(static_cast<unsigned>(body.size())) + "WAVE" + fmt +
                                 "data" + Le32(static_cast<unsigned>(data.size() + 8)) + data;
    // The cut at 30 bytes falls inside the fmt chunk, which runs from byte 12 to 36. The last
    // entry claims 24 bytes of data where 16 follow.
    const std::string bad[] = {wav.substr(0, 30), "RIFF....WAVE", "not a wav at all", std::string(),
                               longData};
    for (const std::string& b : bad) {
        ASSERT_TRUE(SaveFileAtomically(dir / "bad.wav", b));
        // Emptied each time, so a message left by the previous file can't satisfy the check below.
        error.clear();
        EXPECT_EQ(AudioClip::LoadWav("x", dir / "bad.wav", &error), nullptr);
        EXPECT_FALSE(error.empty());
    }
    EXPECT_EQ(AudioClip::LoadWav("x", dir / "missing.wav"), nullptr);

    // One mono sample at half of full scale in every sample format read.
    struct Format {
        const char* what;
        unsigned tag, bits;
        std::string sample;
    };
    // 8-bit samples are unsigned around 128, so half scale is (192 - 128) / 128. The wider
    // integers are signed, and 0x3f000000 is the bit pattern of the float 0.5. The 24-bit string
    // gives its length because it begins with zero bytes.
    const Format formats[] = {
        {"8-bit", 1, 8, std::string(1, static_cast<char>(192))},
        {"16-bit", 1, 16, Le16(0x4000)},
        {"24-bit", 1, 24, std::string("\0\0\x40", 3)},
        {"32-bit", 1, 32, Le32(0x40000000u)},
        {"float", 3, 32, Le32(0x3f000000u)},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.what);
        const std::string fmtChunk = "fmt " + Le32(16) + Le16(f.tag) + Le16(1) + Le32(8000) +
                                     Le32(8000 * f.bits / 8) + Le16(f.bits / 8) + Le16(f.bits);
        // The 8-bit and 24-bit data chunks are 1 and 3 bytes long and get no pad byte, so the
        // loader must accept an odd chunk that ends the file.
        const std::string chunks =
            "WAVE" + fmtChunk + "data" + Le32(static_cast<unsigned>(f.sample.size())) + f.sample;
        ASSERT_TRUE(SaveFileAtomically(
            dir / "f.wav", "RIFF" + Le32(static_cast<unsigned>(chunks.size())) + chunks));
        const auto one = AudioClip::LoadWav("x", dir / "f.wav", &error);
        ASSERT_TRUE(one) << error;
        ASSERT_EQ(one->samples.size(), 1u);
        EXPECT_NEAR(one->samples[0], 0.5f, 1e-4f);
    }
    std::filesystem::remove_all(dir);

    const auto tone = AudioClip::Tone("Beep", 0.5, 440.0, 0.25f, 1000);
    // Half a second at 1000 samples a second.
    EXPECT_EQ(tone->samples.size(), 500u);
    EXPECT_DOUBLE_EQ(tone->lengthSeconds, 0.5);
    // The amplitude bounds the wave on both sides, with a little room for rounding. ASSERT stops
    // at the first sample that is too loud instead of reporting hundreds.
    for (const float s : tone->samples) ASSERT_LE(std::fabs(s), 0.25f + 1e-6f);
}

}  // namespace
