/*
 * Checks the sound layer from the manager's table of named sounds down to the mixer, with a null
 * device that records plays instead of making sound. The fixture loads a scene that builds a
 * manager with six sounds; tests then ask the device which clip was played, at what volume and on
 * which group. The manager, the sources and the volume sliders share one platform mixer, so levels
 * set through one are read back through the mixer itself. Install the audio first, then load the
 * scene, then tick, because each step uses what the one before it set up.
 */
#include "game/platform/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "game/frame/audio_manager.h"

namespace {

std::shared_ptr<const Engine::AudioClip> Clip(const std::string& name) {
    // Half a second long, so a single device update of 1.0 outlasts any clip made here unless its
    // source loops.
    return Engine::AudioClip::Silent(name, 0.5);
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come first: the device pointer below and the mixer groups in MakeManager are both
        // fetched from the platform.
        Game::Platform::InstallAudio(engine, nullptr);
        device = Game::Platform::NullAudio();
        // The builder runs on each load, so loading "Sounds" a second time builds a second
        // manager, which the copy test relies on.
        engine.RegisterScene("Sounds", [this](Engine::Engine& e) { MakeManager(e); });
        engine.RegisterScene("Empty", [](Engine::Engine& e) { e.CreateObject("Nothing"); });
        engine.LoadScene("Sounds");
        engine.Tick(0.02f);
        manager = AudioManager::Instance();
    }
    AudioManager& MakeManager(Engine::Engine& e) {
        auto& m = e.CreateObject("AudioManager").AddComponent<AudioManager>();
        // These fields are set after AddComponent has returned, so the manager can only make its
        // sources from the table at a later step.
        m.audioMixer = &Game::Platform::Mixer();
        auto sfx = Game::Platform::Mixer().FindGroup("SFX");
        // Order matters: "Gunfire" is there twice with different clips to show which entry wins,
        // and tests reach "Music" by its index 3.
        m.sounds = {
            {"Gunfire", Clip("gun-a"), 0.5f, false, sfx, {}},
            {"Gunfire", Clip("gun-b"), 1.0f, false, sfx, {}},
            {"Explosion", Clip("boom"), 1.0f, false, sfx, {}},
            {"Music", Clip("theme"), 0.8f, true, Game::Platform::Mixer().FindGroup("BGM"), {}},
            {"ButtonClick", Clip("click"), 1.0f, false, sfx, {}},
            {"MenuOpen", Clip("open"), 1.0f, false, sfx, {}}};
        return m;
    }
    float Param(const char* name) {
        // Far above the levels the tests expect, so an untouched value cannot pass for a real one.
        float v = 999;
        EXPECT_TRUE(Game::Platform::Mixer().GetFloat(name, v));
        return v;
    }
    Engine::Engine engine;
    Engine::NullAudioDevice* device = nullptr;
    AudioManager* manager = nullptr;
};

TEST_F(AudioTest, EverySoundGetsItsOwnSourceOnTheManagersKeptObject) {
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->gameObject().IsKeptAcrossLoads());
    auto sources = manager->gameObject().GetComponents<AudioSource>();
    // The sources follow table order as well as matching in number, which is why sources[3] below
    // belongs to "Music".
    ASSERT_EQ(sources.size(), manager->sounds.size());
    const auto& music = manager->sounds[3];
    EXPECT_EQ(music.source.get(), sources[3]);
    EXPECT_EQ(music.source->clip, music.clip);
    EXPECT_FLOAT_EQ(music.source->volume, 0.8f);
    EXPECT_TRUE(music.source->loop);
    EXPECT_EQ(music.source->outputAudioMixerGroup->Name(), "BGM");
}

TEST_F(AudioTest, LookupIsExactFirstInTableOrderAndSilentWhenUnknown) {
    // Five requests give one play: the first "Gunfire" entry wins, "gunfire" and "explosion" miss
    // because case counts, and unknown names leave no console line.
    manager->PlayOneShot("Gunfire");
    manager->PlayOneShot("gunfire");
    manager->PlayOneShot("Nothing");
    manager->PlaySFX("Nothing");
    manager->PlaySFX("explosion");
    ASSERT_EQ(device->PlaysMade(), 1u);
    EXPECT_EQ(device->LastPlay()->clipName, "gun-a");
    EXPECT_TRUE(device->LastPlay()->oneShot);
    EXPECT_TRUE(engine.console().Lines().empty());
}

