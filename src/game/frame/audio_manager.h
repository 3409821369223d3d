// Named sounds and volume sliders.
//
// AudioManager: the process-wide table of named sounds. At creation (when none is
// registered) it registers, keeps its object across scene loads and gives every sound its
// own AudioSource on that object; a later copy destroys its own object and makes nothing.
// Any component then plays a sound by its exact (case-sensitive) name; the first sound in
// table order with that name wins, and an unknown name is silently ignored.
//
// UIAudioManager: two operations for menu controls, "ButtonClick" and "MenuOpen".
//
// SetMixerVolumeSlider: up to three sliders (linear 0..1) bound to the mixer's exposed dB
// parameters "Master", "BGM" and "SFX". At start each slider shows the mixer's level, then
// moving it sets the level. Nothing is stored.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/mixer_device.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/controls.h"
#include "game/frame/audio_source.h"

class AudioManager : public Engine::Component {
public:
    struct Sound {
        std::string name;  // lookup key, exact
        std::shared_ptr<const Engine::AudioClip> clip;
        float volume = 1.0f;  // the source's level and the one-shot volume scale
        bool loop = false;
        std::shared_ptr<Engine::AudioMixerGroup> mixerGroup;
        Engine::Ref<AudioSource> source;  // made at creation
    };

    // The registered manager, or none.
    static AudioManager* Instance();

    // Used only by SetMixerVolume; not owned (the engine's mixer outlives every object).
    Engine::AudioMixer* audioMixer = nullptr;
    std::vector<Sound> sounds;

    // Plays the named sound's source (its clip, volume and loop flag).
    void PlaySFX(const std::string& name);
    // Plays the named sound's clip once on its source with the sound's volume as the scale;
    // quick repeats overlap.
    void PlayOneShot(const std::string& name);
    // Sets the mixer parameter to 20 x log10(volume) dB (no floor: 0 or less reaches the
    // mixer as -inf or NaN, which it treats as its lowest level, -80 dB). Without a mixer,
    // nothing.
    void SetMixerVolume(const std::string& parameterName, float volume);

    void Awake() override;

private:
    Sound* GetSound(const std::string& name);
};

class UIAudioManager : public Engine::Component {
public:
    static UIAudioManager* Instance();
    // AudioManager::Instance()->PlayOneShot("ButtonClick"); nothing without a manager.
    void PlayButtonClick();
    // AudioManager::Instance()->PlayOneShot("MenuOpen"); nothing without a manager.
    void PlayMenuOpen();

    void Awake() override;
    KV_OPERATIONS(UIAudioManager, KV_OP(UIAudioManager, PlayButtonClick),
                  KV_OP(UIAudioManager, PlayMenuOpen))
};

class SetMixerVolumeSlider : public Engine::Component {
public:
    static constexpr float kMinLevel = 0.0001f;  // -80 dB

    Engine::AudioMixer* audioMixer = nullptr;  // not owned
    std::string masterVolumeParameter = "Master";
    std::string bgmVolumeParameter = "BGM";
    std::string sfxVolumeParameter = "SFX";
    Engine::Ref<Engine::Slider> masterVolumeSlider;
    Engine::Ref<Engine::Slider> bgmVolumeSlider;
    Engine::Ref<Engine::Slider> sfxVolumeSlider;

    void SetMasterVolume(float volume) { SetVolume(masterVolumeParameter, volume); }
    void SetBGMVolume(float volume) { SetVolume(bgmVolumeParameter, volume); }
    void SetSFXVolume(float volume) { SetVolume(sfxVolumeParameter, volume); }

    // Shows the mixer's levels on the sliders, then subscribes the setters.
    void Start() override;

private:
    void SetVolume(const std::string& parameterName, float volume);
    void LoadSliderValue(Engine::Slider* slider, const std::string& parameterName);
};
