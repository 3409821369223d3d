// The game's named sounds and the scene data that makes them heard: the sound table (each
// sound generated from a few synthesis parameters), the AudioManager and UIAudioManager that
// every scene places, the click and panel-open bindings of the menus' buttons, and the cues
// that enemy and enemy-bullet templates carry.
#pragma once

#include <span>

#include "engine/audio/synth.h"
#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/ui/controls.h"
#include "game/frame/audio_manager.h"

namespace Scenes {

struct SoundSpec {
    const char* name;
    Engine::SynthParams synth;
    float volume;  // the sound's level in AudioManager
};

// The sound table in lookup order: "Fire", "Gunfire", "Footstep", "Explosion", "ButtonClick",
// "MenuOpen".
std::span<const SoundSpec> SoundTable();

// An "AudioManager" object with every sound of the table, playing through the mixer's "SFX"
// group. The clips are generated on the first call of an engine and shared afterwards. Every
// scene makes one so that a scene started on its own is heard too; once the splash's manager
// is registered, a later copy removes itself before it makes any sources.
AudioManager& MakeAudioManager(Engine::Engine& engine);

// A "UIAudioManager" object for the controls of the scene being built.
UIAudioManager& MakeUIAudioManager(Engine::Engine& engine);

// Every button under `root`, inactive ones included, plays "ButtonClick" after its own
// bindings. A button bound to show an overlay ("OpenPanel.Show") then also plays "MenuOpen".
void BindClickSounds(Engine::SceneObject& root, UIAudioManager& ui);

// The button also plays "MenuOpen": it opens a panel or a screen.
void BindOpenSound(Engine::Button& button, UIAudioManager& ui);

// Carried by enemy and enemy-bullet templates: their animation events and OnDeath bindings
// call these operations, which reach the game scene's GameplayAudioManager (a template cannot
// refer to an object of the scene it is made in). Footsteps of all enemies together are heard
// at most once per kFootstepGapSeconds of game time, so a crowd does not drone.
class GameplaySoundCues : public Engine::Component {
public:
    static constexpr double kFootstepGapSeconds = 0.3;

    // The object is a shot: its creation is heard as "Gunfire".
    bool gunfireOnAwake = false;

    void PlayGunfire();
    void PlayFootstep();
    void PlayExplosion();

    void Awake() override;

    KV_OPERATIONS(GameplaySoundCues, KV_OP(GameplaySoundCues, PlayGunfire),
                  KV_OP(GameplaySoundCues, PlayFootstep), KV_OP(GameplaySoundCues, PlayExplosion))
};

}  // namespace Scenes