TEST_F(AudioTest, QuickOneShotsOverlapAndPlaySfxUsesTheSourceSettings) {
    manager->PlayOneShot("Explosion");
    manager->PlayOneShot("Explosion");
    EXPECT_EQ(device->ActiveCount(), 2u);
    // PlaySFX goes through the source's own loop, volume and group, so the play is a looping one
    // at 0.8 on "BGM" and not a one-shot.
    manager->PlaySFX("Music");
    const auto& last = *device->LastPlay();
    EXPECT_EQ(last.clipName, "theme");
    EXPECT_TRUE(last.loop);
    EXPECT_FALSE(last.oneShot);
    EXPECT_FLOAT_EQ(last.volume, 0.8f);
    EXPECT_EQ(last.groupName, "BGM");
}

TEST_F(AudioTest, LaterManagerIsDestroyedBeforeMakingSources) {
    // The first manager is kept across this load and meets the copy built by the scene. Had the
    // copy made sources too, twelve would be found below instead of six.
    engine.LoadScene("Sounds");
    engine.Tick(0.02f);
    auto managers = engine.FindObjectsOfType<AudioManager>();
    ASSERT_EQ(managers.size(), 1u);
    EXPECT_EQ(managers[0], manager);
    EXPECT_EQ(AudioManager::Instance(), manager);
    EXPECT_EQ(engine.FindObjectsOfType<AudioSource>().size(), manager->sounds.size());
    manager->PlayOneShot("Explosion");
    EXPECT_EQ(device->CountPlays("boom"), 1u);
}

TEST_F(AudioTest, UIAudioManagerPlaysItsTwoSoundsAndTurnsCopiesAway) {
    auto& ui = engine.CreateObject("UI").AddComponent<UIAudioManager>();
    EXPECT_EQ(UIAudioManager::Instance(), &ui);
    ui.PlayButtonClick();
    // Calls the method by its name in text, so renaming PlayMenuOpen has to keep this string in
    // step.
    EXPECT_TRUE(ui.CallOperation("PlayMenuOpen"));
    EXPECT_EQ(device->CountPlays("click"), 1u);
    EXPECT_EQ(device->CountPlays("open"), 1u);
    // Held through a Ref because the object is gone after the tick; the Ref then tests false,
    // where a plain pointer would dangle.
    Engine::Ref<Engine::SceneObject> copy = &engine.CreateObject("UI2");
    copy->AddComponent<UIAudioManager>();
    engine.Tick(0.02f);
    EXPECT_FALSE(copy);
    EXPECT_EQ(UIAudioManager::Instance(), &ui);
    EXPECT_FALSE(ui.gameObject().IsKeptAcrossLoads());
}

// A source answers for its own plays only: stopping it, playing it without a clip or asking
// whether it plays never reaches another source's sound; destroying it silences all of its own.
TEST_F(AudioTest, ASourceStopsAndReportsOnlyItsOwnPlays) {
    auto& other = engine.CreateObject("Other").AddComponent<AudioSource>();
    other.clip = Clip("theme");
    // Looping keeps this sound going through every device update below, so it shows whether the
    // second source disturbs it.
    other.loop = true;
    other.Play();  // the first play of the test
    ASSERT_TRUE(other.isPlaying());

    auto& source = engine.CreateObject("Source").AddComponent<AudioSource>();
    EXPECT_FALSE(source.isPlaying()) << "nothing played yet";
    source.clip = Clip("step");
    source.Play();
    EXPECT_TRUE(source.isPlaying());
    device->Update(1.0);
    EXPECT_FALSE(source.isPlaying()) << "its clip has run out";
    source.Play();
    source.Stop();
    EXPECT_FALSE(source.isPlaying());
    // Playing with no clip must leave this source silent and must not touch the sound of the other
    // one.
    source.clip = nullptr;
    source.Play();
    EXPECT_FALSE(source.isPlaying());
    source.Stop();
    EXPECT_TRUE(other.isPlaying());

    source.volume = 0.8f;
    source.PlayOneShot(Engine::AudioClip::Silent("long", 2.0), 0.5f);
    EXPECT_FLOAT_EQ(device->LastPlay()->volume, 0.4f) << "the source's volume times the scale";
    // Started last but ends first: after 0.5 seconds the 0.1 clip is over and the 2.0 clip still
    // runs, so isPlaying has to look beyond the latest play.
    source.PlayOneShot(Engine::AudioClip::Silent("short", 0.1));
    device->Update(0.5);
    EXPECT_TRUE(source.isPlaying()) << "the long one-shot still sounds";
    engine.Destroy(source.gameObject());
    engine.Tick(0.01f);
    EXPECT_EQ(device->ActiveCount(), 1u) << "only the other source's sound is left";
    EXPECT_TRUE(other.isPlaying());
}

