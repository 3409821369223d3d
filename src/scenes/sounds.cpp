#include "scenes/sounds.h"

#include <array>
#include <memory>
#include <vector>

#include "game/gameplay/effects.h"
#include "game/platform/audio.h"

namespace Scenes {

namespace {

using Engine::SynthParams;
using Engine::Waveform;

SynthParams Synth(double seconds, Waveform wave, double startHz, double endHz, float noise,
                  double cutoffStartHz, double cutoffEndHz, double attack, double decay,
                  float amplitude, std::uint32_t seed) {
    SynthParams p;
    p.seconds = seconds;
    p.wave = wave;
    p.startHz = startHz;
    p.endHz = endHz;
    p.noise = noise;
    p.cutoffStartHz = cutoffStartHz;
    p.cutoffEndHz = cutoffEndHz;
    p.attackSeconds = attack;
    p.decaySeconds = decay;
    p.amplitude = amplitude;
    p.seed = seed;
    return p;
}

// clang-format off
const std::array<SoundSpec, 6> kSounds = {{
    // The turret's shot: a bright square wave diving in pitch, with a little hiss.
    {"Fire",        Synth(0.14, Waveform::Square,   1600, 180, 0.25f, 7000, 1500, 0.001,  0.045, 0.70f, 11), 0.8f},
    // An enemy's shot: a lower, rougher saw-tooth sweep with more noise, unlike the turret's.
    {"Gunfire",     Synth(0.20, Waveform::Saw,       700,  90, 0.45f, 3500,  600, 0.001,  0.070, 0.70f, 12), 0.7f},
    // A step: a dull thump of low-passed noise over a falling low tone.
    {"Footstep",    Synth(0.09, Waveform::Sine,      110,  60, 0.60f,  900,  300, 0.002,  0.025, 0.60f, 13), 0.45f},
    // An explosion: a noise burst whose envelope and filter both fall, over a deep rumble.
    {"Explosion",   Synth(0.90, Waveform::Sine,       70,  30, 0.85f, 2500,  150, 0.003,  0.300, 0.90f, 14), 1.0f},
    // A button: a very short, filtered tick.
    {"ButtonClick", Synth(0.035, Waveform::Triangle, 2200, 1800, 0.30f, 5000, 2500, 0.0005, 0.008, 0.50f, 15), 0.6f},
    // A panel opening: a soft tone rising by an octave.
    {"MenuOpen",    Synth(0.22, Waveform::Sine,      420, 900, 0.05f,    0,    0, 0.030,  0.120, 0.45f, 16), 0.6f},
}};
// clang-format on

struct GeneratedSounds {
    std::vector<std::shared_ptr<const Engine::AudioClip>> clips;  // in table order
};

struct FootstepClock {
    double lastHeard = -1e9;  // game time of the last footstep heard in this engine
};

template <class C>
void Bind(Engine::Button& button, const char* operation, C& target, void (C::*method)()) {
    button.onClick.AddPersistentListener(operation, [t = Engine::Ref<C>(target), method] {
        if (C* c = t.get()) (c->*method)();
    });
}

bool OpensAnOverlay(const Engine::Button& button) {
    for (int i = 0; i < button.onClick.GetPersistentEventCount(); ++i)
        if (button.onClick.GetPersistentMethodName(i) == "OpenPanel.Show") return true;
    return false;
}

}  // namespace

std::span<const SoundSpec> SoundTable() {
    return kSounds;
}

AudioManager& MakeAudioManager(Engine::Engine& engine) {
    auto& generated = engine.Static<GeneratedSounds>();
    if (generated.clips.empty())
        for (const SoundSpec& s : kSounds)
            generated.clips.push_back(Engine::Synthesize(s.name, s.synth));

    auto& manager = engine.CreateObject("AudioManager").AddComponent<AudioManager>();
    Engine::AudioMixer& mixer = Game::Platform::Mixer();
    manager.audioMixer = &mixer;
    auto sfx = mixer.FindGroup("SFX");
    for (std::size_t i = 0; i < kSounds.size(); ++i) {
        AudioManager::Sound sound;
        sound.name = kSounds[i].name;
        sound.clip = generated.clips[i];
        sound.volume = kSounds[i].volume;
        sound.mixerGroup = sfx;
        manager.sounds.push_back(std::move(sound));
    }
    return manager;
}

UIAudioManager& MakeUIAudioManager(Engine::Engine& engine) {
    return engine.CreateObject("UIAudioManager").AddComponent<UIAudioManager>();
}

void BindClickSounds(Engine::SceneObject& root, UIAudioManager& ui) {
    for (Engine::Button* button : root.GetComponentsInChildren<Engine::Button>(true)) {
        const bool opens = OpensAnOverlay(*button);
        Bind(*button, "PlayButtonClick", ui, &UIAudioManager::PlayButtonClick);
        if (opens) BindOpenSound(*button, ui);
    }
}

void BindOpenSound(Engine::Button& button, UIAudioManager& ui) {
    Bind(button, "PlayMenuOpen", ui, &UIAudioManager::PlayMenuOpen);
}

// ---- GameplaySoundCues

void GameplaySoundCues::Awake() {
    if (gunfireOnAwake) PlayGunfire();
}

void GameplaySoundCues::PlayGunfire() {
    if (GameplayAudioManager* audio = GameplayAudioManager::Instance()) audio->PlayGunfire();
}

void GameplaySoundCues::PlayFootstep() {
    GameplayAudioManager* audio = GameplayAudioManager::Instance();
    if (!audio) return;
    Engine::Engine& engine = gameObject().engine();
    FootstepClock& clock = engine.Static<FootstepClock>();
    const double now = engine.time().time;
    // Game time adds up frame times in floating point: a step due exactly one gap after the
    // last may read a hair early, and still counts as on time.
    if (now - clock.lastHeard < kFootstepGapSeconds - 1e-4) return;
    clock.lastHeard = now;
    audio->PlayFootstep();
}

void GameplaySoundCues::PlayExplosion() {
    if (GameplayAudioManager* audio = GameplayAudioManager::Instance()) audio->PlayExplosion();
}

}  // namespace Scenes
