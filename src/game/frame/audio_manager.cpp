/*
 * Plays sounds by name and converts between linear levels and mixer decibels. Both managers
 * register themselves in statics held by the engine, and a second copy that finds its slot taken
 * destroys its own object. AudioManager::Awake gives each table entry its source, so play requests
 * do nothing for an entry before that. UI sounds go through the registered AudioManager, while the
 * sliders work on the mixer directly.
 */
#include "game/frame/audio_manager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"

namespace {
struct AudioStatics {
    Engine::Ref<AudioManager> manager;
    Engine::Ref<UIAudioManager> ui;
};
AudioStatics& statics() {
    return Engine::Engine::Current().Static<AudioStatics>();
}
}  // namespace

// ---- AudioManager

AudioManager* AudioManager::Instance() {
    return statics().manager.get();
}

void AudioManager::Awake() {
    AudioStatics& s = statics();
    Engine::Engine& engine = gameObject().engine();
    if (s.manager) {
        engine.Destroy(gameObject());
        return;
    }
    s.manager = this;
    engine.DontDestroyOnLoad(gameObject());
    for (Sound& sound : sounds) {
        auto& source = gameObject().AddComponent<AudioSource>();
        sound.source = &source;
        source.clip = sound.clip;
        source.volume = sound.volume;
        source.loop = sound.loop;
        source.outputAudioMixerGroup = sound.mixerGroup;
    }
}

// The result points into `sounds`, so adding or removing entries can invalidate it; use it at once
// and don't keep it.
AudioManager::Sound* AudioManager::GetSound(const std::string& name) {
    auto it =
        std::find_if(sounds.begin(), sounds.end(), [&](const Sound& s) { return s.name == name; });
    return it == sounds.end() ? nullptr : &*it;
}

void AudioManager::PlaySFX(const std::string& name) {
    Sound* s = GetSound(name);
    if (s && s->source) s->source->Play();
}

void AudioManager::PlayOneShot(const std::string& name) {
    Sound* s = GetSound(name);
    // The source already carries the sound's volume from Awake and the scale multiplies it: a
    // sound at 0.5 goes out at 0.5 x 0.5 = 0.25.
    if (s && s->source) s->source->PlayOneShot(s->clip, s->volume);
}

void AudioManager::SetMixerVolume(const std::string& parameterName, float volume) {
    if (!audioMixer) return;
    (void)audioMixer->SetFloat(parameterName, 20.0f * std::log10(volume));
}

// ---- UIAudioManager

UIAudioManager* UIAudioManager::Instance() {
    return statics().ui.get();
}

void UIAudioManager::Awake() {
    AudioStatics& s = statics();
    if (s.ui) {
        gameObject().engine().Destroy(gameObject());
        return;
    }
    s.ui = this;
}

void UIAudioManager::PlayButtonClick() {
    if (AudioManager* m = AudioManager::Instance()) m->PlayOneShot("ButtonClick");
}

void UIAudioManager::PlayMenuOpen() {
    if (AudioManager* m = AudioManager::Instance()) m->PlayOneShot("MenuOpen");
}

// ---- SetMixerVolumeSlider

void SetMixerVolumeSlider::Start() {
    struct Binding {
        Engine::Ref<Engine::Slider>& slider;
        const std::string& parameter;
        void (SetMixerVolumeSlider::*setter)(float);
    };
    Binding bindings[] = {
        {masterVolumeSlider, masterVolumeParameter, &SetMixerVolumeSlider::SetMasterVolume},
        {bgmVolumeSlider, bgmVolumeParameter, &SetMixerVolumeSlider::SetBGMVolume},
        {sfxVolumeSlider, sfxVolumeParameter, &SetMixerVolumeSlider::SetSFXVolume}};
    for (Binding& b : bindings) {
        Engine::Slider* slider = b.slider.get();
        if (!slider) continue;
        // Done before the listener is added, so showing the mixer's level doesn't call the setter
        // and write it back.
        LoadSliderValue(slider, b.parameter);
        // The listener outlives this call, so it captures a handle it can check and a copy of the
        // setter, not the local `b`.
        Engine::Ref<SetMixerVolumeSlider> self = this;
        auto setter = b.setter;
        slider->onValueChanged.AddListener([self, setter](float v) {
            if (SetMixerVolumeSlider* me = self.get()) (me->*setter)(v);
        });
    }
}

// The floor keeps log10 finite: 0 is raised to 0.0001 and gives -80 dB, while 0.5 gives about -6
// dB.
void SetMixerVolumeSlider::SetVolume(const std::string& parameterName, float volume) {
    if (!audioMixer) return;
    (void)audioMixer->SetFloat(parameterName, 20.0f * std::log10(std::max(volume, kMinLevel)));
}

// Inverse of SetVolume: -20 dB puts the slider at 0.1. If the parameter can't be read, the slider
// keeps its value.
void SetMixerVolumeSlider::LoadSliderValue(Engine::Slider* slider,
                                           const std::string& parameterName) {
    float dB = 0;
    if (audioMixer && slider && audioMixer->GetFloat(parameterName, dB))
        slider->SetValue(std::pow(10.0f, dB / 20.0f));
}