// Stays off the fixture on purpose, since that would load a scene with a manager in it.
TEST(UIAudioManagerAlone, DoesNothingWithoutAnAudioManager) {
    Engine::Engine engine;
    Game::Platform::InstallAudio(engine, nullptr);
    auto& ui = engine.CreateObject("UI").AddComponent<UIAudioManager>();
    ui.PlayButtonClick();
    ui.PlayMenuOpen();
    EXPECT_EQ(Game::Platform::NullAudio()->PlaysMade(), 0u);
}

TEST_F(AudioTest, SetMixerVolumeHasNoFloor) {
    manager->SetMixerVolume("SFX", 0.5f);
    // Decibels are 20 * log10(level), so 0.5 gives about -6.02; level 0 gives minus infinity,
    // which the mixer holds at its minimum.
    EXPECT_NEAR(Param("SFX"), -6.0206f, 1e-3);
    manager->SetMixerVolume("SFX", 0.0f);
    EXPECT_FLOAT_EQ(Param("SFX"), Engine::kMinVolumeDb)
        << "the mixer takes -inf as its lowest level";
    manager->audioMixer = nullptr;
    // Without a mixer the call changes nothing: level 1 would otherwise have moved the group to 0
    // dB.
    manager->SetMixerVolume("SFX", 1.0f);
    EXPECT_FLOAT_EQ(Param("SFX"), Engine::kMinVolumeDb);
}

class SliderTest : public AudioTest {
protected:
    Engine::Slider& MakeSlider(const char* name, float value) {
        auto& s = engine.CreateObject(name).AddComponent<Engine::Slider>();
        // The starting value differs from what the mixer would show, so a later match proves that
        // the slider was really updated.
        s.SetValueWithoutNotify(value);
        return s;
    }
};

TEST_F(SliderTest, SlidersShowTheMixerLevelsThenSetThem) {
    Engine::AudioMixer& mixer = Game::Platform::Mixer();
    // Showing a level reverses the decibel formula: 10^(-80/20) is 0.0001 and 10^(-20/20) is 0.1.
    ASSERT_TRUE(mixer.SetFloat("Master", -80));
    ASSERT_TRUE(mixer.SetFloat("SFX", -20));
    auto& master = MakeSlider("Master", 0.7f);
    auto& sfx = MakeSlider("Sfx", 0.7f);
    auto& volume = engine.CreateObject("Volumes").AddComponent<SetMixerVolumeSlider>();
    volume.audioMixer = &mixer;
    volume.masterVolumeSlider = &master;
    volume.sfxVolumeSlider = &sfx;
    // The sliders are assigned before this tick, in which the component reads the mixer and begins
    // to follow them.
    engine.Tick(0.02f);
    EXPECT_FLOAT_EQ(master.value(), 0.0001f) << "-80 dB shows as 0.0001";
    EXPECT_NEAR(sfx.value(), 0.1f, 1e-6);
    EXPECT_FLOAT_EQ(Param("SFX"), -20) << "showing the level does not write it back";

    struct Case {
        float level;
        float dB;
    };
    // Unlike SetMixerVolume, the slider path has a floor: level 0 gives -80 dB, the same as level
    // 0.0001.
    for (Case c : {Case{0.0f, -80.0f}, Case{1.0f, 0.0f}, Case{0.5f, -6.0206f}}) {
        SCOPED_TRACE(c.level);
        sfx.SetValue(c.level);
        EXPECT_NEAR(Param("SFX"), c.dB, 1e-3);
    }
    master.SetValue(1.0f);
    EXPECT_NEAR(Param("Master"), 0.0f, 1e-6);
    EXPECT_NEAR(Param("BGM"), 0.0f, 1e-6) << "no BGM slider: untouched";
}

TEST_F(SliderTest, WithoutMixerSlidersKeepTheirSceneValues) {
    auto& bgm = MakeSlider("Bgm", 0.3f);
    auto& volume = engine.CreateObject("Volumes").AddComponent<SetMixerVolumeSlider>();
    volume.bgmVolumeSlider = &bgm;
    engine.Tick(0.02f);
    EXPECT_FLOAT_EQ(bgm.value(), 0.3f);
    bgm.SetValue(0.9f);  // nothing to set, nothing fails
    EXPECT_NEAR(Param("BGM"), 0.0f, 1e-6);
}

}  // namespace
